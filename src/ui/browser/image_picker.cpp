#include "browser/image_picker.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <atomic>

#include "engine/dispatch.h"
#include "engine/files.h"
#include "net/fetch.h"
#include "text_codec.h"

namespace shibei::ui {

namespace {

constexpr std::array<engine::ImageGroup, 7> GroupOrder = {
    engine::ImageGroup::Main,      engine::ImageGroup::Colour, engine::ImageGroup::Description,
    engine::ImageGroup::Video,     engine::ImageGroup::Poster, engine::ImageGroup::Other,
    engine::ImageGroup::OtherItems};
constexpr int ThumbnailSide = 64;
constexpr int AddressRole = Qt::UserRole;

std::size_t groupIndex(engine::ImageGroup group) {
    return static_cast<std::size_t>(std::find(GroupOrder.begin(), GroupOrder.end(), group) -
                                    GroupOrder.begin());
}

// Offered unticked: what the command line leaves out.
bool tickedAtFirst(const engine::RenderedLink& link) {
    return !link.furniture && link.group != engine::ImageGroup::OtherItems;
}

} // namespace

QString groupCaption(engine::ImageGroup group) {
    switch (group) {
    case engine::ImageGroup::Main:
        return QString::fromUtf8("主图");
    case engine::ImageGroup::Colour:
        return QString::fromUtf8("颜色分类");
    case engine::ImageGroup::Description:
        return QString::fromUtf8("宝贝描述");
    case engine::ImageGroup::Video:
        return QString::fromUtf8("视频");
    case engine::ImageGroup::Poster:
        return QString::fromUtf8("视频封面");
    case engine::ImageGroup::OtherItems:
        return QString::fromUtf8("其他商品");
    case engine::ImageGroup::Other:
        break;
    }
    return QString::fromUtf8("其他");
}

ImagePicker::ImagePicker(std::vector<engine::RenderedLink> links, net::FetchExtras extras,
                         QWidget* parent)
    : QDialog(parent), m_links(std::move(links)), m_extras(std::move(extras)),
      m_open(std::make_shared<std::atomic<bool>>(true)) {
    setWindowTitle(QString::fromUtf8("选择要下载的图片"));
    resize(720, 560);
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("imageTree"));
    m_tree->setHeaderHidden(true);
    m_tree->setIconSize({ThumbnailSide, ThumbnailSide});
    m_tree->setUniformRowHeights(true);
    m_groups.resize(GroupOrder.size(), nullptr);
    for (const engine::ImageGroup group : GroupOrder) {
        auto* item = new QTreeWidgetItem(m_tree);
        item->setFlags(Qt::ItemIsEnabled);
        item->setExpanded(true);
        m_groups[groupIndex(group)] = item;
    }
    for (const engine::RenderedLink& link : m_links) {
        auto* item = new QTreeWidgetItem(m_groups[groupIndex(link.group)]);
        const QString address = toQString(link.address);
        const QString name = toQString(engine::fileNameOf(link.address).value_or(link.address));
        item->setText(0, link.furniture ? name + QString::fromUtf8("（页面装饰）") : name);
        item->setToolTip(0, address);
        item->setData(0, AddressRole, address);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(0, tickedAtFirst(link) ? Qt::Checked : Qt::Unchecked);
        m_items.push_back(item);
    }
    for (QTreeWidgetItem* group : m_groups) {
        group->setHidden(group->childCount() == 0);
        group->setExpanded(true);
    }
    connect(m_tree, &QTreeWidget::itemChanged, this, [this] { updateCounts(); });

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

    auto* row = new QHBoxLayout;
    row->addWidget(all);
    row->addWidget(none);
    row->addStretch();
    row->addWidget(buttons);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(row);
    updateCounts();
    fetchThumbnails();
}

ImagePicker::~ImagePicker() {
    *m_open = false;
}

std::vector<text::Text> ImagePicker::chosen() const {
    std::vector<text::Text> addresses;
    for (std::size_t i = 0; i < m_items.size(); ++i) {
        if (m_items[i]->checkState(0) == Qt::Checked) {
            addresses.push_back(m_links[i].address);
        }
    }
    return addresses;
}

void ImagePicker::tickAll(bool ticked) {
    const QSignalBlocker quiet(m_tree);
    for (QTreeWidgetItem* item : m_items) {
        item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
    }
    updateCounts();
}

void ImagePicker::updateCounts() {
    const QSignalBlocker quiet(m_tree);
    for (const engine::ImageGroup group : GroupOrder) {
        QTreeWidgetItem* header = m_groups[groupIndex(group)];
        int ticked = 0;
        for (int i = 0; i < header->childCount(); ++i) {
            ticked += header->child(i)->checkState(0) == Qt::Checked ? 1 : 0;
        }
        header->setText(0, QStringLiteral("%1（%2/%3）")
                               .arg(groupCaption(group))
                               .arg(ticked)
                               .arg(header->childCount()));
    }
}

// One worker fetches the thumbnails in page order and posts each to the dialog, which may be
// gone by then: the worker stops at the next image once it is.
void ImagePicker::fetchThumbnails() {
    std::vector<text::Text> addresses;
    for (std::size_t i = 0; i < m_links.size() && i < MaxThumbnails; ++i) {
        addresses.push_back(m_links[i].address);
    }
    const QPointer<ImagePicker> picker(this);
    engine::startWorker([addresses, extras = m_extras, open = m_open, picker] {
        for (std::size_t i = 0; i < addresses.size() && *open; ++i) {
            const net::FetchResult answer = net::fetch(addresses[i], extras);
            QImage image;
            if (answer.error == net::FetchError::None && !answer.body.empty()) {
                image.loadFromData(reinterpret_cast<const uchar*>(answer.body.data()),
                                   static_cast<int>(answer.body.size()));
            }
            if (image.isNull()) {
                continue;
            }
            image = image.scaled(ThumbnailSide, ThumbnailSide, Qt::KeepAspectRatio,
                                 Qt::SmoothTransformation);
            QMetaObject::invokeMethod(qApp, [picker, i, image] {
                if (picker) {
                    const QSignalBlocker quiet(picker->m_tree);
                    picker->m_items[i]->setIcon(0, QPixmap::fromImage(image));
                }
            });
        }
    });
}

} // namespace shibei::ui
