#include "window/format_box.h"

#include <QAbstractItemView>
#include <QItemDelegate>
#include <QScreen>

#include <algorithm>

namespace shibei::ui {

namespace {

// A plain list delegate, as Qt gives drop-down lists that open below the box, with each item one
// pixel taller. Being the box's own delegate, it also survives a change of style.
class TallerItemDelegate : public QItemDelegate {
public:
    using QItemDelegate::QItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        return QItemDelegate::sizeHint(option, index) + QSize(0, 1);
    }
};

} // namespace

FormatBox::FormatBox(QWidget* parent) : QComboBox(parent) {
    setEditable(false);
    setInsertPolicy(QComboBox::NoInsert);
    addItems({QStringLiteral(".jpg"), QStringLiteral(".gif"), QStringLiteral(".png")});
    setCurrentIndex(0);
    view()->setItemDelegate(new TallerItemDelegate(this));
}

void FormatBox::showPopup() {
    QComboBox::showPopup();
    QWidget* popup = view()->window();
    if (popup == window() || !popup->isVisible()) {
        return;
    }
    const QPoint boxTop = mapToGlobal(QPoint(0, 0));
    QRect list(boxTop.x(), boxTop.y() + height(), std::max(width(), popup->width()),
               DroppedHeight - height());
    // Where the screen ends below the box, the list opens upwards instead, ending at its top.
    if (const QScreen* shown = screen();
        shown && list.bottom() > shown->availableGeometry().bottom()) {
        list.moveBottom(boxTop.y() - 1);
    }
    popup->setGeometry(list);
}

} // namespace shibei::ui
