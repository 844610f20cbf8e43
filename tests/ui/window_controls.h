#pragma once

// The main window's controls named by their role in the rows of test tables. A row holds the
// window's accessor (role<&MainWindow::addressBox>), since the window itself is made only after
// the rows; the test asks it for the control of the window at hand. A null ControlOf stands for
// the window's own background.

#include <QCheckBox>
#include <QLabel>
#include <QList>
#include <QMetaType>
#include <QPushButton>
#include <QWebEngineView>

#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/link_box.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"

namespace shibei::testing {

using ControlOf = QWidget* (*)(const ui::MainWindow&);

template <auto Accessor>
inline constexpr ControlOf role =
    [](const ui::MainWindow& window) -> QWidget* { return (window.*Accessor)(); };

} // namespace shibei::testing

Q_DECLARE_METATYPE(shibei::testing::ControlOf)
