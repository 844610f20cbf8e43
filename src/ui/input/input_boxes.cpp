/*
 * Wires the main window's inputs once. The browse button runs the folder dialog and writes any
 * non-empty choice into the folder box. The key filter, the background move and the address drop
 * are then installed on the window's controls.
 */
#include "input/input_boxes.h"

#include <QLineEdit>
#include <QPushButton>
#include <QWebEngineView>

#include "input/address_drop.h"
#include "input/folder_dialog.h"
#include "input/window_keys.h"
#include "input/window_moving.h"
#include "text_codec.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"

namespace shibei::ui {

namespace {

constexpr const char* BrowseTitle = "选择要下载的位置";

} // namespace

void connectBrowseButton(QPushButton& browseButton, QLineEdit& folderBox) {
    // Tied to the folder box as context, so the connection ends with the box that the lambda holds
    // by reference.
    QObject::connect(&browseButton, &QPushButton::clicked, &folderBox, [&folderBox] {
        const text::Text chosen = browseForFolder(QString::fromUtf8(BrowseTitle));
        // A cancelled dialog gives the empty text, so the box keeps its old folder.
        if (!chosen.empty()) {
            setBoxText(folderBox, toQString(chosen));
        }
    });
}

void attachInputs(MainWindow& window) {
    connectBrowseButton(*window.browseButton(), *window.folderBox());

    // The browser panes keep the keys their page uses; what the page leaves reaches the window.
    QList<QWidget*> controls;
    for (QWidget* control : window.keyboardOrder()) {
        if (qobject_cast<QWebEngineView*>(control) == nullptr) {
            controls << control;
        }
    }
    installWindowKeys(window, controls, {window.imageList(), window.stylesheetList()},
                      *window.downloadButton());
    installWindowMoving(window, *window.progressBar());
    installAddressDrop(window);
}

} // namespace shibei::ui
