// The created handler, the control skin that it switches on (read back from rendered controls)
// and the application's record, offscreen.

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QUuid>

#include <algorithm>
#include <cstring>
#include <future>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <memory>

#include "engine/files.h"
#include "shell/app.h"
#include "shell/running_program.h"
#include "shell/tray_icon.h"
#include "text_codec.h"
#include "window/control_skin.h"
#include "window/edit_look.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/link_box.h"
#include "window/list_box.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

// Turns a UTF-8 literal into a QString, so the Chinese texts written in this source compare equal
// to the program's strings.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// The controls whose look the skin leaves alone, each drawn into a picture.
QList<QImage> untouchedControls() {
    // The host is local and owns all four controls, so they go with it on return; only the grabbed
    // pictures leave the function.
    QWidget host;
    host.resize(400, 200);
    auto* bar = new QProgressBar(&host);
    bar->setGeometry(0, 0, 200, 20);
    bar->setValue(40);
    auto* label = new QLabel(utf8("图片文件："), &host);
    label->setGeometry(0, 30, 100, 24);
    auto* link = new LinkBox(utf8("收藏《拾贝小铺》"), &host);
    link->setGeometry(0, 60, 160, 16);
    auto* scroll = new QScrollBar(Qt::Vertical, &host);
    scroll->setGeometry(300, 0, 16, 150);
    // Shown before grabbing, so each control is drawn at its set geometry; the same sizes on every
    // call let the pictures from two calls be compared pixel for pixel.
    host.show();
    return {bar->grab().toImage(), label->grab().toImage(), link->grab().toImage(),
            scroll->grab().toImage()};
}

} // namespace

class StartUpTest : public QObject {
    Q_OBJECT

private slots:
    void skinLeavesLabelsBarsAndLinksAlone();
    void skinDrawsFlatFrames_data();
    void skinDrawsFlatFrames();
    void focusedButtonShowsAMark_data();
    void focusedButtonShowsAMark();
    void dialogsMadeLaterWearTheSkin();
    void createdHandler();
    void applicationRecord();
    void laterStartHandsItsAddressOver();
};

void StartUpTest::skinLeavesLabelsBarsAndLinksAlone() {
    // The run starts under Fusion, so the first pictures are Fusion's own drawing; equal pictures
    // after the switch mean the skin leaves these four controls to the style beneath it.
    QCOMPARE(QApplication::style()->name(), utf8("fusion"));
    const QList<QImage> before = untouchedControls();
    // Later tests call it again in the same process, each time before they build their controls.
    switchControlSkinOn();
    QVERIFY(qobject_cast<ControlSkin*>(QApplication::style()) != nullptr);
    const QList<QImage> after = untouchedControls();
    QCOMPARE(after.size(), before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        QCOMPARE(after[i], before[i]);
    }
}

void StartUpTest::skinDrawsFlatFrames_data() {
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QColor>("inner"); // invalid where the control has one line only
    // The palette's Base colour is what must lie one pixel inside the frame line of the edit-like
    // controls.
    const QColor window = QApplication::palette().color(QPalette::Base);
    QTest::newRow("one-line edit box") << utf8("line") << window;
    QTest::newRow("list") << utf8("list") << window;
    QTest::newRow("format box") << utf8("combo") << window;
    QTest::newRow("spin box") << utf8("spin") << window;
    // A push button gets only the outer frame line checked, so its inner colour is left invalid.
    QTest::newRow("push button") << utf8("button") << QColor();
}

void StartUpTest::skinDrawsFlatFrames() {
    QFETCH(QString, kind);
    QFETCH(QColor, inner);
    switchControlSkinOn();
    QWidget host;
    QWidget* control = nullptr;
    if (kind == utf8("line")) {
        auto* line = new QLineEdit(&host);
        setUpLineBox(*line);
        control = line;
    } else if (kind == utf8("list")) {
        control = new ListBox(&host);
    } else if (kind == utf8("combo")) {
        control = new FormatBox(&host);
    } else if (kind == utf8("spin")) {
        control = new QSpinBox(&host);
    } else {
        control = new QPushButton(utf8("浏览"), &host);
    }
    // A list is made 100 pixels high and the others 24, one line's height, so the middle row of
    // each still crosses its frame.
    control->setGeometry(10, 10, 200, kind == utf8("list") ? 100 : 24);
    host.resize(300, 150);
    host.show();
    // Grabbing waits for the window to be exposed, so the picture shows the control as drawn in a
    // shown window.
    QVERIFY(QTest::qWaitForWindowExposed(&host));

    const QImage picture = control->grab().toImage();
    // Half the height serves as the x coordinate on the top edge too: for a 24-pixel control that
    // is 12, a point on the top line clear of the corners.
    const int middle = picture.height() / 2;
    // Column 0 at mid-height is the left line and row 0 at x = middle is the top line; both must
    // be the skin's frame colour.
    QCOMPARE(picture.pixelColor(0, middle), SkinFrameColor);
    QCOMPARE(picture.pixelColor(middle, 0), SkinFrameColor);
    // One pixel further in, edit-like controls must show their inner colour, so the frame is a
    // single flat line rather than a bevel.
    if (inner.isValid()) {
        QCOMPARE(picture.pixelColor(1, middle), inner);
        QCOMPARE(picture.pixelColor(middle, 1), inner);
    }
    if (kind == utf8("list")) {
        // Inside the two lines, the list's own grey.
        QCOMPARE(picture.pixelColor(2, middle), ListBox::Background);
    }
}

void StartUpTest::focusedButtonShowsAMark_data() {
    QTest::addColumn<bool>("isDefault");
    QTest::newRow("push button") << false;
    QTest::newRow("default button") << true;
}

void StartUpTest::focusedButtonShowsAMark() {
    QFETCH(bool, isDefault);
    switchControlSkinOn();
    QWidget host;
    auto* button = new QPushButton(utf8("立即下载"), &host);
    // A 40-pixel-high button: markPixels scans rows 6 to 33, 28 rows in all.
    button->setGeometry(10, 10, 145, 40);
    button->setDefault(isDefault);
    auto* other = new QPushButton(utf8("浏览"), &host);
    other->setGeometry(10, 60, 56, 24);
    host.resize(200, 100);
    host.show();
    // The window has to be active, or the focus changes below would not take effect.
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));
    // Pixels of the mark's left line, three pixels inside the frame, that are not button face.
    const auto markPixels = [button] {
        const QImage picture = button->grab().toImage();
        const QColor face = button->palette().color(QPalette::Button);
        int marked = 0;
        // Rows within six pixels of the top and bottom are skipped, leaving the frame and the
        // corners out; column 3 is where the mark's left line runs.
        for (int y = 6; y < picture.height() - 6; ++y) {
            marked += picture.pixelColor(3, y) != face;
        }
        return marked;
    };
    // With focus on the other button first, no pixel of that column may differ from the face, for
    // a default button as well.
    other->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(other->hasFocus());
    QCOMPARE(markPixels(), 0);
    button->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(button->hasFocus());
    // Dotted: every other pixel.
    const int length = button->height() - 12;
    QVERIFY2(markPixels() >= length / 2 - 1 && markPixels() <= length / 2 + 1,
             qPrintable(QString::number(markPixels())));
}

void StartUpTest::dialogsMadeLaterWearTheSkin() {
    switchControlSkinOn();
    // Made after the switch; without the native dialog Qt builds its own widgets, so the name box
    // exists and is drawn by the application's style.
    QFileDialog dialog(nullptr, utf8("选择要下载的位置"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Looked up by the object name of the widget-based dialog's file name box.
    auto* nameBox = dialog.findChild<QLineEdit*>(utf8("fileNameEdit"));
    QVERIFY(nameBox != nullptr);
    const QImage picture = nameBox->grab().toImage();
    QCOMPARE(picture.pixelColor(0, picture.height() / 2), SkinFrameColor);
}

void StartUpTest::createdHandler() {
    MainWindow window;
    // The tray icon comes back owned by the caller; by then the skin is on, the folder box holds
    // the current directory and the window is still hidden.
    const std::unique_ptr<TrayIcon> tray = onWindowCreated(window);
    QVERIFY(qobject_cast<ControlSkin*>(QApplication::style()) != nullptr);
    QVERIFY(!engine::currentDirectory().empty());
    QCOMPARE(window.folderBox()->text(), toQString(engine::currentDirectory()));
    QCOMPARE(tray->icon().toolTip(), utf8("拾贝画匣"));
    QVERIFY(!tray->icon().icon().isNull());
    QVERIFY(!window.isVisible());
}

void StartUpTest::applicationRecord() {
    describeApplication();
    QCOMPARE(QApplication::applicationName(), utf8("拾贝画匣"));
    QCOMPARE(QApplication::applicationVersion(), utf8("3.0.0.0"));
    QCOMPARE(qApp->property("description").toString(), utf8("批量下载淘宝、天猫的图片。"));
    QCOMPARE(QGuiApplication::desktopFileName(), utf8("shibei"));
}

// A later start with nobody listening runs alone; one that finds the program hands its address
// over, also when a program that died left its socket behind; the address comes through whole.
void StartUpTest::laterStartHandsItsAddressOver() {
    // A fresh name each run, so no socket from another run can answer.
    const QString name =
        QStringLiteral("shibei-test-") + QUuid::createUuid().toString(QUuid::Id128);
    // With nothing listening yet, handOver reports false: this start has to run alone.
    QVERIFY(!handOver(name, utf8("http://127.0.0.1/a.html")));

    // The socket file of a program killed while it listened: bound, never unlinked.
    const QByteArray path = QDir(QDir::tempPath()).filePath(name).toLocal8Bit();
    // Bound at the name inside the temporary folder and closed without unlinking, so the file
    // stays while nothing accepts on it.
    const int stale = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    // At most sizeof sun_path - 1 bytes are copied; the zeroed structure keeps a terminating null
    // even when the path is cut.
    std::memcpy(where.sun_path, path.constData(),
                std::min<std::size_t>(path.size(), sizeof where.sun_path - 1));
    // bind has to succeed, or no stale file would exist for listen to meet.
    QCOMPARE(::bind(stale, reinterpret_cast<const sockaddr*>(&where), sizeof where), 0);
    ::close(stale);

    RunningProgram running;
    // listen has to succeed although the dead program's file still sits on the path.
    QVERIFY(running.listen(name));
    // The spy exists before any hand-over, so no signal can be missed.
    QSignalSpy handed(&running, &RunningProgram::addressHandedOver);
    // Once with a query, an ampersand and non-ASCII text, once empty; takeFirst empties the spy,
    // so each pass waits for a count of 1 again.
    for (const QString& address : {utf8("http://127.0.0.1/item.html?id=1&颜色=红"), QString()}) {
        // A later start is another process: it waits without this thread's event loop.
        std::future<bool> taken =
            std::async(std::launch::async, [&] { return handOver(name, address); });
        QTRY_COMPARE(handed.count(), 1);
        QCOMPARE(handed.takeFirst().at(0).toString(), address);
        // get runs after the signal; true means the later start found the program.
        QVERIFY(taken.get());
    }
}

} // namespace shibei::ui

// QTEST_MAIN makes the QApplication that the widgets need, then runs the slots in order.
QTEST_MAIN(shibei::ui::StartUpTest)
#include "start_up_test.moc"
