// The window's JobView driven from real worker threads: each event on the real controls, the
// progress clamps, the list texts, GB18030 texts, the marks of failed links, events that never
// wait for the window, and events that arrive after the window is gone.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/job_view.h"
#include "event_wait.h"
#include "job_view/window_job_view.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"
#include <QTextBlock>
#include <QTextCharFormat>

namespace shibei::ui {

namespace {

// Passes the array's pointer together with its size, so the text's length comes from the array
// itself; the tests use this to hand raw GB18030 bytes to the view.
text::Text bytes(const QByteArray& array) {
    return text::Text(array.constData(), array.size());
}

// Runs work on a new thread and keeps the event loop turning until it has returned.
bool onWorker(const std::function<void()>& work) {
    // Atomic because the worker thread writes it while the test thread polls it inside waitUntil.
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    // The test thread keeps its event loop turning here rather than blocking in join, so anything
    // the view queues for the window's thread during the work can still be handled.
    const bool finished = testing::waitUntil([&] { return done.load(); });
    // Joined even when waitUntil gave up, because the worker holds references to done and to work;
    // the false result then makes the caller's QVERIFY fail.
    worker.join();
    return finished;
}

using engine::JobKind;
using engine::ListedLink;
using engine::Outcome;

} // namespace

// Each test gets a fresh, exposed window from init and drops it in cleanup; the slots ending in
// _data supply the rows for the data-driven test of the same name.
class WindowJobViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void inputsAndEvents();
    void progress_data();
    void progress();
    void progressShowsFromTheFirstStep();
    void listTexts_data();
    void listTexts();
    void listShowsTheEnd();
    void gb18030_data();
    void gb18030();
    void invalidBytesShowAsReplacement();
    void failedLinksAreMarked();
    void failedPageTextsAreCounted();
    void eventsNeverWaitForTheWindow();
    void windowGone();

private:
    // Shows what the workers have reported so far.
    void flush() { static_cast<WindowJobView&>(*m_view).flushNow(); }
    // Reports one link of a page job of its own and its outcome.
    void listAndEnd(const text::Text& link, const Outcome& outcome, engine::JobCounts& counts) {
        // Every link gets job 1 and the next index of this test, so successive calls list
        // successive lines.
        const ListedLink listed{1, JobKind::Page, m_nextIndex++, link};
        m_view->linkListed(listed);
        // The outcome is added before linkEnded, so the counts it reports already include this
        // link: three saved links give "新下载：3个文件".
        counts.add(outcome);
        m_view->linkEnded(listed, outcome, counts);
    }

    // Held apart from the window so that windowGone can destroy the window and go on calling the
    // view.
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<engine::JobView> m_view;
    std::int32_t m_nextIndex = 0;
};

// attachJobView runs before show and before jobView is read, so m_view is the view that drives
// this window; waiting for exposure lets the screen grabs see a painted window.
void WindowJobViewTest::init() {
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->jobView();
    m_nextIndex = 0;
}

// Drops the test's share of the view first, then the window, the reverse of the order init made
// them in.
void WindowJobViewTest::cleanup() {
    m_view.reset();
    m_window.reset();
}

void WindowJobViewTest::inputsAndEvents() {
    m_window->addressBox()->setText(QStringLiteral("http://shop.example/item.htm?id=7"));
    m_window->folderBox()->setText(QStringLiteral("/srv/pictures"));
    // Index 2 is read back below as ".png", and index 1 later as ".gif".
    m_window->formatBox()->setCurrentIndex(2);
    m_window->harvestBox()->setChecked(false);

    text::Text address, folder, format;
    bool harvest = true;
    std::int32_t before = -1, after = -1;
    QVERIFY(onWorker([&] {
        address = m_view->addressText();
        folder = m_view->folderText();
        format = m_view->formatText();
        harvest = m_view->harvestChecked();
        // Read before any progress event, so it must be 0; after progressMoved(1, 42) the read
        // gives 42 at once, without waiting for a batch.
        before = m_view->progressPosition();
        m_view->jobStarted(1, JobKind::Page);
        m_view->progressMoved(1, 42);
        after = m_view->progressPosition();
        engine::JobCounts counts;
        for (int i = 0; i < 3; ++i) {
            listAndEnd("http://shop.example/" + std::to_string(i) + ".jpg", Outcome::saved(1),
                       counts);
        }
        m_view->stylesheetListed(1, "http://shop.example/s.css");
    }));
    QCOMPARE(address, text::Text("http://shop.example/item.htm?id=7"));
    QCOMPARE(folder, text::Text("/srv/pictures"));
    QCOMPARE(format, text::Text(".png"));
    QCOMPARE(harvest, false);
    QCOMPARE(before, 0);
    QCOMPARE(after, 42);
    // Shown by the next batch, without anybody asking.
    QVERIFY(testing::waitUntil([&] { return m_window->progressBar()->value() == 42; }));
    QCOMPARE(m_window->downloadButton()->text(), QString::fromUtf8("正在下载中……"));
    QVERIFY(!m_window->downloadButton()->isEnabled());
    QCOMPARE(m_window->counterLabel()->text(), QString::fromUtf8("新下载：3个文件"));
    QCOMPARE(m_window->imageList()->toPlainText(),
             QStringLiteral("http://shop.example/0.jpg\nhttp://shop.example/1.jpg\n"
                            "http://shop.example/2.jpg\n"));
    // One listed stylesheet shows as its link followed by two line breaks, not one as in the image
    // list.
    QCOMPARE(m_window->stylesheetList()->toPlainText(),
             QStringLiteral("http://shop.example/s.css\n\n"));

    // The copies follow the boxes.
    m_window->harvestBox()->setChecked(true);
    m_window->formatBox()->setCurrentIndex(1);
    // The worker reads the box values again after the test thread changed them, showing that the
    // view's copies track the boxes.
    QVERIFY(onWorker([&] {
        harvest = m_view->harvestChecked();
        format = m_view->formatText();
        m_view->progressMoved(1, 100);
        m_view->jobFinished(1, JobKind::Page, {3, 0, 0, 1});
    }));
    flush();
    QCOMPARE(harvest, true);
    QCOMPARE(format, text::Text(".gif"));
    QCOMPARE(m_window->downloadButton()->text(), QString::fromUtf8("立即下载"));
    QVERIFY(m_window->downloadButton()->isEnabled());
    // The finished job puts both the bar and the stored position back to 0, and the counter gains
    // its already-there and failed lines.
    QCOMPARE(m_window->progressBar()->value(), 0);
    QCOMPARE(m_view->progressPosition(), 0);
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：3个文件\n已存在：0个\n失败：0个"));
}

// The stored position is clamped to 0..32767 and the shown value to the bar's 0..100. For example,
// 40000 is stored as 32767 and shown as 100, and -5 becomes 0 in both.
void WindowJobViewTest::progress_data() {
    QTest::addColumn<int>("given");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("shown");
    QTest::newRow("inside") << 50 << 50 << 50;
    QTest::newRow("full") << 100 << 100 << 100;
    QTest::newRow("above the bar") << 150 << 150 << 100;
    QTest::newRow("below zero") << -5 << 0 << 0;
    QTest::newRow("above the store") << 40000 << 32767 << 100;
    QTest::newRow("largest stored") << 32767 << 32767 << 100;
    QTest::newRow("int minimum") << std::numeric_limits<int>::min() << 0 << 0;
    QTest::newRow("int maximum") << std::numeric_limits<int>::max() << 32767 << 100;
}

// The read-back happens on the worker right after the move, so it checks the stored value; the bar
// only changes after flush.
void WindowJobViewTest::progress() {
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(int, shown);
    std::int32_t readBack = -1;
    QVERIFY(onWorker([&] {
        m_view->progressMoved(1, given);
        readBack = m_view->progressPosition();
    }));
    flush();
    QCOMPARE(readBack, stored);
    QCOMPARE(m_window->progressBar()->value(), shown);
}

void WindowJobViewTest::progressShowsFromTheFirstStep() {
    ProgressBar& bar = *m_window->progressBar();
    // What the screen shows of the bar: the window's backing store, not a fresh rendering.
    const auto onScreen = [&] {
        const QRect area(bar.mapTo(m_window.get(), QPoint(0, 0)), bar.size());
        return m_window->screen()
            ->grabWindow(m_window->winId(), area.x(), area.y(), area.width(), area.height())
            .toImage();
    };
    // Lets the empty bar settle before it is taken as the baseline that the later grabs are
    // compared with.
    QTest::qWait(50);
    const QImage empty = onScreen();
    // Columns of the bar's middle row that differ from the empty bar.
    const auto filledColumns = [&](const QImage& shown) {
        int columns = 0;
        // Only the middle row is compared, so one column counts once however tall the bar is
        // drawn.
        for (int x = 0; x < shown.width(); ++x) {
            columns += shown.pixel(x, shown.height() / 2) != empty.pixel(x, empty.height() / 2);
        }
        return columns;
    };
    QVERIFY(onWorker([&] { m_view->progressMoved(1, 1); }));
    flush();
    // 1 of 0..100 over 704 pixels: about 7 of them, at least a sliver.
    QVERIFY(testing::waitUntil([&] { return filledColumns(onScreen()) >= 3; }, 2000));
    // The upper bound keeps a bar drawn much fuller than 1 percent from passing.
    QVERIFY(filledColumns(onScreen()) <= 12);
}

// Page-job links each end with a line break and are appended straight after the user's text, so
// "typed" plus "x" gives "typedx\n". Single-image links run together, and empty ones leave the
// text as it was.
void WindowJobViewTest::listTexts_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("singleImages");
    QTest::addColumn<QByteArrayList>("links");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a page job's links, a line each")
        << QString() << false << QByteArrayList{"a.jpg", "b.jpg"}
        << QStringLiteral("a.jpg\nb.jpg\n");
    QTest::newRow("onto the user's text")
        << QStringLiteral("typed") << false << QByteArrayList{"x"} << QStringLiteral("typedx\n");
    QTest::newRow("single images run together")
        << QString() << true << QByteArrayList{"http://a/1.jpg", "http://a/2.jpg"}
        << QStringLiteral("http://a/1.jpghttp://a/2.jpg");
    QTest::newRow("an empty single image adds nothing")
        << QStringLiteral("z") << true << QByteArrayList{"", ""} << QStringLiteral("z");
}

void WindowJobViewTest::listTexts() {
    QFETCH(QString, typed);
    QFETCH(bool, singleImages);
    QFETCH(QByteArrayList, links);
    QFETCH(QString, shown);
    m_window->imageList()->setPlainText(typed);
    QVERIFY(onWorker([&] {
        std::int32_t index = 0;
        for (const QByteArray& link : links) {
            m_view->linkListed(
                {1, singleImages ? JobKind::SingleImage : JobKind::Page, index++, bytes(link)});
        }
    }));
    flush();
    QCOMPARE(m_window->imageList()->toPlainText(), shown);
}

// The cursor is put at the start first, so that the test can tell that the view moved it to the
// end.
void WindowJobViewTest::listShowsTheEnd() {
    ListBox* list = m_window->imageList();
    list->setPlainText(QStringLiteral("first line\n"));
    list->moveCursor(QTextCursor::Start);
    QVERIFY(onWorker([&] {
        for (int i = 0; i < 200; ++i) {
            m_view->linkListed(
                {1, JobKind::Page, i, "http://shop.example/img/" + std::to_string(i) + ".jpg"});
        }
    }));
    flush();
    // The document counts one character beyond the last one shown, so characterCount() - 1 is the
    // position after the final line break.
    QCOMPARE(list->textCursor().position(), list->document()->characterCount() - 1);
    QVERIFY(list->verticalScrollBar()->value() > 0);
    // A scrolled bar alone does not prove that the end is shown; the cursor's rectangle must also
    // lie inside the viewport.
    QVERIFY(list->viewport()->rect().contains(list->cursorRect()));
}

// Texts cross as GB18030: two-byte GBK characters, a four-byte character and plain ASCII.
void WindowJobViewTest::gb18030_data() {
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("gb18030");
    QTest::newRow("GBK") << QString::fromUtf8("图片文件")
                         << QByteArray("\xcd\xbc\xc6\xac\xce\xc4\xbc\xfe");
    QTest::newRow("four bytes") << QString::fromUtf8("\xf0\xa0\x80\x80")
                                << QByteArray("\x95\x32\x82\x36");
    QTest::newRow("ASCII") << QStringLiteral("/tmp/a.jpg") << QByteArray("/tmp/a.jpg");
}

// The same text typed into both boxes comes back from the worker's reads as the row's GB18030
// bytes, and those bytes listed show as the typed text again. The single-image line adds no break,
// while the stylesheet line adds two.
void WindowJobViewTest::gb18030() {
    QFETCH(QString, shown);
    QFETCH(QByteArray, gb18030);
    m_window->addressBox()->setText(shown);
    m_window->folderBox()->setText(shown);
    text::Text address, folder;
    QVERIFY(onWorker([&] {
        address = m_view->addressText();
        folder = m_view->folderText();
        m_view->linkListed({1, JobKind::SingleImage, 0, bytes(gb18030)});
        m_view->stylesheetListed(1, bytes(gb18030));
    }));
    flush();
    QCOMPARE(address, bytes(gb18030));
    QCOMPARE(folder, bytes(gb18030));
    QCOMPARE(m_window->imageList()->toPlainText(), shown);
    QCOMPARE(m_window->stylesheetList()->toPlainText(), shown + QStringLiteral("\n\n"));
}

void WindowJobViewTest::invalidBytesShowAsReplacement() {
    // A lead byte with nothing after it, as a cut-off link would end.
    QVERIFY(onWorker([&] { m_view->linkListed({1, JobKind::SingleImage, 0, "a\x81"}); }));
    flush();
    // The cut-off byte becomes exactly one U+FFFD after the "a"; nothing is dropped and no more
    // characters are added.
    QCOMPARE(m_window->imageList()->toPlainText(), QStringLiteral("a") + QChar(0xfffd));
}

// A failed link is red with its reason as tooltip, one already there grey with "已存在"; their
// text, and what a copy takes, stay the links as listed; the job's end gives its three figures.
void WindowJobViewTest::failedLinksAreMarked() {
    Outcome notFound = Outcome::failed(engine::Failure::HttpStatus);
    notFound.status = 404;
    QVERIFY(onWorker([&] {
        m_view->jobStarted(1, JobKind::Page);
        engine::JobCounts counts;
        listAndEnd("http://a/ok.jpg", Outcome::saved(1), counts);
        listAndEnd("http://a/gone.jpg", notFound, counts);
        listAndEnd("http://a/there.jpg", Outcome::alreadyThere(), counts);
        m_view->jobFinished(1, JobKind::Page, counts);
    }));
    flush();
    ListBox* list = m_window->imageList();
    QCOMPARE(list->toPlainText(),
             QStringLiteral("http://a/ok.jpg\nhttp://a/gone.jpg\nhttp://a/there.jpg\n"));
    // A cursor's character format is that of the character before it, so the cursor moves one step
    // right to read the first character of the block.
    const auto formatAt = [&](int block) {
        QTextCursor cursor(list->document()->findBlockByNumber(block));
        cursor.movePosition(QTextCursor::Right);
        return cursor.charFormat();
    };
    // Block 1 is gone.jpg; its tooltip is built from the 404 status set on the outcome above.
    QCOMPARE(formatAt(1).foreground().color(), ListBox::FailedRed);
    QCOMPARE(formatAt(1).toolTip(), QString::fromUtf8("服务器回答 HTTP 404"));
    QVERIFY(formatAt(0).toolTip().isEmpty());
    QCOMPARE(formatAt(2).foreground().color(), ListBox::AlreadyThereGrey);
    QCOMPARE(formatAt(2).toolTip(), QString::fromUtf8("已存在"));
    QVERIFY(formatAt(0).foreground().color() != ListBox::AlreadyThereGrey);
    // When the failures are links, the failed line ends with "（红色）", pointing to the red lines.
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：1个文件\n已存在：1个\n失败：1个（红色）"));
    QVERIFY(m_window->counterLabel()->failureLineShown());
}

// A page text that failed counts with the failed links; the first is named in the counter area
// and every one, with its address, in the label's tooltip. The next job starts clean.
void WindowJobViewTest::failedPageTextsAreCounted() {
    Outcome notFound = Outcome::failed(engine::Failure::HttpStatus);
    notFound.status = 404;
    QVERIFY(onWorker([&] {
        m_view->jobStarted(1, JobKind::Page);
        engine::JobCounts counts;
        listAndEnd("http://a/ok.jpg", Outcome::saved(1), counts);
        m_view->pageTextFailed(1, engine::PageText::Description, "http://a/desc.htm", notFound);
        m_view->pageTextFailed(1, engine::PageText::Stylesheet, "http://a/s.css",
                               Outcome::failed(engine::Failure::ConnectionRefused));
        // Set by hand to the two failed page texts, since listAndEnd only counts link outcomes;
        // the counter shows 2 failed even though no link failed.
        counts.failedTexts = 2;
        m_view->jobFinished(1, JobKind::Page, counts);
    }));
    flush();
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：1个文件\n已存在：0个\n失败：2个（详情页 404）"));
    QCOMPARE(
        m_window->counterLabel()->toolTip(),
        QString::fromUtf8("详情页 HTTP 404：http://a/desc.htm\n样式表 连接被拒绝：http://a/s.css"));

    // A second job with no failures must clear both the named failure in the label and the tooltip
    // left by job 1.
    QVERIFY(onWorker([&] {
        m_view->jobStarted(2, JobKind::Page);
        engine::JobCounts counts;
        listAndEnd("http://a/next.jpg", Outcome::saved(1), counts);
        m_view->jobFinished(2, JobKind::Page, counts);
    }));
    flush();
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：1个文件\n已存在：0个\n失败：0个"));
    QVERIFY(m_window->counterLabel()->toolTip().isEmpty());
}

// A worker reports thousands of links while the window's thread is not even turning its loop:
// nothing waits, and one batch shows them all.
void WindowJobViewTest::eventsNeverWaitForTheWindow() {
    constexpr int Links = 5000;
    // A bare thread joined with no event loop turning: if any call waited for the window's thread,
    // the join would never return.
    std::thread worker([&] {
        for (int i = 0; i < Links; ++i) {
            const ListedLink link{1, JobKind::Page, i, "http://a/" + std::to_string(i) + ".jpg"};
            m_view->linkListed(link);
            // The counts grow by one each time, so the last event carries 5000 saved and the label
            // shows that figure.
            m_view->linkEnded(link, Outcome::saved(1), {i + 1, 0, 0, 0});
        }
    });
    worker.join();
    flush();
    // Each of the 5000 lines ends with a line break, which leaves one more, empty, block at the
    // end.
    QCOMPARE(m_window->imageList()->document()->blockCount(), Links + 1);
    QCOMPARE(m_window->counterLabel()->text(), QString::fromUtf8("新下载：5000个文件"));
}

void WindowJobViewTest::windowGone() {
    m_window->addressBox()->setText(QStringLiteral("http://shop.example/item.htm"));
    m_window->harvestBox()->setChecked(true);
    // 30 is stored before the window goes, yet the read after the window is destroyed must still
    // give 0.
    QVERIFY(onWorker([&] { m_view->progressMoved(1, 30); }));
    m_window.reset();

    // Later events do nothing and reads give empty values.
    text::Text address = "unread", folder = "unread", format = "unread";
    bool harvest = true;
    std::int32_t position = -1;
    QVERIFY(onWorker([&] {
        m_view->jobStarted(2, JobKind::Page);
        m_view->progressMoved(2, 60);
        m_view->linkListed({2, JobKind::Page, 0, "x"});
        m_view->stylesheetListed(2, "x");
        m_view->jobFinished(2, JobKind::Page, {});
        address = m_view->addressText();
        folder = m_view->folderText();
        format = m_view->formatText();
        harvest = m_view->harvestChecked();
        position = m_view->progressPosition();
    }));
    // Waits two batch intervals so that a batch scheduled by these events would have had its turn;
    // the test then passes only if that batch touched nothing of the destroyed window.
    QTest::qWait(2 * WindowJobView::BatchInterval.count());
    QCOMPARE(address, text::Text());
    QCOMPARE(folder, text::Text());
    QCOMPARE(format, text::Text());
    // With the window gone, harvest reads false even though the box was checked before the window
    // was destroyed.
    QCOMPARE(harvest, false);
    QCOMPARE(position, 0);
}

} // namespace shibei::ui

QTEST_MAIN(shibei::ui::WindowJobViewTest)
#include "window_job_view_test.moc"
