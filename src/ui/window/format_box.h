#pragma once

// The format box 组合框1: a drop-down list of ".jpg", ".gif" and ".png" that takes no typed text.
// Its list drops below the box down to DroppedHeight from the box's top, whatever the style
// would do, and its items stand one pixel taller than the item delegate's own height.
// Thread: the window's.

#include <QComboBox>

namespace shibei::ui {

class FormatBox : public QComboBox {
    Q_OBJECT
public:
    static constexpr int DroppedHeight = 160;

    explicit FormatBox(QWidget* parent = nullptr);

    void showPopup() override;
};

} // namespace shibei::ui
