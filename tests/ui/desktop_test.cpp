// What makes the window a desktop program that people install and keep, offscreen: the address
// among the arguments, links dropped on the window, the start folder where the program's own is
// not the user's, the settings remembered between runs (and no other file written under the
// configuration folder), and Qt's own texts in Chinese. The process runs with HOME and
// XDG_CONFIG_HOME in a temporary folder of its own.

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QWebEngineView>

#include <memory>
#include <thread>

#include <unistd.h>

#include "engine/job_view.h"
#include "event_wait.h"
#include "input/input_boxes.h"
#include "job_view/window_job_view.h"
#include "popup_answer.h"
#include "shell/app.h"
#include "shell/command_line.h"
#include "shell/qt_translations.h"
#include "shell/remembered_settings.h"
#include "shell/tray_icon.h"
#include "temp_dir.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/start_folder.h"
#include "window_controls.h"

namespace shibei::ui {

using testing::ControlOf;
using testing::role;

namespace {

// Reads the literal's bytes as UTF-8, so the rows with Chinese text compare as the same characters
// the window shows.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Every file below folder, by its path relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList found;
    // Hidden and System are included so that dot-files and special files under the folder are
    // counted too; without them a stray hidden file would slip past the check that only the
    // settings file is written.
    QDirIterator walk(folder, QDir::Files | QDir::Hidden | QDir::System,
                      QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        // relativeFilePath turns, for example, <config>/shibei/shibei.conf into
        // shibei/shibei.conf, the form the settings test compares against.
        found << QDir(folder).relativeFilePath(walk.next());
    }
    // Sorted so the comparison does not depend on the order the iterator walks in.
    found.sort();
    return found;
}

// The three kinds of drag payload: a web link, plain text and a file on disk. Data rows store it
// as an int and cast it back.
enum class Carried { Link, Text, LocalFile };

// Builds the payload a drag from another program would bring. The caller owns it and must keep it
// alive while the events that point at it are sent.
std::unique_ptr<QMimeData> dragData(Carried kind, const QString& content) {
    auto data = std::make_unique<QMimeData>();
    if (kind == Carried::Text) {
        data->setText(content);
    } else {
        // Link and LocalFile differ only here: fromLocalFile gives a file URL, which the "local
        // file refused" row expects the window to turn down.
        const QUrl url = kind == Carried::Link ? QUrl(content) : QUrl::fromLocalFile(content);
        data->setUrls({url});
        // As browsers and file managers do: the link as text too.
        data->setText(url.toString());
    }
    return data;
}

} // namespace

// One temporary home, made in main, serves every slot. Slots run in declared order, so
// settingsAreRememberedAndNothingElseIsWritten finds the config folder empty and leaves
// shibei.conf behind. unusableSettingsArePassedOver then writes over that file and removes it.
class DesktopTest : public QObject {
    Q_OBJECT

public:
    // Only a reference is kept: the TempDir lives in main for the whole qExec run.
    explicit DesktopTest(const testing::TempDir& home) : m_home(home) {}

private slots:
    void startAddressTable_data();
    void startAddressTable();
    void droppedLinksFillTheAddressBox_data();
    void droppedLinksFillTheAddressBox();
    void startFolderIsOneTheUserCanWrite_data();
    void startFolderIsOneTheUserCanWrite();
    void settingsAreRememberedAndNothingElseIsWritten();
    void unusableSettingsArePassedOver();
    void qtTextsAreChinese();

private:
    // This matches the XDG_CONFIG_HOME that main sets, so it is where the settings file must land.
    QString configFolder() const { return QString::fromStdString(m_home.str()) + "/config"; }

    const testing::TempDir& m_home;
};

// Each row is a full argv with the program name at index 0, and an empty QString means no address.
// The rows expect options to be skipped, the first address to win and blank arguments to be passed
// over.
void DesktopTest::startAddressTable_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("address");
    const QString item = utf8("https://item.taobao.com/item.htm?id=7");
    QTest::newRow("none") << QStringList{"shibei"} << QString();
    QTest::newRow("one address") << QStringList{"shibei", item} << item;
    QTest::newRow("first of several") << QStringList{"shibei", item, "http://b.cn/"} << item;
    QTest::newRow("after options") << QStringList{"shibei", "--unknown", item} << item;
    QTest::newRow("chinese") << QStringList{"shibei", utf8("店铺.cn/宝贝.htm")}
                             << utf8("店铺.cn/宝贝.htm");
    QTest::newRow("blank skipped") << QStringList{"shibei", " ", item} << item;
    // "-odd" would read as an option; after "--" it counts as the address.
    QTest::newRow("after --") << QStringList{"shibei", "--", "-odd"} << utf8("-odd");
}

void DesktopTest::startAddressTable() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, address);
    QCOMPARE(startAddress(arguments), address);
}

void DesktopTest::droppedLinksFillTheAddressBox_data() {
    QTest::addColumn<ControlOf>("target"); // null for the background
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("address"); // the address box afterwards
    QTest::addColumn<QString>("folder");  // the folder box afterwards

    const QString item = utf8("https://item.taobao.com/item.htm?id=7");
    const QString before = utf8("http://before.cn/");
    const QString folder = utf8("/tmp");
    // With ControlOf{} the events go to the window itself at (30, 200).
    QTest::newRow("link on the background")
        << ControlOf{} << int(Carried::Link) << item << item << folder;
    QTest::newRow("link on a label")
        << role<&MainWindow::imageListCaption> << int(Carried::Link) << item << item << folder;
    QTest::newRow("link on the address box replaces it")
        << role<&MainWindow::addressBox> << int(Carried::Link) << item << item << folder;
    QTest::newRow("link on the image list")
        << role<&MainWindow::imageList> << int(Carried::Link) << item << item << folder;
    QTest::newRow("link on a browser pane")
        << role<&MainWindow::advertisingPane> << int(Carried::Link) << item << item << folder;
    // The text is cut to its first non-blank line and trimmed: the leading newline and spaces go,
    // and so does "second".
    QTest::newRow("text, first line trimmed")
        << role<&MainWindow::stylesheetList> << int(Carried::Text)
        << utf8("\n  a.cn/宝贝.htm \nsecond") << utf8("a.cn/宝贝.htm") << folder;
    // The expected address is the one set before the drop, because nothing was accepted.
    QTest::newRow("local file refused")
        << ControlOf{} << int(Carried::LocalFile) << utf8("/tmp/x.jpg") << before << folder;
    QTest::newRow("blank text refused")
        << ControlOf{} << int(Carried::Text) << utf8(" \n ") << before << folder;
    QTest::newRow("folder box keeps its own drops")
        << role<&MainWindow::folderBox> << int(Carried::Text) << utf8("/srv") << before
        << utf8("/tmp/srv");
}

void DesktopTest::droppedLinksFillTheAddressBox() {
    QFETCH(ControlOf, target);
    QFETCH(int, kind);
    QFETCH(QString, content);
    QFETCH(QString, address);
    QFETCH(QString, folder);
    MainWindow window;
    attachJobView(window);
    attachInputs(window);
    window.show();
    // Waits for exposure so that child geometry is final before points are taken from it.
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.addressBox()->setText(utf8("http://before.cn/"));
    window.folderBox()->setText(utf8("/tmp"));
    window.folderBox()->setCursorPosition(4);

    QWidget* receiver = &window;
    // No child widget sits at (30, 200); InputTest's background row checks that childAt gives null
    // there.
    QPoint at(30, 200);
    if (target != nullptr) {
        QWidget* control = target(window);
        // Drag events go to the list's viewport rather than to the list itself.
        if (auto* list = qobject_cast<ListBox*>(control)) {
            control = list->viewport();
        } else if (qobject_cast<QWebEngineView*>(control) != nullptr) {
            // The pane's page is drawn, and dragged over, in a widget that the pane makes.
            QVERIFY(testing::waitUntil([&] { return control->childAt(10, 10) != nullptr; }));
            control = control->childAt(10, 10);
        }
        receiver = control;
        // The centre in the receiver's own coordinates, since sendEvent delivers straight to it
        // with no mapping.
        at = control->rect().center();
    }
    const std::unique_ptr<QMimeData> data = dragData(Carried(kind), content);
    // Both copy and move are offered; the window must pick copy, which is checked below.
    QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
    QApplication::sendEvent(receiver, &enter);
    // A refused enter means no drop follows, as with a real drag, so both boxes keep the texts set
    // above.
    if (enter.isAccepted()) {
        QCOMPARE(enter.dropAction(), Qt::CopyAction);
        QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, {});
        QApplication::sendEvent(receiver, &drop);
    }
    QCOMPARE(window.addressBox()->text(), address);
    QCOMPARE(window.folderBox()->text(), folder);
    // Rows whose drop was refused keep the old address and have nothing to undo.
    if (address != utf8("http://before.cn/")) {
        // Dropped through the box's history: one undo brings the old address back.
        window.addressBox()->undo();
        QCOMPARE(window.addressBox()->text(), utf8("http://before.cn/"));
    }
}

void DesktopTest::startFolderIsOneTheUserCanWrite_data() {
    QTest::addColumn<QString>("program");         // relative to the temporary home
    QTest::addColumn<QString>("picturesSetting"); // XDG_PICTURES_DIR, or empty for none
    QTest::addColumn<QString>("start");           // relative to the temporary home
    QTest::newRow("program folder writable") << utf8("bin") << QString() << utf8("bin");
    // "gone" is never created, so the program folder does not exist and the choice falls to the
    // home's Pictures folder.
    QTest::newRow("program folder gone") << utf8("gone") << QString() << utf8("Pictures");
    // The user-dirs file written below names the pictures folder with a literal "$HOME", which
    // must expand to the temporary home.
    QTest::newRow("pictures folder of XDG") << utf8("gone") << utf8("$HOME/图片") << utf8("图片");
    if (geteuid() != 0) {
        // Root may write anywhere; this row holds for everybody else.
        QTest::newRow("program folder read-only")
            << utf8("readonly") << QString() << utf8("Pictures");
    }
}

void DesktopTest::startFolderIsOneTheUserCanWrite() {
    QFETCH(QString, program);
    QFETCH(QString, picturesSetting);
    QFETCH(QString, start);
    const testing::TempDir temp;
    const QString home = QString::fromStdString(temp.str());
    // Only bin, readonly and config are made. Pictures and the XDG folder do not exist yet, so the
    // isDir check at the end means the chosen folder must have been created.
    QVERIFY(QDir().mkpath(home + "/bin") && QDir().mkpath(home + "/readonly") &&
            QDir().mkpath(home + "/config"));
    // The owner may read and enter this folder but not write in it, for the read-only row.
    QVERIFY(QFile::setPermissions(home + "/readonly", QFile::ReadOwner | QFile::ExeOwner));
    if (!picturesSetting.isEmpty()) {
        // Written under this test's own config folder, which XDG_CONFIG_HOME points to below.
        QFile dirs(home + "/config/user-dirs.dirs");
        QVERIFY(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_PICTURES_DIR=\"" + picturesSetting.toUtf8() + "\"\n");
    }
    // The shared home from main is saved and put back right after the call, so later slots still
    // see it.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + "/config").toUtf8());
    const QString chosen = startFolderFor(home + "/" + program);
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    // Write permission is restored before the comparisons, since a failed QCOMPARE returns at once
    // and the TempDir must still be able to delete the folder.
    QFile::setPermissions(home + "/readonly",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    QCOMPARE(chosen, home + "/" + start);
    QVERIFY(QFileInfo(chosen).isDir());
}

void DesktopTest::settingsAreRememberedAndNothingElseIsWritten() {
    const testing::TempDir images;
    const QString folder = QString::fromStdString(images.str());
    // The config folder must start empty so that the final listing proves only one file appeared.
    QVERIFY(filesBelow(configFolder()).isEmpty());
    {
        MainWindow window;
        attachJobView(window);
        attachInputs(window);
        const std::unique_ptr<TrayIcon> tray = onWindowCreated(window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // A program folder the test may write: the folder box starts with it.
        QCOMPARE(window.folderBox()->text(), startFolder());
        // With no stored setting, one transfer at a time is expected.
        QCOMPARE(window.transfers(), 1);

        // The browse button's dialog, shown and cancelled, then a folder chosen through it.
        for (const bool choose : {false, true}) {
            PopupAnswer answer([&](QWidget* modal) {
                auto* dialog = qobject_cast<QFileDialog*>(modal);
                QVERIFY(dialog != nullptr);
                if (!choose) {
                    dialog->reject();
                    return;
                }
                dialog->setDirectory(folder);
                QMetaObject::invokeMethod(dialog, "accept");
            });
            QTest::mouseClick(window.browseButton(), Qt::LeftButton);
            // Each click must reach the callback exactly once.
            QCOMPARE(answer.answered(), 1);
        }
        QCOMPARE(window.folderBox()->text(), folder);
        // Index 2 must come back as ".png" when the window is built again.
        window.formatBox()->setCurrentIndex(2);
        window.harvestBox()->setChecked(false);
        window.setTransfers(8);
        int transfers = 0;
        // Reads the job view's count from another thread, so the value set through the window must
        // be visible off the GUI thread.
        std::thread worker([&] { transfers = window.jobView()->transfers(); });
        worker.join();
        QCOMPARE(transfers, 8);
        // Saved while the window exists. The block's end then destroys the window and the tray
        // before the files are listed.
        saveRememberedSettings(window);
    }
    // Exactly one file, relative to the config folder: nothing else may be written there.
    QCOMPARE(filesBelow(configFolder()), QStringList{"shibei/shibei.conf"});
    QCOMPARE(settingsFilePath(), configFolder() + "/shibei/shibei.conf");

    // The remembered values are checked right after onWindowCreated, with no attachInputs and no
    // show.
    MainWindow again;
    attachJobView(again);
    const std::unique_ptr<TrayIcon> tray = onWindowCreated(again);
    QCOMPARE(again.folderBox()->text(), folder);
    QCOMPARE(again.formatBox()->currentText(), utf8(".png"));
    QVERIFY(!again.harvestBox()->isChecked());
    QCOMPARE(again.transfers(), 8);
    QCOMPARE(again.jobView()->transfers(), 8);
}

void DesktopTest::unusableSettingsArePassedOver() {
    QVERIFY(QDir().mkpath(configFolder() + "/shibei"));
    QFile file(settingsFilePath());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Each stored value is unusable: a missing folder, a format the box lacks and a count of 40.
    // Each falls back to its default below: the start folder, ".jpg" and 1. The harvest value is
    // absent, so the box stays checked.
    file.write("[General]\nfolder=/nowhere/gone\nformat=.bmp\ntransfers=40\n");
    file.close();

    MainWindow window;
    attachJobView(window);
    const std::unique_ptr<TrayIcon> tray = onWindowCreated(window);
    QCOMPARE(window.folderBox()->text(), startFolder());
    QCOMPARE(window.formatBox()->currentText(), utf8(".jpg"));
    QVERIFY(window.harvestBox()->isChecked());
    QCOMPARE(window.transfers(), 1);
    // Nothing changed, so nothing was written over the user's file.
    saveRememberedSettings(window);
    // Reopened for reading after close; the line still being there shows the save left the file
    // alone.
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().contains("transfers=40"));
    // Removed so the config folder is empty again after this slot.
    QVERIFY(QFile::remove(settingsFilePath()));
}

void DesktopTest::qtTextsAreChinese() {
    // The checks below read Qt's own texts through the translators this installs.
    QVERIFY(loadQtTranslations());
    QLineEdit box;
    // createStandardContextMenu gives the menu to the caller, so the unique_ptr deletes it.
    const std::unique_ptr<QMenu> menu(box.createStandardContextMenu());
    QStringList texts;
    // Separators are dropped so that first() is the first real entry, the undo action.
    for (const QAction* action : menu->actions()) {
        if (!action->isSeparator()) {
            texts << action->text();
        }
    }
    // On failure the message shows the whole list of entries.
    QVERIFY2(texts.first().startsWith(utf8("撤消(&U)")), qPrintable(texts.join(',')));
    QVERIFY2(texts.join(',').contains(utf8("粘贴")), qPrintable(texts.join(',')));
    // The folder dialog's own buttons.
    QCOMPARE(QCoreApplication::translate("QFileDialog", "&Choose"), utf8("选择(&C)"));
}

} // namespace shibei::ui

int main(int argc, char* argv[]) {
    // Before anything reads it: Qt keeps the configuration folder it first found.
    const shibei::testing::TempDir home;
    // The config folder exists before any slot; the settings test expects it present and empty.
    QDir().mkpath(QString::fromStdString(home.str()) + "/config");
    qputenv("HOME", QByteArray::fromStdString(home.str()));
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(home.str() + "/config"));
    QApplication application(argc, argv);
    // The home outlives the test object, which holds a reference to it.
    shibei::ui::DesktopTest test(home);
    return QTest::qExec(&test, argc, argv);
}

#include "desktop_test.moc"
