// The tray icon's mouse actions, the pop-up menu's placements and entries, and the presses that
// open web pages, on the real main window, offscreen. The page openers are replaced so that the
// test sees every address that would open; the last test starts a real program as the browser
// registered for ".htm" files.

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <thread>

#include "engine/job_view.h"
#include "event_wait.h"
#include "job_view/window_job_view.h"
#include "popup_answer.h"
#include "shell/job_end_notice.h"
#include "shell/popup_menu.h"
#include "shell/tray_and_menus.h"
#include "shell/tray_icon.h"
#include "shell/web_pages.h"
#include "shell/window_entries.h"
#include "temp_dir.h"
#include "text_codec.h"
#include "window/link_box.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/transparent_label.h"
#include "window_controls.h"

namespace shibei::ui {

using testing::ControlOf;
using testing::role;

namespace {

// Turns a UTF-8 literal into a QString for comparison with menu and window texts.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Exact text match, first one wins; null when no entry has the text, which menuEntries checks for.
QAction* entry(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions()) {
        if (action->text() == text) {
            return action;
        }
    }
    return nullptr;
}

// A press and release at the centre of the entry's rectangle in menu coordinates, with no
// modifiers, so the menu takes it as a person's click.
void clickEntry(QMenu& menu, QAction* action, Qt::MouseButton button) {
    QTest::mouseClick(&menu, button, {}, menu.actionGeometry(action).center());
}

// Counts the events of one type that reach a widget.
class EventCounter : public QObject {
public:
    EventCounter(QWidget& widget, QEvent::Type type) : m_type(type) {
        widget.installEventFilter(this);
    }
    int count = 0;

protected:
    // Only counts: the base eventFilter returns false, so the event still reaches the widget.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

// Takes the place of the file manager for "file" addresses.
class FileManager : public QObject {
    Q_OBJECT
public:
    // Every address the file manager would have opened, in order.
    QList<QUrl> opened;
public slots:
    // Named as a string in QDesktopServices::setUrlHandler, so it has to stay a slot taking a
    // QUrl.
    void open(const QUrl& url) { opened << url; }
};

} // namespace

class TrayAndMenusTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void trayTipIsCutAtACharacter_data();
    void trayTipIsCutAtACharacter();
    void trayActions_data();
    void trayActions();
    void trayDoubleClickKeepsAMinimisedWindowMinimised();
    void trayRestoresMinimisedWhenThePlatformForgot();
    void jobEndNotice_data();
    void jobEndNotice();
    void trayMenuOpensLeftOfThePointerAndTakesTheLeftButton();
    void trayMenuClosesEvenAHiddenWindow();
    void menuEntries_data();
    void menuEntries();
    void windowEntries();
    void openFolderEntry_data();
    void openFolderEntry();
    void rightPressShowsTheMenuOnlyOverTheBackground_data();
    void rightPressShowsTheMenuOnlyOverTheBackground();
    void counterLabelOpensTheFavouritesPage();
    void linkBoxFallsBackAndShowsTheResult_data();
    void linkBoxFallsBackAndShowsTheResult();
    void execLines_data();
    void execLines();
    void htmBrowserIsStartedFromItsDesktopEntry();

private:
    // A background point away from all controls, in global coordinates; tests pressing in window
    // coordinates use the same (30, 200).
    QPoint background() const { return m_window->mapToGlobal(QPoint(30, 200)); }

    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<TrayIcon> m_tray;
    QList<QUrl> m_shellOpened;
    QList<QUrl> m_htmOpened;
    // What the replaced openers report back; the link box test sets them to false to force the
    // fallback or a failure.
    bool m_shellOpens = true;
    bool m_htmOpens = true;
};

void TrayAndMenusTest::initTestCase() {
    // One window and tray serve every test, and tests hide and close the window; quitting on the
    // last closed window would end the run.
    QApplication::setQuitOnLastWindowClosed(false);
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    attachMenusAndLinks(*m_window);
    // The tray's tip is this name; trayActions checks that it is still there after activations.
    m_tray = std::make_unique<TrayIcon>(*m_window, programIcon(), toText(utf8("拾贝画匣")));
}

void TrayAndMenusTest::init() {
    m_shellOpened.clear();
    m_htmOpened.clear();
    m_shellOpens = true;
    m_htmOpens = true;
    // The openers are replaced before each test, so every address is recorded and none opens; each
    // returns its flag so a test can make it fail. cleanup puts the real ones back.
    pageOpeners().shell = [this](const QUrl& page) {
        m_shellOpened << page;
        return m_shellOpens;
    };
    pageOpeners().htmBrowser = [this](const QUrl& page) {
        m_htmOpened << page;
        return m_htmOpens;
    };
    // Earlier tests hide, minimise or close the window, so each starts again shown normally at the
    // origin and active.
    m_window->showNormal();
    m_window->move(0, 0);
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

void TrayAndMenusTest::cleanup() {
    resetPageOpeners();
}

void TrayAndMenusTest::trayTipIsCutAtACharacter_data() {
    QTest::addColumn<QByteArray>("tip");
    QTest::addColumn<QByteArray>("shown");
    // The rows show a 62-byte limit: 62 bytes are kept, 63 lose the last one, and a character is
    // only kept whole.
    const QByteArray ascii62(62, 'a');
    // "贝" in GB18030, two bytes; "𠀀" (U+20000), four.
    const QByteArray two("\xb1\xb4");
    const QByteArray four("\x95\x32\x82\x36");
    // Eight bytes, well under the limit, come back unchanged.
    QTest::newRow("the program's name") << QByteArray("\xca\xb0\xb1\xb4\xbb\xad\xcf\xbb")
                                        << QByteArray("\xca\xb0\xb1\xb4\xbb\xad\xcf\xbb");
    QTest::newRow("62 bytes") << ascii62 << ascii62;
    QTest::newRow("63 bytes") << ascii62 + "b" << ascii62;
    // 61 + 2 = 63 bytes: the two-byte character would cross 62, so it is dropped whole, leaving
    // 61.
    QTest::newRow("two-byte character across the limit")
        << QByteArray(61, 'a') + two << QByteArray(61, 'a');
    // Thirty-two two-byte characters make 64 bytes; the 31 that fill exactly 62 stay.
    QTest::newRow("two-byte characters to the limit") << two.repeated(31) + two << two.repeated(31);
    QTest::newRow("four-byte character across the limit")
        << QByteArray(60, 'a') + four << QByteArray(60, 'a');
    // 58 + 4 = 62 bytes, exactly the limit, so the character stays and only the trailing "b" goes.
    QTest::newRow("four-byte character at the limit")
        << QByteArray(58, 'a') + four + "b" << QByteArray(58, 'a') + four;
}

void TrayAndMenusTest::trayTipIsCutAtACharacter() {
    QFETCH(QByteArray, tip);
    QFETCH(QByteArray, shown);
    // Bytes go through std::string both ways, so the GB18030 bytes come back as they are.
    QCOMPARE(QByteArray::fromStdString(cutTrayTip(tip.toStdString())), shown);
}

void TrayAndMenusTest::trayActions_data() {
    QTest::addColumn<QSystemTrayIcon::ActivationReason>("reason");
    QTest::addColumn<bool>("shownAfterOne");
    // Only a double-click hides a shown window; every other reason leaves it shown, and a second
    // activation always ends with it visible.
    QTest::newRow("single click") << QSystemTrayIcon::Trigger << true;
    QTest::newRow("double-click") << QSystemTrayIcon::DoubleClick << false;
    QTest::newRow("middle button") << QSystemTrayIcon::MiddleClick << true;
    QTest::newRow("unknown") << QSystemTrayIcon::Unknown << true;
}

void TrayAndMenusTest::trayActions() {
    QFETCH(QSystemTrayIcon::ActivationReason, reason);
    QFETCH(bool, shownAfterOne);
    QCOMPARE(m_tray->icon().toolTip(), utf8("拾贝画匣"));
    // Any menu that does appear is closed and counted; none may appear for these reasons.
    PopupAnswer noMenu([](QWidget* popup) { popup->close(); });

    emit m_tray->icon().activated(reason);
    QCOMPARE(m_window->isVisible(), shownAfterOne);
    emit m_tray->icon().activated(reason);
    QVERIFY(m_window->isVisible());
    // Gives the 10 ms poll of PopupAnswer time to see a menu, had one opened.
    QTest::qWait(50);
    QCOMPARE(noMenu.answered(), 0);
    QVERIFY(m_tray->icon().toolTip() == utf8("拾贝画匣"));
}

void TrayAndMenusTest::trayDoubleClickKeepsAMinimisedWindowMinimised() {
    m_window->showMinimized();
    QVERIFY(m_window->isMinimized());
    // The first double-click hides the minimised window, and the second brings it back still
    // minimised.
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!m_window->isVisible());
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->isMinimized());
}

void TrayAndMenusTest::trayRestoresMinimisedWhenThePlatformForgot() {
    m_window->showMinimized();
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(!m_window->isVisible());
    // As an X11 window manager does with a withdrawn window: it is not iconic any more.
    m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_window->isVisible());
    QTRY_VERIFY(m_window->isMinimized());

    // Hidden while shown normally, it comes back normal and in front.
    m_window->showNormal();
    // Two double-clicks, hiding then showing a normal window, which has to come back not
    // minimised.
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    emit m_tray->icon().activated(QSystemTrayIcon::DoubleClick);
    QVERIFY(m_window->isVisible());
    QVERIFY(!m_window->isMinimized());
}

void TrayAndMenusTest::jobEndNotice_data() {
    QTest::addColumn<QString>("window"); // "shown", "hidden" or "minimised"
    QTest::addColumn<int>("saved");
    QTest::addColumn<int>("failed");
    QTest::addColumn<QString>("notice"); // empty for none
    QTest::newRow("shown") << utf8("shown") << 3 << 0 << QString();
    QTest::newRow("hidden") << utf8("hidden") << 3 << 0 << utf8("下载结束：新下载 3 个文件。");
    QTest::newRow("minimised, with failures")
        << utf8("minimised") << 5 << 2 << utf8("下载结束：新下载 5 个文件，失败 2 个。");
}

void TrayAndMenusTest::jobEndNotice() {
    QFETCH(QString, window);
    QFETCH(int, saved);
    QFETCH(int, failed);
    QFETCH(QString, notice);
    // A separate owner for each row, destroyed when the row ends.
    QObject owner;
    QStringList shown;
    QList<bool> warnings;
    connectJobEndNotice(*m_window, owner, [&](const QString& text, bool anyFailed) {
        shown << text;
        warnings << anyFailed;
    });
    if (window == utf8("hidden")) {
        m_window->hide();
    } else if (window == utf8("minimised")) {
        m_window->showMinimized();
    }
    // The job's calls come from a worker thread, as in a real job; the notice has to reach the
    // callback through the GUI thread's event loop.
    const std::shared_ptr<engine::JobView> view = m_window->jobView();
    QSignalSpy ended(m_window.get(), &MainWindow::jobEnded);
    // From a worker thread, as a job ends.
    std::thread worker([&] {
        view->jobStarted(1, engine::JobKind::Page);
        // The first and third counts are the ones the notice reports as new and failed files, as
        // the rows show.
        view->jobFinished(1, engine::JobKind::Page, {saved, 1, failed, 0});
    });
    worker.join();
    // waitUntil spins the event loop until jobEnded has been emitted once, after which the
    // callback's lists are checked as complete.
    QVERIFY(testing::waitUntil([&] { return ended.count() == 1; }));
    // A shown window gets no notice; a hidden or minimised one gets exactly one, flagged as
    // failing just when failed is above 0.
    QCOMPARE(shown, notice.isEmpty() ? QStringList() : QStringList{notice});
    if (!notice.isEmpty()) {
        QCOMPARE(warnings.first(), failed > 0);
    }
}

void TrayAndMenusTest::trayMenuOpensLeftOfThePointerAndTakesTheLeftButton() {
    // With the pointer at (500, 400) the menu must end at x 495 and start at y 395.
    const QPoint pointer(500, 400);
    QCursor::setPos(pointer);
    // Events of type None reaching the window are counted; exactly one is expected once the menu
    // has been used.
    EventCounter emptyEvents(*m_window, QEvent::None);
    QRect placed;
    bool openAfterRightButton = false;
    PopupAnswer answer([&](QWidget* popup) {
        auto& menu = *qobject_cast<QMenu*>(popup);
        placed = menu.geometry();
        QAction* guide = entry(menu, utf8("淘宝导购中心"));
        // A right click on an entry must leave the menu open; only the left click chooses it.
        clickEntry(menu, guide, Qt::RightButton);
        openAfterRightButton = menu.isVisible();
        clickEntry(menu, guide, Qt::LeftButton);
    });

    emit m_tray->icon().activated(QSystemTrayIcon::Context);
    QTRY_COMPARE(answer.answered(), 1);
    QTRY_COMPARE(m_shellOpened, QList<QUrl>{QUrl(utf8(ShoppingGuideAddress))});

    // left plus width is one past the last column, so the menu's right edge lies 5 pixels left of
    // the pointer.
    QCOMPARE(placed.left() + placed.width(), pointer.x() - 5);
    QCOMPARE(placed.top(), pointer.y() - 5);
    QVERIFY(openAfterRightButton);
    QTRY_COMPARE(emptyEvents.count, 1);
}

void TrayAndMenusTest::trayMenuClosesEvenAHiddenWindow() {
    m_window->hide();
    // Even while hidden, the close entry must deliver exactly one Close event to the window.
    EventCounter closes(*m_window, QEvent::Close);
    QCursor::setPos(500, 400);
    PopupAnswer answer([](QWidget* popup) {
        auto& menu = *qobject_cast<QMenu*>(popup);
        clickEntry(menu, entry(menu, utf8("关闭程序")), Qt::LeftButton);
    });
    emit m_tray->icon().activated(QSystemTrayIcon::Context);
    QTRY_COMPARE(answer.answered(), 1);
    QTRY_COMPARE(closes.count, 1);
    QVERIFY(m_shellOpened.isEmpty());
}

void TrayAndMenusTest::menuEntries_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("address"); // empty for the entry that closes the program
    QTest::addColumn<Qt::MouseButton>("button");
    // Rows mix left and right buttons: each entry opens its page with either one.
    QTest::newRow("author's shop")
        << utf8("打开作者淘宝店") << utf8(AuthorShopAddress) << Qt::LeftButton;
    QTest::newRow("favourites") << utf8("收藏作者淘宝店") << utf8(FavouriteShopAddress)
                                << Qt::RightButton;
    QTest::newRow("shopping guide")
        << utf8("淘宝导购中心") << utf8(ShoppingGuideAddress) << Qt::LeftButton;
    QTest::newRow("official site")
        << utf8("打开官方网站") << utf8(OfficialSiteAddress) << Qt::RightButton;
    QTest::newRow("new version") << utf8("下载新版本") << utf8(NewVersionAddress) << Qt::LeftButton;
    QTest::newRow("partner") << utf8(PartnerEntry) << utf8(PartnerDownloadAddress)
                             << Qt::LeftButton;
    QTest::newRow("close") << utf8("关闭程序") << QString() << Qt::LeftButton;
}

void TrayAndMenusTest::menuEntries() {
    QFETCH(QString, text);
    QFETCH(QString, address);
    QFETCH(Qt::MouseButton, button);
    QRect placed;
    bool shownWhileMenuOpen = false;
    PopupAnswer answer([&](QWidget* popup) {
        auto& menu = *qobject_cast<QMenu*>(popup);
        placed = menu.geometry();
        QAction* chosen = entry(menu, text);
        QVERIFY(chosen != nullptr);
        clickEntry(menu, chosen, button);
        shownWhileMenuOpen = m_window->isVisible();
    });

    // Press and release are sent separately; answered is read at once because the menu runs its
    // own loop during the event handling, and the answer has run by the time it returns.
    QTest::mousePress(m_window->windowHandle(), Qt::RightButton, {}, QPoint(30, 200));
    QTest::mouseRelease(m_window->windowHandle(), Qt::RightButton, {}, QPoint(30, 200));
    QCOMPARE(answer.answered(), 1);
    // The window's menu opens 3 pixels right of and below the pressed point.
    QCOMPARE(placed.topLeft(), background() + QPoint(3, 3));

    if (address.isEmpty()) {
        // Posted: the window is still there when the menu has returned, and goes just after.
        QVERIFY(shownWhileMenuOpen);
        QTRY_VERIFY(!m_window->isVisible());
        QVERIFY(m_shellOpened.isEmpty());
    } else {
        // The chosen entry opens exactly its own address through the shell opener, and the window
        // stays.
        QCOMPARE(m_shellOpened, QList<QUrl>{QUrl(address)});
        QVERIFY(m_window->isVisible());
    }
    // The .htm browser is never tried while the shell opener succeeds.
    QVERIFY(m_htmOpened.isEmpty());
}

void TrayAndMenusTest::windowEntries() {
    // Starting at one transfer, so the first showing must check the first choice.
    m_window->setTransfers(1);
    QStringList texts;
    QStringList choices;
    QList<bool> checked;
    const auto choose = [&](const QString& count) {
        // count is copied, because this inner function outlives choose's call inside PopupAnswer;
        // the lists are captured by reference and outlive both.
        return [&, count](QWidget* popup) {
            auto& menu = *qobject_cast<QMenu*>(popup);
            texts.clear();
            for (const QAction* action : menu.actions()) {
                texts << (action->isSeparator() ? utf8("-") : action->text());
            }
            QMenu* transfers = entry(menu, utf8("同时下载"))->menu();
            QVERIFY(transfers != nullptr);
            choices.clear();
            checked.clear();
            for (const QAction* choice : transfers->actions()) {
                choices << choice->text();
                checked << choice->isChecked();
            }
            // As a person does: onto the submenu, then a click on the choice.
            menu.setActiveAction(entry(menu, utf8("同时下载")));
            // Opens the submenu at the menu's top-right corner, as hovering would, and waits until
            // it is exposed before clicking.
            transfers->popup(menu.geometry().topRight());
            QVERIFY(QTest::qWaitForWindowExposed(transfers));
            clickEntry(*transfers, entry(*transfers, count), Qt::LeftButton);
        };
    };
    {
        // Each PopupAnswer lives in its own block, so its timer is gone before the next one starts
        // polling.
        PopupAnswer answer(choose(utf8("4")));
        QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, QPoint(30, 200));
        QTRY_COMPARE(answer.answered(), 1);
    }
    const QStringList tail = {utf8("-"), utf8("打开保存位置"), utf8("同时下载"), utf8("重试失败"),
                              utf8("-"), utf8("关闭程序")};
    // Only the last six entries, separators as "-", are fixed here.
    QCOMPARE(texts.mid(texts.size() - tail.size()), tail);
    QCOMPARE(choices, (QStringList{"1", "2", "4", "8", "16"}));
    QCOMPARE(checked, (QList<bool>{true, false, false, false, false}));
    // QTRY because the choice may apply after the menus close; the engine's job view must follow
    // the window's value.
    QTRY_COMPARE(m_window->transfers(), 4);
    QCOMPARE(m_window->jobView()->transfers(), 4);

    // From the tray as well, where the next showing checks the window's choice.
    QCursor::setPos(500, 400);
    {
        PopupAnswer answer(choose(utf8("16")));
        emit m_tray->icon().activated(QSystemTrayIcon::Context);
        QTRY_COMPARE(answer.answered(), 1);
    }
    // The tray menu's showing checks the third choice, 4, which the window now holds.
    QCOMPARE(checked, (QList<bool>{false, false, true, false, false}));
    QTRY_COMPARE(m_window->transfers(), 16);
    QVERIFY(m_shellOpened.isEmpty());
    // Back to one transfer, so later tests see the starting value.
    m_window->setTransfers(1);
}

void TrayAndMenusTest::openFolderEntry_data() {
    QTest::addColumn<QString>("folder"); // relative to a temporary folder; "-" for none at all
    QTest::addColumn<bool>("opens");
    QTest::newRow("existing") << utf8("图片") << true;
    QTest::newRow("missing") << utf8("gone") << false;
    QTest::newRow("empty box") << utf8("-") << false;
}

void TrayAndMenusTest::openFolderEntry() {
    QFETCH(QString, folder);
    QFETCH(bool, opens);
    const testing::TempDir temp;
    const QString root = QString::fromStdString(temp.str());
    // Only the folder for the "existing" row is made; "gone" never exists.
    QVERIFY(QDir().mkpath(root + utf8("/图片")));
    // "-" stands for an empty folder box.
    m_window->folderBox()->setText(folder == utf8("-") ? QString() : root + "/" + folder);
    FileManager files;
    // "file" addresses go to FileManager::open, so no real file manager starts; the handler is
    // removed right after the click.
    QDesktopServices::setUrlHandler(utf8("file"), &files, "open");
    bool enabled = false;
    PopupAnswer answer([&](QWidget* popup) {
        auto& menu = *qobject_cast<QMenu*>(popup);
        QAction* open = entry(menu, utf8("打开保存位置"));
        enabled = open->isEnabled();
        clickEntry(menu, open, Qt::LeftButton);
        // A disabled entry does not close the menu when clicked, so it is closed here to let the
        // click return.
        menu.close();
    });
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {}, QPoint(30, 200));
    QDesktopServices::unsetUrlHandler(utf8("file"));
    QCOMPARE(answer.answered(), 1);
    QCOMPARE(enabled, opens);
    // Only an existing folder enables the entry, and it is opened once as a local-file address.
    QCOMPARE(files.opened,
             opens ? QList<QUrl>{QUrl::fromLocalFile(root + "/" + folder)} : QList<QUrl>{});
    QVERIFY(m_shellOpened.isEmpty());
}

void TrayAndMenusTest::rightPressShowsTheMenuOnlyOverTheBackground_data() {
    QTest::addColumn<ControlOf>("pressed"); // null for the background
    QTest::addColumn<int>("menus");
    QTest::newRow("background") << ControlOf{} << 1;
    QTest::newRow("label") << role<&MainWindow::stylesheetCaption> << 0;
    QTest::newRow("counter label") << role<&MainWindow::counterLabel> << 0;
    QTest::newRow("progress bar") << role<&MainWindow::progressBar> << 0;
    QTest::newRow("check box") << role<&MainWindow::harvestBox> << 0;
}

void TrayAndMenusTest::rightPressShowsTheMenuOnlyOverTheBackground() {
    QFETCH(ControlOf, pressed);
    QFETCH(int, menus);
    QPoint at(30, 200);
    // For a control the press lands on its centre, mapped into window coordinates.
    if (pressed != nullptr) {
        const QWidget* control = pressed(*m_window);
        at = control->mapTo(m_window.get(), control->rect().center());
    }
    PopupAnswer answer([](QWidget* popup) { popup->close(); });
    QTest::mousePress(m_window->windowHandle(), Qt::RightButton, {}, at);
    QTest::mouseRelease(m_window->windowHandle(), Qt::RightButton, {}, at);
    // 50 ms give the poll time to see a menu, had one opened.
    QTest::qWait(50);
    QCOMPARE(answer.answered(), menus);
    QVERIFY(m_shellOpened.isEmpty());
}

void TrayAndMenusTest::counterLabelOpensTheFavouritesPage() {
    QLabel& label = *m_window->counterLabel();
    // A right click on the counter label opens nothing.
    QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                      label.mapTo(m_window.get(), label.rect().center()));
    QVERIFY(m_shellOpened.isEmpty());
    // Whatever the label shows: a job's count replaces the credit.
    for (const char* shown : {AuthorCredit, "新下载：3个文件"}) {
        label.setText(utf8(shown));
        QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                          label.mapTo(m_window.get(), label.rect().center()));
    }
    QCOMPARE(m_shellOpened,
             (QList<QUrl>{QUrl(utf8(FavouriteShopAddress)), QUrl(utf8(FavouriteShopAddress))}));
}

void TrayAndMenusTest::linkBoxFallsBackAndShowsTheResult_data() {
    QTest::addColumn<bool>("shellOpens");
    QTest::addColumn<bool>("htmOpens");
    QTest::addColumn<int>("htmTries");
    QTest::addColumn<bool>("visited");
    // The shell opener is always tried first; the .htm browser only when it fails; the box turns
    // visited only when one of them succeeded.
    QTest::newRow("shell opens") << true << true << 0 << true;
    QTest::newRow("browser for .htm opens") << false << true << 1 << true;
    QTest::newRow("neither opens") << false << false << 1 << false;
}

void TrayAndMenusTest::linkBoxFallsBackAndShowsTheResult() {
    QFETCH(bool, shellOpens);
    QFETCH(bool, htmOpens);
    QFETCH(int, htmTries);
    QFETCH(bool, visited);
    LinkBox& box = *m_window->linkBox();
    // Start from the other colour, so that each press is seen to set it.
    box.setVisited(!visited);
    m_shellOpens = shellOpens;
    m_htmOpens = htmOpens;

    QTest::mouseClick(m_window->windowHandle(), Qt::LeftButton, {},
                      box.mapTo(m_window.get(), box.rect().center()));

    const QUrl page(utf8(LinkBoxAddress));
    QCOMPARE(m_shellOpened, QList<QUrl>{page});
    QCOMPARE(m_htmOpened.size(), htmTries);
    if (htmTries > 0) {
        QCOMPARE(m_htmOpened.first(), page);
    }
    QCOMPARE(box.visited(), visited);
    // Unvisited again for later tests.
    box.setVisited(false);
}

void TrayAndMenusTest::execLines_data() {
    QTest::addColumn<QString>("exec");
    QTest::addColumn<QStringList>("command");
    const QString page = utf8("https://a.cn/p?q=1");
    // %u, %U and %f become the page; other field codes go; %% becomes %; with no code the page is
    // appended as the last word.
    QTest::newRow("url code") << utf8("firefox %u") << QStringList{"firefox", page};
    QTest::newRow("list code and option")
        << utf8("chromium --new-window %U") << QStringList{"chromium", "--new-window", page};
    QTest::newRow("quoted program")
        << utf8("\"/opt/My Browser/run\" %f") << QStringList{"/opt/My Browser/run", page};
    // Inside double quotes a backslash escapes the quote, so the script text comes through as one
    // word with its quotes.
    QTest::newRow("escape inside quotes") << utf8("sh -c \"echo \\\"$1\\\"\" sh %u")
                                          << QStringList{"sh", "-c", "echo \"$1\"", "sh", page};
    QTest::newRow("other codes dropped")
        << utf8("browser %i %c %k %u") << QStringList{"browser", page};
    QTest::newRow("percent sign") << utf8("say 100%% %u") << QStringList{"say", "100%", page};
    QTest::newRow("no code") << utf8("browser") << QStringList{"browser", page};
    // An unclosed quote, like an empty line, yields no command at all.
    QTest::newRow("unbalanced quote") << utf8("\"browser %u") << QStringList{};
    QTest::newRow("empty") << QString() << QStringList{};
}

void TrayAndMenusTest::execLines() {
    QFETCH(QString, exec);
    QFETCH(QStringList, command);
    QCOMPARE(expandExecLine(exec, utf8("https://a.cn/p?q=1")), command);
}

void TrayAndMenusTest::htmBrowserIsStartedFromItsDesktopEntry() {
    const testing::TempDir temp;
    const QString root = QString::fromStdString(temp.str());
    // Private config and data folders, so the lookup sees only the files written below.
    QVERIFY(QDir().mkpath(root + "/config") && QDir().mkpath(root + "/data/applications"));
    const auto write = [](const QString& path, const QByteArray& content) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
    };
    const QString opened = root + "/opened.txt";
    const QString browser = root + "/browser.sh";
    // The script writes its first argument into opened.txt beside itself, so the page it was given
    // can be read back.
    QVERIFY(write(browser, "#!/bin/sh\nprintf '%s' \"$1\" > \"$(dirname \"$0\")/opened.txt\"\n"));
    // Without the owner's execute bit the script could not be started.
    QVERIFY(QFile::setPermissions(browser, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QVERIFY(
        write(root + "/data/applications/test-browser.desktop",
              "[Desktop Entry]\nType=Application\nName=Test\nExec=" + browser.toUtf8() + " %u\n"));
    // The default list names an entry with no file first, then test-browser.desktop; the
    // other.desktop under Added Associations has no file either.
    QVERIFY(write(root + "/config/mimeapps.list",
                  "[Added Associations]\ntext/html=other.desktop;\n"
                  "[Default Applications]\ntext/html=missing.desktop;test-browser.desktop;\n"));
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    // Both search lists point at a folder that does not exist, so no system-wide entries can be
    // chosen.
    qputenv("XDG_CONFIG_DIRS", (root + "/none").toUtf8());
    qputenv("XDG_DATA_DIRS", (root + "/none").toUtf8());

    const QUrl page(utf8(LinkBoxAddress));
    // Empty until the script has written its file.
    const auto openedPage = [&opened] {
        QFile file(opened);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    };
    QVERIFY(startHtmBrowser(page));
    // QTRY because the browser runs as a separate process and writes later.
    QTRY_COMPARE(openedPage(), page.toString());

    // With config home moved to a missing folder there is no mimeapps.list, and no browser for
    // .htm files can be found.
    qputenv("XDG_CONFIG_HOME", (root + "/none").toUtf8());
    QVERIFY(!startHtmBrowser(page));
}

} // namespace shibei::ui

// QTEST_MAIN makes the QApplication, then runs initTestCase, each test between init and cleanup,
// in order.
QTEST_MAIN(shibei::ui::TrayAndMenusTest)
#include "tray_and_menus_test.moc"
