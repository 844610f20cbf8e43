/*
 * Builds and runs the dialog that lists a collected item's pictures for choosing. The constructor
 * files each link under one of six group headers by pickerGroupOf, ticks all but furniture and
 * other items' pictures, and starts one worker that fetches thumbnails; each result posts back to
 * showThumbnail, which may learn a picture's size and judge it again against the smallest size.
 * Ticks change from three sources (the user, tickAll and the size judgement), and m_applying with
 * m_untickedBySize keeps apart which of them unticked a row, so lowering the size restores only
 * its own unticks. chosen and chosenFlags read the ticks by link index, since m_items holds one
 * row per link in page order.
 */
#include "browser/image_picker.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFont>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/dispatch.h"
#include "engine/files.h"
#include "engine/item_plan.h"
#include "net/fetch.h"
#include "text_codec.h"

namespace shibei::ui {

namespace {

// The headers are made in this order, so an index here is also a header's index in m_groups;
// Poster is absent and is placed under Video by pickerGroupOf and groupItem.
constexpr std::array<engine::ImageGroup, 6> GroupOrder = {
    engine::ImageGroup::Main,  engine::ImageGroup::Colour, engine::ImageGroup::Description,
    engine::ImageGroup::Video, engine::ImageGroup::Other,  engine::ImageGroup::OtherItems};
constexpr int CaptionColumn = 0;
constexpr int SizeColumn = 1;
// Header rows carry no value under this role, which is how the itemChanged handler tells them from
// picture rows.
constexpr int LinkRole = Qt::UserRole; // a picture's row: the index of its link
// Pictures are measured in pixels up to this; a larger bound would leave nothing anyway.
constexpr int MaxMinSize = 10000;

std::size_t orderOf(engine::ImageGroup group) {
    for (std::size_t i = 0; i < GroupOrder.size(); ++i) {
        if (GroupOrder[i] == group) {
            return i;
        }
    }
    // Any group not in GroupOrder, Poster included, falls to index 4, the Other header; callers
    // map Poster to Video before asking.
    return GroupOrder.size() - 2; // Other
}

// Furniture and other items' pictures start unticked; every other picture starts ticked.
bool tickedAtFirst(const engine::RenderedLink& link) {
    return !link.furniture && link.group != engine::ImageGroup::OtherItems;
}

// A colour row says which choices show it; any other row names its file.
QString captionOf(const engine::RenderedLink& link) {
    QString caption;
    // A colour link with no colour names falls through to its file name like any other row.
    if (link.group == engine::ImageGroup::Colour && !link.colours.empty()) {
        QStringList names;
        for (const text::Text& name : link.colours) {
            names << (name.empty() ? QString::fromUtf8("（未命名）") : toQString(name));
        }
        caption = names.join(QString::fromUtf8("、"));
    } else {
        // When the address yields no file name, the whole address is shown.
        caption = toQString(engine::fileNameOf(link.address).value_or(link.address));
    }
    if (link.group == engine::ImageGroup::Poster) {
        caption += QString::fromUtf8("（封面）");
    }
    if (link.furniture) {
        caption += QString::fromUtf8("（页面装饰）");
    }
    return caption;
}

QString sizeText(const engine::RenderedLink& link) {
    const std::optional<QSize> size = measuredSize(link);
    return size ? QStringLiteral("%1 × %2").arg(size->width()).arg(size->height()) : QString();
}

} // namespace

// OtherItems wins over furniture, so an other item's decorative picture still lists under
// OtherItems; a furniture Poster goes to Other, a plain Poster to Video.
engine::ImageGroup pickerGroupOf(const engine::RenderedLink& link) {
    switch (link.group) {
    case engine::ImageGroup::OtherItems:
        return engine::ImageGroup::OtherItems;
    case engine::ImageGroup::Poster:
        return link.furniture ? engine::ImageGroup::Other : engine::ImageGroup::Video;
    default:
        return link.furniture ? engine::ImageGroup::Other : link.group;
    }
}

std::optional<QSize> measuredSize(const engine::RenderedLink& link) {
    // Each side is the larger of the shown and natural sizes: shown 300×200 with natural 800×0
    // gives 800×200.
    const QSize size(std::max(link.width, link.naturalWidth),
                     std::max(link.height, link.naturalHeight));
    // QSize::isNull holds only when both sides are zero, so a size with one known side is still
    // returned and compared.
    if (link.group == engine::ImageGroup::Video || size.isNull()) {
        return std::nullopt;
    }
    return size;
}

ImagePicker::ImagePicker(engine::RenderedItem item, const text::Text& folder,
                         net::FetchExtras extras, QWidget* parent)
    : QDialog(parent), m_item(std::move(item)), m_extras(std::move(extras)),
      m_untickedBySize(m_item.links.size(), false),
      m_open(std::make_shared<std::atomic<bool>>(true)) {
    setWindowTitle(QString::fromUtf8("选择要下载的图片"));
    resize(760, 640);

    // The item's own folder inside the main window's folder, selectable so it can be copied.
    const QString itemFolder =
        toQString(engine::folderWithSeparator(folder) + engine::itemFolderNameOf(m_item));
    m_folderLabel = new QLabel(QString::fromUtf8("保存到：") + itemFolder, this);
    m_folderLabel->setObjectName(QStringLiteral("itemFolder"));
    m_folderLabel->setToolTip(itemFolder);
    m_folderLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_folderLabel->setWordWrap(true);
    m_minSizeBox = new QSpinBox(this);
    m_minSizeBox->setObjectName(QStringLiteral("minSize"));
    // 0 shows the special text and means no bound at all.
    m_minSizeBox->setRange(0, MaxMinSize);
    m_minSizeBox->setSingleStep(50);
    m_minSizeBox->setSuffix(QStringLiteral(" px"));
    m_minSizeBox->setSpecialValueText(QString::fromUtf8("不限"));
    // A size is taken when it is whole (Enter, or leaving the box), not at each digit typed.
    m_minSizeBox->setKeyboardTracking(false);
    m_minSizeBox->setToolTip(QString::fromUtf8("宽或高小于它的图片不选"));
    auto* minSizeCaption = new QLabel(QString::fromUtf8("最小尺寸"), this);
    minSizeCaption->setBuddy(m_minSizeBox);
    m_longImageBox = new QCheckBox(QString::fromUtf8("生成长图"), this);
    m_longImageBox->setObjectName(QStringLiteral("longImage"));
    m_longImageBox->setToolTip(
        QString::fromUtf8("把详情图片按页面顺序拼成一张长图（长图.jpg），存进详情文件夹"));

    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("imageTree"));
    m_tree->setColumnCount(2);
    m_tree->setHeaderHidden(true);
    m_tree->header()->setStretchLastSection(false);
    m_tree->header()->setSectionResizeMode(CaptionColumn, QHeaderView::Stretch);
    m_tree->header()->setSectionResizeMode(SizeColumn, QHeaderView::ResizeToContents);
    m_tree->setIconSize({ThumbnailWidth, ThumbnailHeight});
    for (const engine::ImageGroup group : GroupOrder) {
        auto* header = new QTreeWidgetItem(m_tree);
        header->setText(CaptionColumn, toQString(engine::roleFolder(group)));
        // The group's tick follows its pictures' and sets them all.
        header->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
        QFont bold = header->font(CaptionColumn);
        bold.setBold(true);
        header->setFont(CaptionColumn, bold);
        m_groups.push_back(header);
    }
    const QIcon videoIcon = style()->standardIcon(QStyle::SP_MediaPlay);
    for (const engine::RenderedLink& link : m_item.links) {
        auto* row = new QTreeWidgetItem(m_groups[orderOf(pickerGroupOf(link))]);
        row->setText(CaptionColumn, captionOf(link));
        row->setText(SizeColumn, sizeText(link));
        row->setToolTip(CaptionColumn, toQString(link.address));
        // m_items.size() before the push equals this link's index, since exactly one row is added
        // per link in page order.
        row->setData(CaptionColumn, LinkRole, QVariant::fromValue(m_items.size()));
        row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable | Qt::ItemNeverHasChildren);
        row->setCheckState(CaptionColumn, tickedAtFirst(link) ? Qt::Checked : Qt::Unchecked);
        // Rows keep their height while thumbnails arrive.
        row->setSizeHint(CaptionColumn, QSize(0, ThumbnailHeight + 4));
        if (link.group == engine::ImageGroup::Video) {
            row->setIcon(CaptionColumn, videoIcon);
        }
        m_items.push_back(row);
    }
    for (QTreeWidgetItem* header : m_groups) {
        // Groups with no pictures are hidden but still kept, so m_groups indices stay aligned with
        // GroupOrder.
        header->setHidden(header->childCount() == 0);
        header->setExpanded(true);
    }
    // A group's tick reaches here once for each of its pictures.
    connect(m_tree, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* changed) {
        const QVariant link = changed->data(CaptionColumn, LinkRole);
        // Only picture rows that the user changed clear their size mark; changes made while
        // m_applying is set are the picker's own, and header rows hold no LinkRole data.
        // updateCounts runs for every change, header changes included.
        if (!m_applying && link.isValid()) {
            m_untickedBySize[link.value<std::size_t>()] = false;
        }
        updateCounts();
    });
    // With keyboard tracking off, this fires once per committed value, so each bound is judged
    // whole.
    connect(m_minSizeBox, qOverload<int>(&QSpinBox::valueChanged), this,
            [this] { applyMinSize(); });

    auto* all = new QPushButton(QString::fromUtf8("全选"), this);
    all->setObjectName(QStringLiteral("tickAll"));
    auto* none = new QPushButton(QString::fromUtf8("全不选"), this);
    none->setObjectName(QStringLiteral("tickNone"));
    connect(all, &QPushButton::clicked, this, [this] { tickAll(true); });
    connect(none, &QPushButton::clicked, this, [this] { tickAll(false); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QString::fromUtf8("下载"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QString::fromUtf8("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* options = new QHBoxLayout;
    options->addWidget(minSizeCaption);
    options->addWidget(m_minSizeBox);
    options->addSpacing(16);
    options->addWidget(m_longImageBox);
    options->addStretch();
    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_folderLabel);
    layout->addLayout(options);
    layout->addWidget(m_tree, 1);
    layout->addLayout(row);
    updateCounts();
    // Enter downloads from the list, as it did before the options stood above it.
    m_tree->setFocus();
    // Started last, after every row exists, because posted thumbnails index m_items.
    fetchThumbnails();
}

// The worker checks this flag before each fetch, so it stops at the next picture; a fetch already
// under way finishes and its post is dropped by the QPointer check.
ImagePicker::~ImagePicker() {
    *m_open = false;
}

std::vector<bool> ImagePicker::chosenFlags() const {
    std::vector<bool> flags;
    flags.reserve(m_items.size());
    for (const QTreeWidgetItem* row : m_items) {
        // Picture rows are never partly ticked, so Checked is the only ticked state; the flags
        // line up with m_item.links.
        flags.push_back(row->checkState(CaptionColumn) == Qt::Checked);
    }
    return flags;
}

std::vector<text::Text> ImagePicker::chosen() const {
    std::vector<text::Text> addresses;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->checkState(CaptionColumn) == Qt::Checked) {
            addresses.push_back(m_item.links[i].address);
        }
    }
    return addresses;
}

// Enter in the size box takes the size; the dialog's own Enter would start the download.
void ImagePicker::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && focusWidget() == m_minSizeBox) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

int ImagePicker::minSize() const {
    return m_minSizeBox->value();
}

bool ImagePicker::longImage() const {
    return m_longImageBox->isChecked();
}

QTreeWidgetItem* ImagePicker::groupItem(engine::ImageGroup group) const {
    // Poster has no header of its own, so it is asked for as Video.
    return m_groups[orderOf(group == engine::ImageGroup::Poster ? engine::ImageGroup::Video
                                                                : group)];
}

void ImagePicker::tickAll(bool ticked) {
    // Every mark is cleared, so a later size change re-ticks nothing that tickAll unticked.
    m_applying = true;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        m_items[i]->setCheckState(CaptionColumn, ticked ? Qt::Checked : Qt::Unchecked);
        m_untickedBySize[i] = false;
    }
    m_applying = false;
    updateCounts();
}

// Pictures below the size are unticked; those that an earlier, larger size unticked come back.
// Pictures of no known size are left as they are.
void ImagePicker::applyMinSize() {
    m_applying = true;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        judgeSize(i);
    }
    m_applying = false;
    updateCounts();
}

// Reads the box each time, so a single link can be judged against the current bound when its size
// arrives late.
void ImagePicker::judgeSize(std::size_t link) {
    const int bound = m_minSizeBox->value();
    const std::optional<QSize> size = measuredSize(m_item.links[link]);
    if (!size) {
        return;
    }
    // Example: bound 500 and a picture of 800×400 gives below, since the height 400 is under 500;
    // a bound of 0 is never below.
    const bool below = bound > 0 && (size->width() < bound || size->height() < bound);
    QTreeWidgetItem* row = m_items[link];
    // Only a ticked row gets the mark, so a picture unticked at first or by the user stays
    // unticked when the bound drops.
    if (below && row->checkState(CaptionColumn) == Qt::Checked) {
        row->setCheckState(CaptionColumn, Qt::Unchecked);
        m_untickedBySize[link] = true;
    } else if (!below && m_untickedBySize[link]) {
        row->setCheckState(CaptionColumn, Qt::Checked);
        m_untickedBySize[link] = false;
    }
}

// The thumbnail was fetched from the full-size address: where the page never loaded the picture
// whole, its size is known from here on, for the smallest size and for the plan alike.
void ImagePicker::showThumbnail(std::size_t link, const QImage& thumbnail, QSize natural) {
    // Not a tick: the tree's itemChanged would take it for the user's own.
    QSignalBlocker quiet(m_tree);
    m_items[link]->setIcon(CaptionColumn, QPixmap::fromImage(thumbnail));
    engine::RenderedLink& known = m_item.links[link];
    // A size the page already gave is kept; the fetched one only fills a gap, and then replaces
    // both sides.
    if (known.naturalWidth > 0 && known.naturalHeight > 0) {
        return;
    }
    known.naturalWidth = natural.width();
    known.naturalHeight = natural.height();
    m_items[link]->setText(SizeColumn, sizeText(known));
    // Unblocked so the judgement's tick changes reach the handler and the counts; m_applying keeps
    // their marks.
    quiet.unblock();
    m_applying = true;
    judgeSize(link);
    m_applying = false;
    updateCounts();
}

void ImagePicker::updateCounts() {
    // Setting a header's text emits itemChanged, whose handler calls back here; blocking stops
    // that loop.
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItem* header : m_groups) {
        int ticked = 0;
        for (int i = 0; i < header->childCount(); ++i) {
            ticked += header->child(i)->checkState(CaptionColumn) == Qt::Checked ? 1 : 0;
        }
        // Ticked and total pictures of the group, such as 3/5 for three of five.
        header->setText(SizeColumn, QStringLiteral("%1/%2").arg(ticked).arg(header->childCount()));
    }
}

// One worker fetches the thumbnails in page order and posts each to the dialog, which may be
// gone by then: the worker stops at the next picture once it is. A video is never fetched for
// one: the row shows a player's sign instead.
void ImagePicker::fetchThumbnails() {
    std::vector<std::pair<std::size_t, text::Text>> wanted;
    // Videos are skipped and do not count toward MaxThumbnails; past the limit, rows stay without
    // an icon.
    for (std::size_t i = 0; i < m_item.links.size() && wanted.size() < MaxThumbnails; ++i) {
        if (m_item.links[i].group != engine::ImageGroup::Video) {
            wanted.emplace_back(i, m_item.links[i].address);
        }
    }
    const QPointer<ImagePicker> picker(this);
    // The lambda captures copies of the list and the extras and shares the flag, so it reads
    // nothing of the dialog while it runs.
    engine::startWorker([wanted, extras = m_extras, open = m_open, picker] {
        for (std::size_t n = 0; n < wanted.size() && *open; ++n) {
            const net::FetchResult answer = net::fetch(wanted[n].second, extras);
            QImage image;
            if (answer.error == net::FetchError::None && !answer.body.empty()) {
                image.loadFromData(reinterpret_cast<const uchar*>(answer.body.data()),
                                   static_cast<int>(answer.body.size()));
            }
            // A failed fetch or undecodable body leaves its row without an icon and its size as it
            // was.
            if (image.isNull()) {
                continue;
            }
            // The natural size is taken before scaling, so showThumbnail records the picture's
            // real size, not the thumbnail's.
            const QSize natural = image.size();
            // Small pictures show at their own size: an icon is not blown up to look like one.
            if (natural.width() > ThumbnailWidth || natural.height() > ThumbnailHeight) {
                image = image.scaled(ThumbnailWidth, ThumbnailHeight, Qt::KeepAspectRatio,
                                     Qt::SmoothTransformation);
            }
            const std::size_t link = wanted[n].first;
            // Posted to run on the application object's thread; the dialog may be gone by then,
            // which the QPointer check catches.
            QMetaObject::invokeMethod(qApp, [picker, link, image, natural] {
                if (picker) {
                    picker->showThumbnail(link, image, natural);
                }
            });
        }
    });
}

} // namespace shibei::ui
