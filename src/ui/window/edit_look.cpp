#include "window/edit_look.h"

#include <QLineEdit>
#include <QPalette>

#include <limits>

namespace shibei::ui {

void applyEditLook(QWidget& box, const QColor& background) {
    QPalette palette = box.palette();
    for (const auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Base, background);
    }
    palette.setColor(QPalette::Active, QPalette::Text, Qt::black);
    palette.setColor(QPalette::Inactive, QPalette::Text, Qt::black);
    // Text widgets draw the selection of an unfocused box (and of any box in an inactive window)
    // with the inactive colours: making those the box's own colours hides it.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, background);
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, Qt::black);
    box.setPalette(palette);
}

void setUpLineBox(QLineEdit& box) {
    applyEditLook(box, Qt::white);
    box.setMaxLength(std::numeric_limits<int>::max());
    box.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    box.setFrame(true);
}

} // namespace shibei::ui
