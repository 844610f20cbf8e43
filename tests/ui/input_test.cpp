// The input boxes, the keys and moving the window by its background, attached to the real main
// window, offscreen. The download button is cut off from the engine so that its clicks can be
// counted without a job starting.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineView>
#include <QWhatsThis>

#include <memory>

#include "engine/files.h"
#include "input/input_boxes.h"
#include "job_view/window_job_view.h"
#include "popup_answer.h"
#include "temp_dir.h"
#include "text_codec.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"
#include "window_controls.h"

namespace shibei::ui {

using testing::ControlOf;
using testing::role;

namespace {

// Reads the literal's bytes as UTF-8, so rows with Chinese text compare as the characters the
// boxes hold.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Typed as an input method commits it: QTest cannot type characters beyond ASCII.
void commitText(QWidget& box, const QString& text) {
    QInputMethodEvent event;
    // A commit string with no preedit text is inserted at the cursor, as if it had been typed.
    event.setCommitString(text);
    QApplication::sendEvent(&box, &event);
}

} // namespace

// One window serves every slot. initTestCase builds it once, and init resets its position, focus,
// boxes, lists and button before each slot, so a slot can count on that state whatever the one
// before it left.
class InputTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void normalizeAddressTable_data();
    void normalizeAddressTable();
    void addressBoxIsNormalisedWhenLeft_data();
    void addressBoxIsNormalisedWhenLeft();
    void addressBoxKeepsItsTextWhileItsMenuIsOpen();
    void doubleClickEmptiesAddressBox();
    void folderBoxIsRefilledOnlyWhenEmpty_data();
    void folderBoxIsRefilledOnlyWhenEmpty();
    void browseButtonAsksForAFolder_data();
    void browseButtonAsksForAFolder();
    void enterKey_data();
    void enterKey();
    void enterInABrowserPaneReachesTheWindow();
    void escapeAndF1DoNothing();
    void windowMovesByItsBackground_data();
    void windowMovesByItsBackground();
    void movingEndsWithTheButton_data();
    void movingEndsWithTheButton();

private:
    QPoint centreOf(const QWidget* child) const {
        return child->mapTo(m_window.get(), child->rect().center());
    }

    std::unique_ptr<MainWindow> m_window;
};

void InputTest::initTestCase() {
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    attachInputs(*m_window);
    // Breaks every connection from the download button to the window, so clicks can be counted
    // with QSignalSpy without reaching the window's slots.
    m_window->downloadButton()->disconnect(m_window.get());
    m_window->show();
    m_window->activateWindow();
    // The window must be active for keys sent to its handle to reach the focus widget.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void InputTest::init() {
    // A menu of an earlier test that a loaded machine has not closed yet would keep the focus.
    while (QWidget* popup = QApplication::activePopupWidget()) {
        popup->close();
    }
    // The moving tests shift the window. The expected positions there are worked from (0, 0).
    m_window->move(0, 0);
    // A dialog of an earlier test may have left another window active.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // enterKey's disabled row may have left the button off.
    m_window->downloadButton()->setEnabled(true);
    m_window->addressBox()->clear();
    // "/tmp" is what browseButtonAsksForAFolder expects to remain when the dialog is cancelled.
    m_window->folderBox()->setText(utf8("/tmp"));
    m_window->imageList()->clear();
    m_window->stylesheetList()->clear();
    // Focus starts on a list, away from the address and folder boxes, whose texts change when they
    // lose focus.
    m_window->stylesheetList()->setFocus();
}

void InputTest::normalizeAddressTable_data() {
    QTest::addColumn<QByteArray>("address");
    QTest::addColumn<QByteArray>("normalised");
    // Empty input gives the bare scheme.
    QTest::newRow("empty") << QByteArray() << QByteArray("http://");
    QTest::newRow("no scheme") << QByteArray("item.taobao.com/item.htm?id=7")
                               << QByteArray("http://item.taobao.com/item.htm?id=7");
    QTest::newRow("already http") << QByteArray("http://a.cn/x.jpg")
                                  << QByteArray("http://a.cn/x.jpg");
    // A doubled prefix collapses to one.
    QTest::newRow("doubled") << QByteArray("http://http://a.cn/") << QByteArray("http://a.cn/");
    QTest::newRow("inside a query")
        << QByteArray("a.cn/go?to=http://b.cn/p") << QByteArray("http://a.cn/go?to=b.cn/p");
    QTest::newRow("secure scheme")
        << QByteArray("https://a.cn/") << QByteArray("http://https://a.cn/");
    QTest::newRow("capitals") << QByteArray("HTTP://A.CN/") << QByteArray("http://HTTP://A.CN/");
    // "宝贝" in GB18030.
    QTest::newRow("gb18030") << QByteArray("\xb1\xa6\xb1\xb4")
                             << QByteArray("http://\xb1\xa6\xb1\xb4");
}

void InputTest::normalizeAddressTable() {
    QFETCH(QByteArray, address);
    QFETCH(QByteArray, normalised);
    // Passed as std::string, so the bytes reach normalizeAddress unchanged.
    QCOMPARE(QByteArray::fromStdString(normalizeAddress(address.toStdString())), normalised);
}

void InputTest::addressBoxIsNormalisedWhenLeft_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("byInputMethod");
    QTest::addColumn<QString>("shown");
    QTest::newRow("no scheme") << utf8("127.0.0.1/item.htm") << false
                               << utf8("http://127.0.0.1/item.htm");
    // Characters beyond ASCII can only arrive through commitText.
    QTest::newRow("chinese") << utf8("店铺/宝贝.htm") << true << utf8("http://店铺/宝贝.htm");
    // Even an empty box gets the prefix when it is left.
    QTest::newRow("left empty") << QString() << false << utf8("http://");
}

void InputTest::addressBoxIsNormalisedWhenLeft() {
    QFETCH(QString, typed);
    QFETCH(bool, byInputMethod);
    QFETCH(QString, shown);
    QLineEdit& box = *m_window->addressBox();
    box.setFocus();
    if (byInputMethod) {
        commitText(box, typed);
    } else {
        QTest::keyClicks(&box, typed);
    }
    // The text is unchanged while the box has focus; only leaving the box normalises it.
    QCOMPARE(box.text(), typed);
    m_window->folderBox()->setFocus();
    QCOMPARE(box.text(), shown);
}

void InputTest::addressBoxKeepsItsTextWhileItsMenuIsOpen() {
    QLineEdit& box = *m_window->addressBox();
    box.setFocus();
    QTest::keyClicks(&box, "a.cn");
    QString textWhileOpen;
    QString menuName;
    // Runs while the menu is shown: it records what the box holds then and closes the menu so the
    // test goes on.
    PopupAnswer answer([&](QWidget* popup) {
        textWhileOpen = box.text();
        menuName = popup->objectName();
        popup->close();
    });
    // The box's own editing menu.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, centreOf(&box));
    // QTRY because the menu may open after the click returns.
    QTRY_COMPARE(answer.answered(), 1);
    QCOMPARE(textWhileOpen, utf8("a.cn"));
    // Any menu but the one with this object name counts, since the box's own menu is expected.
    QVERIFY(menuName != utf8("右键菜单"));
}

void InputTest::doubleClickEmptiesAddressBox() {
    QLineEdit& box = *m_window->addressBox();
    box.setText(utf8("http://a.cn/item.htm"));
    box.setFocus();
    // A double click empties the box rather than selecting a word.
    QTest::mouseDClick(m_window->windowHandle(), Qt::LeftButton, {}, centreOf(&box));
    QCOMPARE(box.text(), QString());
    QVERIFY(box.hasFocus());
    // Leaving the now empty box gives the bare prefix, as in the "left empty" row.
    m_window->imageList()->setFocus();
    QCOMPARE(box.text(), utf8("http://"));
}

void InputTest::folderBoxIsRefilledOnlyWhenEmpty_data() {
    QTest::addColumn<QString>("left");
    QTest::addColumn<QString>("shown");
    // An empty box is refilled with the process's current directory.
    QTest::newRow("empty") << QString() << toQString(engine::currentDirectory());
    // A single blank is not empty, so it stays as it is.
    QTest::newRow("one blank") << utf8(" ") << utf8(" ");
    // Whether the folder exists is not checked on leaving.
    QTest::newRow("a folder that does not exist") << utf8("/nowhere/下载") << utf8("/nowhere/下载");
}

void InputTest::folderBoxIsRefilledOnlyWhenEmpty() {
    QFETCH(QString, left);
    QFETCH(QString, shown);
    QVERIFY(!shown.isEmpty());
    QLineEdit& box = *m_window->folderBox();
    box.setFocus();
    // The text is set while the box has focus, so the rule applies when focus moves to the address
    // box.
    box.setText(left);
    m_window->addressBox()->setFocus();
    QCOMPARE(box.text(), shown);
}

void InputTest::browseButtonAsksForAFolder_data() {
    QTest::addColumn<QString>("chosen"); // a folder in the temporary folder; empty to cancel
    QTest::newRow("chosen") << utf8("images");
    QTest::newRow("chinese name") << utf8("图片");
    QTest::newRow("cancelled") << QString();
}

void InputTest::browseButtonAsksForAFolder() {
    QFETCH(QString, chosen);
    const testing::TempDir temp;
    // For the cancel row this is the temporary folder with a trailing slash, and it is never
    // chosen.
    const QString folder = QString::fromStdString(temp.str()) + QLatin1Char('/') + chosen;
    QVERIFY(QDir().mkpath(folder));

    QString title;
    PopupAnswer answer([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        QVERIFY(dialog != nullptr);
        title = dialog->windowTitle();
        if (chosen.isEmpty()) {
            dialog->reject();
        } else {
            dialog->setDirectory(folder);
            QMetaObject::invokeMethod(dialog, "accept");
        }
    });
    QTest::mouseClick(m_window->browseButton(), Qt::LeftButton);

    QCOMPARE(answer.answered(), 1);
    QCOMPARE(title, utf8("选择要下载的位置"));
    // A cancel keeps the "/tmp" that init set.
    QCOMPARE(m_window->folderBox()->text(), chosen.isEmpty() ? utf8("/tmp") : folder);
}

void InputTest::enterKey_data() {
    QTest::addColumn<ControlOf>("focus");
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<bool>("buttonEnabled");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("listText"); // the focused list's text after the key

    // A default-constructed value means no modifiers.
    const Qt::KeyboardModifiers none;
    const std::pair<const char*, ControlOf> clickers[] = {
        {"address box", role<&MainWindow::addressBox>},
        {"folder box", role<&MainWindow::folderBox>},
        {"format box", role<&MainWindow::formatBox>},
        {"browse button", role<&MainWindow::browseButton>},
        {"download button", role<&MainWindow::downloadButton>},
        {"harvest box", role<&MainWindow::harvestBox>}};
    // With plain Return and any of these focused, the download button is clicked once.
    for (const auto& [tag, focus] : clickers) {
        QTest::newRow(tag) << focus << int(Qt::Key_Return) << none << true << 1 << QString();
    }
    // The keypad's Enter comes with KeypadModifier, as a real keypad sends it.
    QTest::newRow("keypad enter") << role<&MainWindow::addressBox> << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier) << true << 1
                                  << QString();
    // In a list, Return puts a newline into the empty text and clicks nothing.
    QTest::newRow("image list") << role<&MainWindow::imageList> << int(Qt::Key_Return) << none
                                << true << 0 << utf8("\n");
    QTest::newRow("stylesheet list") << role<&MainWindow::stylesheetList> << int(Qt::Key_Return)
                                     << none << true << 0 << utf8("\n");
    // A disabled button gets no click.
    QTest::newRow("button disabled")
        << role<&MainWindow::addressBox> << int(Qt::Key_Return) << none << false << 0 << QString();
    // Return with Shift or Ctrl clicks nothing.
    QTest::newRow("with shift") << role<&MainWindow::addressBox> << int(Qt::Key_Return)
                                << Qt::KeyboardModifiers(Qt::ShiftModifier) << true << 0
                                << QString();
    QTest::newRow("with ctrl") << role<&MainWindow::harvestBox> << int(Qt::Key_Return)
                               << Qt::KeyboardModifiers(Qt::ControlModifier) << true << 0
                               << QString();
}

void InputTest::enterKey() {
    QFETCH(ControlOf, focus);
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(bool, buttonEnabled);
    QFETCH(int, clicks);
    QFETCH(QString, listText);

    QWidget* target = focus(*m_window);
    QVERIFY(target != nullptr);
    QLineEdit& address = *m_window->addressBox();
    // Unnormalised text, so any focus change before the click would show up as an added prefix.
    address.setText(utf8("a.cn/item.htm"));
    target->setFocus();
    // QTRY because focus can arrive a round of events later.
    QTRY_VERIFY(target->hasFocus());
    m_window->downloadButton()->setEnabled(buttonEnabled);
    QSignalSpy clicked(m_window->downloadButton(), &QPushButton::clicked);

    // Sent to the window handle so that it reaches the focus widget as a real key would.
    QTest::keyClick(m_window->windowHandle(), Qt::Key(key), modifiers);

    QCOMPARE(clicked.count(), clicks);
    // Enter must leave the focus where it was.
    QVERIFY(target->hasFocus());
    if (const auto* list = qobject_cast<QPlainTextEdit*>(target)) {
        QCOMPARE(list->toPlainText(), listText);
    }
    // The focus stayed, so the address box was not normalised before the click.
    if (target != &address) {
        QCOMPARE(address.text(), utf8("a.cn/item.htm"));
    }
}

void InputTest::enterInABrowserPaneReachesTheWindow() {
    QWebEngineView& pane = *m_window->advertisingPane();
    // The key is sent only after the page has loaded; the spy waits up to 20 s, the same as
    // waitUntil's default.
    if (pane.url().isEmpty() || pane.page()->isLoading()) {
        QSignalSpy loaded(&pane, &QWebEngineView::loadFinished);
        QVERIFY(loaded.wait(20000));
    }
    QSignalSpy clicked(m_window->downloadButton(), &QPushButton::clicked);
    pane.setFocus();
    // Focus may land on a child widget the view makes for its page, so either case counts.
    QTRY_VERIFY(pane.hasFocus() || pane.isAncestorOf(QApplication::focusWidget()));
    // The page has no use for Enter, so it comes back to the window once the page is done.
    QTest::keyClick(m_window->windowHandle(), Qt::Key_Return);
    // QTRY because the key comes back only after the page has handled it.
    QTRY_COMPARE(clicked.count(), 1);
}

void InputTest::escapeAndF1DoNothing() {
    QLineEdit& box = *m_window->addressBox();
    box.setText(utf8("http://a.cn"));
    QSignalSpy clicked(m_window->downloadButton(), &QPushButton::clicked);
    // Three kinds of focus widget: a line box, a button and a list.
    for (QWidget* focus : QList<QWidget*>{&box, m_window->browseButton(), m_window->imageList()}) {
        focus->setFocus();
        QTest::keyClick(m_window->windowHandle(), Qt::Key_Escape);
        QTest::keyClick(m_window->windowHandle(), Qt::Key_F1);
        // Shift+F1 is Qt's What's This key; the check below shows the mode did not start.
        QTest::keyClick(m_window->windowHandle(), Qt::Key_F1, Qt::ShiftModifier);
        QVERIFY(focus->hasFocus());
    }
    // Escape neither hid nor closed the window.
    QVERIFY(m_window->isVisible());
    QVERIFY(!QWhatsThis::inWhatsThisMode());
    QCOMPARE(clicked.count(), 0);
    QCOMPARE(box.text(), utf8("http://a.cn"));
    QCOMPARE(m_window->imageList()->toPlainText(), QString());
}

void InputTest::windowMovesByItsBackground_data() {
    QTest::addColumn<ControlOf>("pressed"); // null for the background
    QTest::addColumn<bool>("moves");
    QTest::newRow("background") << ControlOf{} << true;
    // The progress bar drags the window as the background does. Labels, the link box and the check
    // box keep their presses.
    QTest::newRow("progress bar") << role<&MainWindow::progressBar> << true;
    QTest::newRow("label") << role<&MainWindow::imageListCaption> << false;
    QTest::newRow("counter label") << role<&MainWindow::counterLabel> << false;
    QTest::newRow("link box") << role<&MainWindow::linkBox> << false;
    QTest::newRow("check box") << role<&MainWindow::harvestBox> << false;
}

void InputTest::windowMovesByItsBackground() {
    QFETCH(ControlOf, pressed);
    QFETCH(bool, moves);
    // Left of the lists and between two captions: nothing but the window there.
    QPoint start(30, 200);
    if (pressed != nullptr) {
        // centreOf gives window coordinates, the frame the presses are sent in.
        start = centreOf(pressed(*m_window));
    } else {
        // Guards the background row: a child at this point would take the press.
        QCOMPARE(m_window->childAt(start), nullptr);
    }
    const QPoint before = m_window->pos();
    const QPoint drag(40, 30);

    QWindow* handle = m_window->windowHandle();
    // The pointer's end point on screen, taken before the window can move.
    const QPoint pointerEnd = m_window->mapToGlobal(start + drag);
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    QTest::mouseMove(handle, start + drag);
    // The pointer stays where it went; a window that followed it now has it at the press point.
    QTest::mouseRelease(handle, Qt::LeftButton, {}, m_window->mapFromGlobal(pointerEnd));

    // From (0, 0), a drag of (40, 30) leaves the window at (40, 30), and the controls leave it at
    // (0, 0). QTRY because the move may settle after the events.
    QTRY_COMPARE(m_window->pos(), moves ? before + drag : before);
}

void InputTest::movingEndsWithTheButton_data() {
    QTest::addColumn<bool>("releaseSeen");
    QTest::addColumn<QPoint>("twitch"); // how far the pointer moves with the button down
    QTest::newRow("quick click") << true << QPoint();
    // A move of (2, 1) with the button down; even this is expected to leave the window in place.
    QTest::newRow("click with a twitch") << true << QPoint(2, 1);
    // The release is never sent, as when it goes to another window.
    QTest::newRow("release that went elsewhere") << false << QPoint();
}

void InputTest::movingEndsWithTheButton() {
    QFETCH(bool, releaseSeen);
    QFETCH(QPoint, twitch);
    const QPoint start(30, 200);
    const QPoint before = m_window->pos();
    QWindow* handle = m_window->windowHandle();
    QTest::mousePress(handle, Qt::LeftButton, {}, start);
    if (!twitch.isNull()) {
        QTest::mouseMove(handle, start + twitch);
    }
    if (releaseSeen) {
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start);
    }
    // The pointer wanders on with no button down: the window stays.
    for (const QPoint step : {QPoint(60, 40), QPoint(120, 90)}) {
        // Sent straight to the window with no button held, so any moving must already have ended.
        QMouseEvent wander(QEvent::MouseMove, QPointF(start + step),
                           QPointF(m_window->mapToGlobal(start + step)), Qt::NoButton, Qt::NoButton,
                           Qt::NoModifier);
        QApplication::sendEvent(m_window.get(), &wander);
    }
    QCOMPARE(m_window->pos(), before);
    if (!releaseSeen) {
        // The late release must not move the window either.
        QTest::mouseRelease(handle, Qt::LeftButton, {}, start);
        QCOMPARE(m_window->pos(), before);
    }
}

} // namespace shibei::ui

// QTEST_MAIN builds the QApplication itself, with no environment set beforehand.
QTEST_MAIN(shibei::ui::InputTest)
#include "input_test.moc"
