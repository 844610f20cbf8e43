#include "input/input_boxes.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QWebEngineView>

#include "input/address_drop.h"
#include "input/folder_dialog.h"
#include "input/window_keys.h"
#include "input/window_moving.h"
#include "shell/start_folder.h"
#include "text_codec.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"

namespace shibei::ui {

namespace {

constexpr const char* Scheme = "http://";
constexpr const char* BrowseTitle = "选择要下载的位置";

// A box loses the focus to another control or another window; opening a menu (its own editing
// menu included) does not take the focus away from it.
bool lostFocus(const QFocusEvent& event) {
    return event.reason() != Qt::PopupFocusReason;
}

void setBoxText(QLineEdit& box, const QString& text) {
    // Left alone when unchanged, so the caret, the selection and undo survive.
    if (box.text() != text) {
        box.setText(text);
    }
}

} // namespace

text::Text normalizeAddress(const text::Text& address) {
    return text::concatText({Scheme, text::replaceText(address, Scheme)});
}

AddressBox::AddressBox(QWidget* parent) : QLineEdit(parent) {}

void AddressBox::focusOutEvent(QFocusEvent* event) {
    // Before the line edit's own handling, which tells editingFinished with the text it finds.
    if (lostFocus(*event)) {
        setBoxText(*this, toQString(normalizeAddress(toText(text()))));
    }
    QLineEdit::focusOutEvent(event);
}

void AddressBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        clear();
        return;
    }
    QLineEdit::mouseDoubleClickEvent(event);
}

FolderBox::FolderBox(QWidget* parent) : QLineEdit(parent) {}

void FolderBox::focusOutEvent(QFocusEvent* event) {
    // Only the empty text: a box of blanks is the user's and stays.
    if (lostFocus(*event) && text().isEmpty()) {
        setBoxText(*this, startFolder());
    }
    QLineEdit::focusOutEvent(event);
}

void connectBrowseButton(QPushButton& browseButton, QLineEdit& folderBox) {
    QObject::connect(&browseButton, &QPushButton::clicked, &folderBox, [&folderBox] {
        const text::Text chosen = browseForFolder(QString::fromUtf8(BrowseTitle));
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
