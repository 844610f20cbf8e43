// The main window as built: every control's place, kind, text and look, the window's own
// attributes, the format box, the edit boxes, the link box, the browser panes, the pop-up menu
// and the keyboard order. Real widgets, offscreen.

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QItemDelegate>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QWebEngineView>

#include <memory>

#include "browser/batch_dialog.h"
#include "browser/browser_window.h"
#include "event_wait.h"
#include "job_view/window_job_view.h"
#include "shell/popup_menu.h"
#include "window/browser_pane.h"
#include "window/format_box.h"
#include "window/link_box.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/program_icon.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"
#include "window_controls.h"

namespace shibei::ui {

using testing::ControlOf;
using testing::role;

namespace {

// Turns a UTF-8 narrow literal into a QString; the Chinese texts and the shared constants such as
// MakerCredit are compared through it.
QString utf8(const char* text) {
    return QString::fromUtf8(text);
}

// Returns the text a control shows by trying each widget kind in turn; a combo box gives its
// current item's text. Any other kind gives a null QString, but controls() only asks when the
// row's expected text is non-null, so the panes and the progress bar never reach here.
QString shownText(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->text();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->text();
    }
    if (const auto* list = qobject_cast<const QPlainTextEdit*>(control)) {
        return list->toPlainText();
    }
    if (const auto* button = qobject_cast<const QAbstractButton*>(control)) {
        return button->text();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(control)) {
        return combo->currentText();
    }
    return {};
}

// For a scroll area such as QPlainTextEdit the visible fill belongs to the viewport, so the
// viewport's palette is read instead of the frame's. In either case the colour is looked up under
// the widget's own background role.
QColor backgroundOf(const QWidget* control) {
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(control)) {
        control = area->viewport();
    }
    return control->palette().color(control->backgroundRole());
}

// Only labels and line edits carry an alignment here; every other control gives an empty flag set.
// The table marks those rows with 0, so controls() never compares them.
Qt::Alignment alignmentOf(const QWidget* control) {
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        return label->alignment();
    }
    if (const auto* line = qobject_cast<const QLineEdit*>(control)) {
        return line->alignment();
    }
    return {};
}

// Runs a script in the pane's page and waits for its result.
QVariant runScript(QWebEngineView& pane, const QString& script) {
    // runJavaScript answers through a callback from the event loop, so the result is captured by
    // reference and the function waits on the done flag. If no answer comes in time, the marker
    // string is returned, so a failed comparison shows that text rather than an empty variant.
    QVariant result;
    bool done = false;
    pane.page()->runJavaScript(script, [&](const QVariant& value) {
        result = value;
        done = true;
    });
    if (!testing::waitUntil([&] { return done; })) {
        return QStringLiteral("<no answer>");
    }
    return result;
}

// Focus held by a child of the control also counts, so a control that hands its focus to an inner
// widget still matches. With no focus widget at all the answer is false.
bool holdsFocus(const QWidget* control) {
    const QWidget* focused = QApplication::focusWidget();
    return focused != nullptr && (focused == control || control->isAncestorOf(focused));
}

} // namespace

// Each test slot gets a fresh, shown and active main window from init() and loses it in cleanup().
// The _data slots feed rows to the slot of the same name.
class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void stackingOrder();
    void windowAttributes();
    void formatBox();
    void editBoxes_data();
    void editBoxes();
    void listBoxes_data();
    void listBoxes();
    void linkBox();
    void browserPanes_data();
    void browserPanes();
    void popupMenu();
    void tabOrder_data();
    void tabOrder();
    void focusReturnsOnReactivation();

private:
    // Waits until the pane has loaded its start page; the spies were set up with the window.
    bool showsStartPage(QWebEngineView* pane, const char* startPage) const {
        // A pane that is not the loader pane is matched with the advertising spy. Only the first
        // loadFinished is checked: it must report success, and the pane must then sit exactly on
        // the given start page.
        const QSignalSpy& loaded = pane == m_window->loaderPane() ? *m_loaderLoaded : *m_adLoaded;
        return testing::waitUntil([&] { return !loaded.isEmpty(); }) &&
               loaded.first().first().toBool() && pane->url() == QUrl(utf8(startPage));
    }

    // Owned for one test slot only; rebuilt by init() and dropped by cleanup().
    std::unique_ptr<MainWindow> m_window;
    // Spies on loadFinished for the two panes. They are created before any event is processed, so
    // the first emission is not missed.
    std::unique_ptr<QSignalSpy> m_loaderLoaded;
    std::unique_ptr<QSignalSpy> m_adLoaded;
};

void MainWindowTest::init() {
    // Order matters here: the spies are attached before show() and qWaitForWindowActive(). Those
    // calls run the event loop, and a page could finish loading there before anything listened.
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    // The panes start loading as they are made; their first results come from the event loop.
    m_loaderLoaded =
        std::make_unique<QSignalSpy>(m_window->loaderPane(), &QWebEngineView::loadFinished);
    m_adLoaded =
        std::make_unique<QSignalSpy>(m_window->advertisingPane(), &QWebEngineView::loadFinished);
    // Tests that send keys or move focus need the window both shown and active, so init fails if
    // activation never arrives.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// The spies go first, while the panes they watch still exist, and the window that owns the panes
// goes last.
void MainWindowTest::cleanup() {
    m_loaderLoaded.reset();
    m_adLoaded.reset();
    m_window.reset();
}

// The layout table, topmost control first. An invalid colour, a zero alignment or a null text
// means the control has none to compare; Qt::transparent means no background of its own.
void MainWindowTest::controls_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QString>("layoutName");
    QTest::addColumn<QByteArray>("kind");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("takesFocus");
    QTest::addColumn<QColor>("textColour");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<bool>("wraps");

    // Sentinel and shared values for the rows. none is an invalid colour, so nothing is compared.
    // clear switches the check to "no auto-filled background". face is read from the running
    // application's palette, so it follows the platform style instead of a fixed colour.
    const QColor none;
    const QColor clear = Qt::transparent;
    const QColor face = QApplication::palette().color(QPalette::Button);
    const QColor grey(128, 128, 128);
    const QColor lightGrey(236, 236, 236);
    // AlignLeft (0x1) | AlignVCenter (0x80) gives 129, the value expected of every single-line
    // label and line edit.
    const int oneLine = int(Qt::AlignLeft | Qt::AlignVCenter);
    // Non-null but empty, so the text is still compared and the box must start empty; a null
    // QString() would skip the check.
    const QString empty = QStringLiteral("");

    // The blue text is the unvisited link colour that linkBox() also starts from, and the
    // background equals the window's button face.
    QTest::newRow("link box") << role<&MainWindow::linkBox> << utf8("超级链接框1")
                              << QByteArray("shibei::ui::LinkBox") << QRect(824, 361, 160, 16)
                              << utf8("收藏《拾贝小铺》") << false << QColor(0, 0, 255) << face
                              << int(Qt::AlignCenter) << false;
    QTest::newRow("advertising pane") << role<&MainWindow::advertisingPane> << utf8("超文本浏览框2")
                                      << QByteArray("QWebEngineView") << QRect(740, 35, 341, 327)
                                      << QString() << true << none << none << 0 << false;
    QTest::newRow("address hint label")
        << role<&MainWindow::addressHintLabel> << utf8("透明标签8") << QByteArray("QLabel")
        << QRect(704, 6, 344, 24)
        << utf8("淘宝、天猫商品描述地址，或图片地址，或淘宝加密的图片地址。") << false << grey
        << clear << oneLine << false;
    // A zero rectangle at the origin: the pane exists and counts as visible to the window but
    // covers no area. It still takes Tab focus, which tabOrder relies on.
    QTest::newRow("loader pane") << role<&MainWindow::loaderPane> << utf8("超文本浏览框1")
                                 << QByteArray("QWebEngineView") << QRect(0, 0, 0, 0) << QString()
                                 << true << none << none << 0 << false;
    QTest::newRow("maker label") << role<&MainWindow::makerLabel> << utf8("透明标签7")
                                 << QByteArray("QLabel") << QRect(520, 38, 152, 24)
                                 << utf8(MakerCredit) << false << grey << clear << oneLine << false;
    QTest::newRow("progress bar") << role<&MainWindow::progressBar> << utf8("进度条1")
                                  << QByteArray("QProgressBar") << QRect(5, 352, 704, 20)
                                  << QString() << false << none << none << 0 << false;
    QTest::newRow("image list caption")
        << role<&MainWindow::imageListCaption> << utf8("透明标签6") << QByteArray("QLabel")
        << QRect(8, 270, 88, 24) << utf8("图片文件：") << false << QColor(Qt::black) << clear
        << oneLine << false;
    QTest::newRow("harvest box") << role<&MainWindow::harvestBox> << utf8("选择框1")
                                 << QByteArray("QCheckBox") << QRect(192, 38, 304, 24)
                                 << utf8("同时下载淘宝地址中的图片，并智能下载宝贝主图。") << true
                                 << none << none << 0 << false;
    QTest::newRow("address box") << role<&MainWindow::addressBox> << utf8("编辑框4")
                                 << QByteArray("QLineEdit") << QRect(72, 6, 624, 24) << empty
                                 << true << QColor(Qt::black) << QColor(Qt::white) << oneLine
                                 << false;
    QTest::newRow("address caption")
        << role<&MainWindow::addressCaption> << utf8("透明标签5") << QByteArray("QLabel")
        << QRect(8, 6, 88, 24) << utf8("淘宝地址：") << false << QColor(Qt::black) << clear
        << oneLine << false;
    QTest::newRow("counter label")
        << role<&MainWindow::counterLabel> << utf8("透明标签4") << QByteArray("QLabel")
        << QRect(565, 302, 168, 49) << utf8(AuthorCredit) << false << QColor(128, 0, 128) << clear
        << int(Qt::AlignHCenter | Qt::AlignTop) << true;
    QTest::newRow("image list") << role<&MainWindow::imageList> << utf8("编辑框3")
                                << QByteArray("QPlainTextEdit") << QRect(72, 222, 488, 120) << empty
                                << true << QColor(Qt::black) << lightGrey << 0 << false;
    QTest::newRow("download button")
        << role<&MainWindow::downloadButton> << utf8("按钮2") << QByteArray("QPushButton")
        << QRect(579, 238, 145, 40) << utf8("立即下载") << true << none << none << 0 << false;
    QTest::newRow("browse button")
        << role<&MainWindow::browseButton> << utf8("按钮1") << QByteArray("QPushButton")
        << QRect(672, 72, 56, 24) << utf8("浏览") << true << none << none << 0 << false;
    QTest::newRow("folder box") << role<&MainWindow::folderBox> << utf8("编辑框2")
                                << QByteArray("QLineEdit") << QRect(72, 72, 584, 24) << empty
                                << true << QColor(Qt::black) << QColor(Qt::white) << oneLine
                                << false;
    QTest::newRow("folder caption")
        << role<&MainWindow::folderCaption> << utf8("透明标签3") << QByteArray("QLabel")
        << QRect(8, 68, 88, 24) << utf8("保存位置：") << false << QColor(Qt::black) << clear
        << oneLine << false;
    QTest::newRow("format box") << role<&MainWindow::formatBox> << utf8("组合框1")
                                << QByteArray("QComboBox") << QRect(72, 40, 80, 20)
                                << QStringLiteral(".jpg") << true << none << none << 0 << false;
    QTest::newRow("format caption")
        << role<&MainWindow::formatCaption> << utf8("透明标签2") << QByteArray("QLabel")
        << QRect(8, 38, 88, 24) << utf8("下载格式：") << false << QColor(Qt::black) << clear
        << oneLine << false;
    QTest::newRow("stylesheet list")
        << role<&MainWindow::stylesheetList> << utf8("编辑框1") << QByteArray("QPlainTextEdit")
        << QRect(72, 110, 656, 100) << empty << true << QColor(Qt::black) << lightGrey << 0
        << false;
    QTest::newRow("stylesheet caption")
        << role<&MainWindow::stylesheetCaption> << utf8("透明标签1") << QByteArray("QLabel")
        << QRect(8, 144, 64, 24) << utf8("CSS地址：") << false << QColor(Qt::black) << clear
        << oneLine << false;
}

// Checks one row of the table against the built control. Optional columns are compared only when
// their sentinel says a value is set.
void MainWindowTest::controls() {
    QFETCH(ControlOf, control);
    QFETCH(QString, layoutName);
    QFETCH(QByteArray, kind);
    QFETCH(QRect, area);
    QFETCH(QString, text);
    QFETCH(bool, takesFocus);
    QFETCH(QColor, textColour);
    QFETCH(QColor, background);
    QFETCH(int, alignment);
    QFETCH(bool, wraps);

    // A ControlOf is applied to the window to get the widget for that row.
    QWidget* const shown = control(*m_window);
    QVERIFY(shown != nullptr);
    QCOMPARE(shown->objectName(), layoutName);
    // The control must be a direct child, so its geometry is in the window's own coordinates and
    // the table's rectangles compare as they stand.
    QCOMPARE(shown->parentWidget(), m_window.get());
    // inherits() matches by class name, including the namespace for LinkBox. On failure the
    // message shows the actual class name.
    QVERIFY2(shown->inherits(kind), shown->metaObject()->className());
    QCOMPARE(shown->geometry(), area);
    QVERIFY(shown->isVisibleTo(m_window.get()));
    QVERIFY(shown->isEnabled());
    // No control may carry a font of its own; each one takes the font it inherits.
    QVERIFY(!shown->testAttribute(Qt::WA_SetFont));
    // Only the TabFocus bit is tested. StrongFocus includes it, while ClickFocus or NoFocus does
    // not.
    QCOMPARE(bool(shown->focusPolicy() & Qt::TabFocus), takesFocus);
    if (!text.isNull()) {
        QCOMPARE(shownText(shown), text);
    }
    if (textColour.isValid()) {
        QCOMPARE(shown->palette().color(shown->foregroundRole()), textColour);
    }
    // QColor(Qt::transparent) is compared first, because it is also a valid colour and would
    // otherwise be compared as a fill.
    if (background == QColor(Qt::transparent)) {
        QVERIFY(!shown->autoFillBackground());
    } else if (background.isValid()) {
        QCOMPARE(backgroundOf(shown), background);
    }
    if (alignment != 0) {
        QCOMPARE(int(alignmentOf(shown)), alignment);
    }
    // The wraps column is used only for labels. Every label must also show plain text and draw no
    // frame.
    if (const auto* label = qobject_cast<const QLabel*>(shown)) {
        QCOMPARE(label->wordWrap(), wraps);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->frameShape(), QFrame::NoFrame);
    }
}

// The controls must appear in children() in strictly falling index order, and other children may
// sit between them. above starts one past the last index. For example, if the link box is at index
// 25, the advertising pane must be below 25, the hint label below that, and so on. The at >= 0
// test also proves that each one is a direct child.
void MainWindowTest::stackingOrder() {
    // Topmost first; children() lists siblings bottom first.
    const ControlOf topmostFirst[] = {
        role<&MainWindow::linkBox>,          role<&MainWindow::advertisingPane>,
        role<&MainWindow::addressHintLabel>, role<&MainWindow::loaderPane>,
        role<&MainWindow::makerLabel>,       role<&MainWindow::progressBar>,
        role<&MainWindow::imageListCaption>, role<&MainWindow::harvestBox>,
        role<&MainWindow::addressBox>,       role<&MainWindow::addressCaption>,
        role<&MainWindow::counterLabel>,     role<&MainWindow::imageList>,
        role<&MainWindow::downloadButton>,   role<&MainWindow::browseButton>,
        role<&MainWindow::folderBox>,        role<&MainWindow::folderCaption>,
        role<&MainWindow::formatBox>,        role<&MainWindow::formatCaption>,
        role<&MainWindow::stylesheetList>,   role<&MainWindow::stylesheetCaption>,
    };
    const QObjectList siblings = m_window->children();
    qsizetype above = siblings.size();
    for (const ControlOf control : topmostFirst) {
        const qsizetype at = siblings.indexOf(control(*m_window));
        QVERIFY2(at >= 0 && at < above, qPrintable(control(*m_window)->objectName()));
        above = at;
    }
}

void MainWindowTest::windowAttributes() {
    QCOMPARE(m_window->windowTitle(),
             utf8("《拾贝画匣》 淘宝、天猫图片批量下载器 （包含CSS图片分析并下载） V3.0"));
    // A plain top-level window, not a dialog or tool window.
    QCOMPARE(m_window->windowType(), Qt::Window);
    const Qt::WindowFlags flags = m_window->windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowStaysOnTopHint));

    // Fixed, and with the frame the platform draws, exactly 1068 x 410, centred on the primary
    // screen's full area (whole-number division, remainder dropped).
    QCOMPARE(m_window->minimumSize(), m_window->maximumSize());
    // QTRY because the frame extents come from the window system after show(), so frameGeometry()
    // may first equal the bare client area.
    QTRY_COMPARE(m_window->frameGeometry().size(), QSize(1068, 410));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // For example, on a 1920 x 1080 screen the expected frame top left is (426, 335): (1920 -
    // 1068) / 2 and (1080 - 410) / 2.
    QCOMPARE(m_window->frameGeometry().topLeft(),
             screen.topLeft() + QPoint((screen.width() - 1068) / 2, (screen.height() - 410) / 2));

    // The window icon must offer both the 32 and 16 pixel sizes. The icon resource file is then
    // checked on its own for its 163 x 128 image size.
    const QList<QSize> iconSizes = m_window->windowIcon().availableSizes();
    QVERIFY(iconSizes.contains(QSize(32, 32)));
    QVERIFY(iconSizes.contains(QSize(16, 16)));
    QCOMPARE(QImage(QString::fromUtf8(IconResource)).size(), QSize(163, 128));

    QVERIFY(m_window->findChildren<QMenuBar*>().isEmpty());
    // The window background uses the button face colour, which is the same face the link box row
    // expects as its background.
    QCOMPARE(m_window->palette().color(QPalette::Window),
             m_window->palette().color(QPalette::Button));

    // Starting state: harvesting is on, the progress bar is at 0 of 0..100 with no percentage
    // text, and its stored position is also zero. Download is the default button, and both edit
    // boxes accept typing.
    QVERIFY(m_window->harvestBox()->isChecked());
    QCOMPARE(m_window->progressBar()->value(), 0);
    QCOMPARE(m_window->progressBar()->storedPosition(), 0);
    QCOMPARE(m_window->progressBar()->minimum(), 0);
    QCOMPARE(m_window->progressBar()->maximum(), 100);
    QVERIFY(!m_window->progressBar()->isTextVisible());
    QVERIFY(m_window->downloadButton()->isDefault());
    QVERIFY(!m_window->browseButton()->isDefault());
    QVERIFY(!m_window->addressBox()->isReadOnly());
    QVERIFY(!m_window->folderBox()->isReadOnly());
}

void MainWindowTest::formatBox() {
    FormatBox* box = m_window->formatBox();
    // A fixed choice of three suffixes, not editable, with .jpg selected, which matches the text
    // in the layout table.
    QVERIFY(!box->isEditable());
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemText(0), QStringLiteral(".jpg"));
    QCOMPARE(box->itemText(1), QStringLiteral(".gif"));
    QCOMPARE(box->itemText(2), QStringLiteral(".png"));
    QCOMPARE(box->currentIndex(), 0);

    // One pixel taller than the same list with the plain item delegate.
    FormatBox plain;
    // A second, unshown box with its delegate swapped for the plain one. The measured difference
    // then comes from the box's own delegate alone: for example, 17 pixels plain means 18 in the
    // window's box.
    plain.view()->setItemDelegate(new QItemDelegate(&plain));
    for (int row = 0; row < box->count(); ++row) {
        QCOMPARE(box->view()->sizeHintForRow(row), plain.view()->sizeHintForRow(row) + 1);
    }

    // The list drops from the box's bottom edge to 160 pixels below its top.
    box->showPopup();
    // The drop-down list lives in its own top-level container, so its geometry is in global
    // coordinates like boxTop.
    QWidget* list = box->view()->window();
    QVERIFY(list != m_window.get());
    QTRY_VERIFY(list->isVisible());
    const QPoint boxTop = box->mapToGlobal(QPoint(0, 0));
    QCOMPARE(list->geometry().top(), boxTop.y() + box->height());
    // top() + height() is the first pixel below the list. With the box 20 pixels tall, as in the
    // table, the list starts 20 below the box's top and is 140 pixels high.
    QCOMPARE(list->geometry().top() + list->geometry().height(), boxTop.y() + 160);
    QCOMPARE(list->geometry().left(), boxTop.x());
    // Closed again so the popup does not stay open after the test.
    box->hidePopup();
}

void MainWindowTest::editBoxes_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QColor>("background");
    QTest::newRow("address box") << role<&MainWindow::addressBox> << QColor(Qt::white);
    QTest::newRow("folder box") << role<&MainWindow::folderBox> << QColor(Qt::white);
    QTest::newRow("image list") << role<&MainWindow::imageList> << QColor(236, 236, 236);
    QTest::newRow("stylesheet list") << role<&MainWindow::stylesheetList> << QColor(236, 236, 236);
}

// Runs the same checks on line edits and plain text lists; the lambdas pick the call that fits
// whichever cast succeeded.
void MainWindowTest::editBoxes() {
    QFETCH(ControlOf, control);
    QFETCH(QColor, background);
    QWidget* box = control(*m_window);
    auto* line = qobject_cast<QLineEdit*>(box);
    auto* list = qobject_cast<QPlainTextEdit*>(box);
    QVERIFY(line != nullptr || list != nullptr);
    const auto setText = [&](const QString& text) {
        line ? line->setText(text) : list->setPlainText(text);
    };
    const auto text = [&] { return line ? line->text() : list->toPlainText(); };

    // The edit area is painted from Base: white for the one-line boxes, and light grey (236, 236,
    // 236) for the lists.
    QCOMPARE(box->palette().color(QPalette::Base), background);
    QCOMPARE(box->palette().color(QPalette::Text), QColor(Qt::black));

    // No limit of the box's own: more than a one-line edit takes by default.
    const QString longText(40000, QLatin1Char('w'));
    // 40000 characters exceed QLineEdit's default maxLength of 32767. A one-line box must
    // therefore have had its limit raised to return the text whole.
    setText(longText);
    QCOMPARE(text(), longText);

    // A selection is not drawn once the focus has gone to another control.
    // Already a normalised address, so that the address box keeps it (and its selection).
    setText(QStringLiteral("http://shibei.example/selection"));
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    line ? line->selectAll() : list->selectAll();
    m_window->browseButton()->setFocus();
    QTRY_VERIFY(!box->hasFocus());
    // The picture is taken while the selection still exists but the focus is elsewhere. It must
    // equal the picture after the selection is cleared, which shows the selection is not painted.
    const QImage selectedUnfocused = box->grab().toImage();
    if (line) {
        line->deselect();
    } else {
        // The list's selection must have survived the focus change; otherwise the two pictures
        // would match without proving anything.
        QVERIFY(list->textCursor().hasSelection());
        list->moveCursor(QTextCursor::End);
    }
    QCOMPARE(box->grab().toImage(), selectedUnfocused);
}

void MainWindowTest::listBoxes_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::newRow("image list") << role<&MainWindow::imageList>;
    QTest::newRow("stylesheet list") << role<&MainWindow::stylesheetList>;
}

// Both lists are ListBox instances. Their vertical scroll bar is always shown and the horizontal
// one never is. Tab moves the focus instead of inserting a tab character, which is what lets
// tabOrder() start from the stylesheet list.
void MainWindowTest::listBoxes() {
    QFETCH(ControlOf, control);
    auto* list = qobject_cast<ListBox*>(control(*m_window));
    QVERIFY(list != nullptr);
    QVERIFY(!list->isReadOnly());
    QCOMPARE(list->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    QCOMPARE(list->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    QVERIFY(list->verticalScrollBar()->isVisible());
    QVERIFY(list->tabChangesFocus());

    // Enter starts a new line.
    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    QTest::keyClicks(list, QStringLiteral("ab"));
    // Return is typed into the list instead of pressing the window's default download button, so
    // the text becomes two lines.
    QTest::keyClick(list, Qt::Key_Return);
    QTest::keyClicks(list, QStringLiteral("cd"));
    QCOMPARE(list->toPlainText(), QStringLiteral("ab\ncd"));

    // A long line without blanks wraps at the box's width.
    list->setPlainText(QString(400, QLatin1Char('x')));
    // QTRY because the text layout is built after setPlainText. More than one line means the 400
    // characters were broken by width, and a horizontal maximum of 0 means there is nothing to
    // scroll sideways.
    QTRY_VERIFY(list->document()->firstBlock().layout()->lineCount() > 1);
    QCOMPARE(list->horizontalScrollBar()->maximum(), 0);
}

void MainWindowTest::linkBox() {
    LinkBox* box = m_window->linkBox();
    const auto colour = [box] { return box->palette().color(QPalette::WindowText); };
    // The link shows a pointing hand, fills its own background and draws no frame.
    QCOMPARE(box->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(box->autoFillBackground());
    QCOMPARE(box->frameShape(), QFrame::NoFrame);

    // Enter and Leave are sent straight to the box, so no real pointer movement is needed. The
    // point (5, 5) is inside the box, and its global position is mapped from the box.
    const auto enter = [box] {
        QEnterEvent event(QPointF(5, 5), QPointF(5, 5), box->mapToGlobal(QPointF(5, 5)));
        QApplication::sendEvent(box, &event);
    };
    const auto leave = [box] {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(box, &event);
    };
    // Colour cycle: blue when unvisited, light blue (51, 153, 255) while hovered in either state,
    // and dark red (128, 0, 0) once visited. Leaving restores the colour of the current state, and
    // clearing visited returns to blue.
    QCOMPARE(colour(), QColor(0, 0, 255));
    enter();
    QCOMPARE(colour(), QColor(51, 153, 255));
    leave();
    QCOMPARE(colour(), QColor(0, 0, 255));
    box->setVisited(true);
    QCOMPARE(colour(), QColor(128, 0, 0));
    enter();
    QCOMPARE(colour(), QColor(51, 153, 255));
    leave();
    QCOMPARE(colour(), QColor(128, 0, 0));
    box->setVisited(false);
    QCOMPARE(colour(), QColor(0, 0, 255));

    QSignalSpy pressed(box, &LinkBox::pressed);
    // Only press events are sent, with no release. pressed must therefore fire on a left press
    // alone and ignore the right button.
    QTest::mousePress(box, Qt::RightButton);
    QCOMPARE(pressed.count(), 0);
    QTest::mousePress(box, Qt::LeftButton);
    QCOMPARE(pressed.count(), 1);
}

void MainWindowTest::browserPanes_data() {
    QTest::addColumn<ControlOf>("control");
    QTest::addColumn<QByteArray>("startPage");
    QTest::newRow("advertising pane")
        << role<&MainWindow::advertisingPane> << QByteArray(AdvertisingStartPage);
    QTest::newRow("loader pane") << role<&MainWindow::loaderPane> << QByteArray(LoaderStartPage);
}

void MainWindowTest::browserPanes() {
    QFETCH(ControlOf, control);
    QFETCH(QByteArray, startPage);
    auto* pane = qobject_cast<QWebEngineView*>(control(*m_window));
    QVERIFY(pane != nullptr);
    // Each pane uses the QuietPage page type and starts at zoom 1.0.
    QVERIFY(qobject_cast<render::QuietPage*>(pane->page()) != nullptr);
    QCOMPARE(pane->zoomFactor(), 1.0);

    QVERIFY(showsStartPage(pane, startPage.constData()));
    // The page's own location must agree with url(), so the start page was really loaded and not
    // only requested.
    QCOMPARE(runScript(*pane, QStringLiteral("location.href")).toString(), utf8(startPage));

    // Every prompt is answered by the page itself: no dialog waits for a person.
    const QVariantList answers =
        runScript(*pane, QStringLiteral("alert('a'); [confirm('b'), prompt('c', 'd')]")).toList();
    QCOMPARE(answers.size(), 2);
    QCOMPARE(answers[0], QVariant(false));
    QVERIFY(answers[1].isNull());
}

void MainWindowTest::popupMenu() {
    // The menu is owned here and deleted at the end of the test.
    std::unique_ptr<QMenu> menu(buildPopupMenu(m_window.get()));
    QCOMPARE(menu->objectName(), utf8("右键菜单"));
    struct Entry {
        const char* text; // nullptr: a separator
        const char* address;
    };
    // Twelve entries, three of them separators. Entries that open a page carry their address; the
    // browser, batch and close entries carry none.
    const Entry expected[] = {
        {"打开作者淘宝店", AuthorShopAddress},
        {"收藏作者淘宝店", FavouriteShopAddress},
        {"淘宝导购中心", ShoppingGuideAddress},
        {nullptr, nullptr},
        {"打开官方网站", OfficialSiteAddress},
        {"下载新版本", NewVersionAddress},
        {PartnerEntry, PartnerDownloadAddress},
        {nullptr, nullptr},
        {BrowserEntryName, nullptr},
        {BatchEntryName, nullptr},
        {nullptr, nullptr},
        {"关闭程序", nullptr},
    };
    const QList<QAction*> entries = menu->actions();
    QCOMPARE(entries.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const Entry& entry = expected[i];
        QAction* action = entries[i];
        QCOMPARE(action->isSeparator(), entry.text == nullptr);
        if (entry.text == nullptr) {
            continue;
        }
        QCOMPARE(action->text(), utf8(entry.text));
        // Entries without an address must hold no address text in their data, while the others
        // must hold exactly their own address.
        QCOMPARE(action->data().toString(), entry.address ? utf8(entry.address) : QString());
        QVERIFY(action->isEnabled());
        QVERIFY(!action->isCheckable());
        QVERIFY(action->shortcut().isEmpty());
    }
    // The close entry is identified by its object name as well as by its text.
    QCOMPARE(entries.last()->objectName(), utf8(CloseEntryName));
}

void MainWindowTest::tabOrder_data() {
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("downloadDisabled");
    QTest::addColumn<QList<ControlOf>>("visits");
    // Forward order starting from the stylesheet list, which is where tabOrder() puts the focus
    // first. The chain ends back at the stylesheet list, so it closes into a loop.
    const QList<ControlOf> order = {
        role<&MainWindow::formatBox>,       role<&MainWindow::folderBox>,
        role<&MainWindow::browseButton>,    role<&MainWindow::downloadButton>,
        role<&MainWindow::imageList>,       role<&MainWindow::addressBox>,
        role<&MainWindow::harvestBox>,      role<&MainWindow::loaderPane>,
        role<&MainWindow::advertisingPane>, role<&MainWindow::stylesheetList>};
    // Reversing order puts the stylesheet list first. Skipping it and appending it at the end
    // gives the Shift+Tab walk: advertising pane, loader pane, harvest box ... format box, then
    // back to the stylesheet list.
    QList<ControlOf> backwards(order.rbegin() + 1, order.rend());
    backwards << role<&MainWindow::stylesheetList>;
    QList<ControlOf> withoutButton = order;
    // A disabled button is skipped, so the browse button leads straight to the image list and nine
    // steps close the loop.
    withoutButton.removeAll(role<&MainWindow::downloadButton>);
    QTest::newRow("Tab") << true << false << order;
    QTest::newRow("Shift+Tab") << false << false << backwards;
    QTest::newRow("Tab, download button disabled") << true << true << withoutButton;
}

void MainWindowTest::tabOrder() {
    QFETCH(bool, forward);
    QFETCH(bool, downloadDisabled);
    QFETCH(QList<ControlOf>, visits);
    m_window->downloadButton()->setDisabled(downloadDisabled);
    // The panes take part only once their pages are there.
    QVERIFY(showsStartPage(m_window->loaderPane(), LoaderStartPage));
    QVERIFY(showsStartPage(m_window->advertisingPane(), AdvertisingStartPage));

    // The walk starts from a known control. Each key goes to whichever widget currently holds the
    // focus, which may be an inner widget of a pane.
    m_window->stylesheetList()->setFocus(Qt::OtherFocusReason);
    QTRY_VERIFY(m_window->stylesheetList()->hasFocus());
    for (const ControlOf next : visits) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab,
                        forward ? Qt::NoModifier : Qt::ShiftModifier);
        QWidget* expected = next(*m_window);
        // The move is waited for rather than checked at once. On failure the message names the
        // control that should have had the focus.
        QVERIFY2(testing::waitUntil([&] { return holdsFocus(expected); }),
                 qPrintable(expected->objectName()));
    }
}

void MainWindowTest::focusReturnsOnReactivation() {
    // Nothing had the focus yet: the stylesheet list gets it, and keeps it while the panes load.
    QVERIFY(showsStartPage(m_window->advertisingPane(), AdvertisingStartPage));
    QVERIFY(holdsFocus(m_window->stylesheetList()));

    // The address box gets the focus, and then another top-level window is activated. When the
    // main window is active again, the focus must return to the address box rather than to the
    // stylesheet list.
    m_window->addressBox()->setFocus(Qt::MouseFocusReason);
    // A plain, separate top-level window that exists only for this test, used to take the
    // activation away.
    QWidget other;
    other.setGeometry(0, 0, 100, 100);
    other.show();
    other.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&other));
    QVERIFY(!m_window->isActiveWindow());

    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    QTRY_VERIFY(holdsFocus(m_window->addressBox()));
}

} // namespace shibei::ui

// Creates the application object and runs the private slots of the class, calling init() and
// cleanup() around each one. The moc include is needed because the Q_OBJECT class is declared in
// this source file.
QTEST_MAIN(shibei::ui::MainWindowTest)
#include "main_window_test.moc"
