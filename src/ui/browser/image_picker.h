#pragma once

// The picker: the pictures that a collection found, grouped by the folder of the item that each
// goes to (主图, 颜色, 详情, 视频, 其他, 其他商品), a tick each and one per group, page furniture
// and other items' pictures listed but unticked. Above the list: the item's folder, the smallest
// size worth saving and whether the description also becomes one long picture. Thumbnails arrive
// as they are fetched, as the browser would fetch them.
//
// Thread: the window's thread; thumbnail fetches run on a worker and post back.

#include <QDialog>
#include <QSize>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

#include "engine/rendered_item.h"
#include "net/fetch.h"
#include "text/text.h"

class QCheckBox;
class QImage;
class QLabel;
class QSpinBox;
class QTreeWidget;
class QTreeWidgetItem;

namespace shibei::ui {

class ImagePicker : public QDialog {
    Q_OBJECT
public:
    // At most this many thumbnails are fetched; the rest are listed without one.
    static constexpr int MaxThumbnails = 400;
    // Thumbnails keep their aspect within this box: as tall as it for all but wide banners and
    // pictures smaller than it.
    static constexpr int ThumbnailHeight = 120;
    static constexpr int ThumbnailWidth = 200;

    // folder: the main window's folder, which the item's folder goes into (GB18030).
    ImagePicker(engine::RenderedItem item, const text::Text& folder, net::FetchExtras extras,
                QWidget* parent = nullptr);
    ~ImagePicker() override;

    // The item as collected, with the sizes that the thumbnails told where the page did not.
    const engine::RenderedItem& item() const { return m_item; }
    // One flag per link of the item: ticked.
    std::vector<bool> chosenFlags() const;
    // The ticked addresses, in page order.
    std::vector<text::Text> chosen() const;
    // 最小尺寸 in pixels; 0: none.
    int minSize() const;
    // 生成长图: the saved description pictures also become one long picture.
    bool longImage() const;

    QTreeWidget* tree() const { return m_tree; }
    // The header row of a group: Poster stands under Video. Hidden while the group is empty.
    QTreeWidgetItem* groupItem(engine::ImageGroup group) const;
    // The row of a link.
    QTreeWidgetItem* linkItem(std::size_t link) const { return m_items.at(link); }
    QLabel* folderLabel() const { return m_folderLabel; }
    QSpinBox* minSizeBox() const { return m_minSizeBox; }
    QCheckBox* longImageBox() const { return m_longImageBox; }
    // Ticks or unticks every picture, furniture and other items' included.
    void tickAll(bool ticked);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyMinSize();
    void judgeSize(std::size_t link);
    void showThumbnail(std::size_t link, const QImage& thumbnail, QSize natural);
    void updateCounts();
    void fetchThumbnails();

    engine::RenderedItem m_item;
    net::FetchExtras m_extras;
    QTreeWidget* m_tree = nullptr;
    QLabel* m_folderLabel = nullptr;
    QSpinBox* m_minSizeBox = nullptr;
    QCheckBox* m_longImageBox = nullptr;
    std::vector<QTreeWidgetItem*> m_groups; // in the order of the list
    std::vector<QTreeWidgetItem*> m_items;  // one per link, in page order
    // Links that the smallest size unticked, to be ticked again when it goes down; a tick of the
    // user's own on one of them clears its mark.
    std::vector<bool> m_untickedBySize;
    bool m_applying = false; // the picker itself is changing ticks
    // Workers hold it; the dialog sets it false when it goes, so late thumbnails are dropped.
    std::shared_ptr<std::atomic<bool>> m_open;
};

// The group, and so the folder, that the picker lists a link under: the poster with the video,
// page furniture under 其他, other items' pictures under 其他商品 whatever they are.
engine::ImageGroup pickerGroupOf(const engine::RenderedLink& link);

// The size that the smallest size is measured against, as the item plan measures it: each side
// the larger of the picture's own and as the page showed it; nullopt for a video and when
// neither is known.
std::optional<QSize> measuredSize(const engine::RenderedLink& link);

} // namespace shibei::ui
