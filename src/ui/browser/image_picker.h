#pragma once

// The picker: the images that a collection found, grouped as the page groups them (main images,
// colour choices, description, other), a tick each and a count per group, page furniture listed
// but unticked. Thumbnails arrive as they are fetched, as the browser would fetch them.
//
// Thread: the window's thread; thumbnail fetches run on workers and post back.

#include <QDialog>

#include <atomic>
#include <memory>
#include <vector>

#include "engine/rendered_job.h"
#include "net/fetch.h"

class QTreeWidget;
class QTreeWidgetItem;

namespace shibei::ui {

class ImagePicker : public QDialog {
    Q_OBJECT
public:
    // At most this many thumbnails are fetched; the rest are listed without one.
    static constexpr int MaxThumbnails = 400;

    ImagePicker(std::vector<engine::RenderedLink> links, net::FetchExtras extras,
                QWidget* parent = nullptr);
    ~ImagePicker() override;

    // The ticked addresses, in page order.
    std::vector<text::Text> chosen() const;

    QTreeWidget* tree() const { return m_tree; }
    // Ticks or unticks every image, furniture included.
    void tickAll(bool ticked);

private:
    void updateCounts();
    void fetchThumbnails();

    std::vector<engine::RenderedLink> m_links;
    net::FetchExtras m_extras;
    QTreeWidget* m_tree = nullptr;
    std::vector<QTreeWidgetItem*> m_groups;
    std::vector<QTreeWidgetItem*> m_items; // one per link, in page order
    // Workers hold it; the dialog sets it false when it goes, so late thumbnails are dropped.
    std::shared_ptr<std::atomic<bool>> m_open;
};

// The caption of a group in the picker.
QString groupCaption(engine::ImageGroup group);

} // namespace shibei::ui
