// The window's JobView driven from real worker threads while the window's event loop runs: each
// operation on the real controls, the progress clamps, exact appends, GB18030 texts, calls on
// the window's own thread and calls that arrive after the window is gone.

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

#include "engine/captions.h"
#include "engine/job_view.h"
#include "event_wait.h"
#include "format_box.h"
#include "list_box.h"
#include "main_window.h"
#include "progress_bar.h"

namespace shibei::ui {

namespace {

text::Text bytes(const QByteArray& array) {
    return text::Text(array.constData(), array.size());
}

// Runs work on a new thread and keeps the event loop turning until it has returned.
bool onWorker(const std::function<void()>& work) {
    std::atomic<bool> done = false;
    std::thread worker([&] {
        work();
        done = true;
    });
    const bool finished = testing::waitUntil([&] { return done.load(); });
    worker.join();
    return finished;
}

} // namespace

class WindowJobViewTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void eachOperation();
    void progress_data();
    void progress();
    void appends_data();
    void appends();
    void appendShowsTheEnd();
    void gb18030_data();
    void gb18030();
    void invalidBytesShowAsReplacement();
    void callsOnTheWindowsThread();
    void windowGone();

private:
    std::unique_ptr<MainWindow> m_window;
    std::shared_ptr<engine::JobView> m_view;
};

void WindowJobViewTest::init() {
    m_window = std::make_unique<MainWindow>();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_view = m_window->jobView();
}

void WindowJobViewTest::cleanup() {
    m_view.reset();
    m_window.reset();
}

void WindowJobViewTest::eachOperation() {
    m_window->addressBox()->setText(QStringLiteral("http://shop.example/item.htm?id=7"));
    m_window->folderBox()->setText(QStringLiteral("/srv/pictures"));
    m_window->formatBox()->setCurrentIndex(2);
    m_window->harvestBox()->setChecked(false);

    const text::Text counter =
        text::Text(engine::CounterPrefix) + "3" + text::Text(engine::CounterSuffix);
    text::Text address, folder, format;
    bool harvest = true;
    std::int32_t before = -1, after = -1;
    QVERIFY(onWorker([&] {
        address = m_view->addressText();
        folder = m_view->folderText();
        format = m_view->formatText();
        harvest = m_view->harvestChecked();
        before = m_view->progressPosition();
        m_view->setProgressPosition(42);
        after = m_view->progressPosition();
        m_view->setButtonCaption(text::Text(engine::BusyCaption));
        m_view->setButtonDisabled(true);
        m_view->setCounterText(counter);
        m_view->appendImageList("http://shop.example/a.jpg\r\n");
        m_view->appendStylesheetList("http://shop.example/s.css\r\n\r\n");
    }));
    QCOMPARE(address, text::Text("http://shop.example/item.htm?id=7"));
    QCOMPARE(folder, text::Text("/srv/pictures"));
    QCOMPARE(format, text::Text(".png"));
    QCOMPARE(harvest, false);
    QCOMPARE(before, 0);
    QCOMPARE(after, 42);
    QCOMPARE(m_window->progressBar()->value(), 42);
    QCOMPARE(m_window->downloadButton()->text(), QString::fromUtf8("正在下载中……"));
    QVERIFY(!m_window->downloadButton()->isEnabled());
    QCOMPARE(m_window->counterLabel()->text(), QString::fromUtf8("新下载：3个文件"));
    QCOMPARE(m_window->imageList()->toPlainText(), QStringLiteral("http://shop.example/a.jpg\n"));
    QCOMPARE(m_window->stylesheetList()->toPlainText(),
             QStringLiteral("http://shop.example/s.css\n\n"));

    // The next reads see what changed in between; nothing is cached.
    m_window->harvestBox()->setChecked(true);
    m_window->formatBox()->setCurrentIndex(1);
    QVERIFY(onWorker([&] {
        harvest = m_view->harvestChecked();
        format = m_view->formatText();
        m_view->setButtonCaption(text::Text(engine::IdleCaption));
        m_view->setButtonDisabled(false);
        m_view->setCounterText({});
    }));
    QCOMPARE(harvest, true);
    QCOMPARE(format, text::Text(".gif"));
    QCOMPARE(m_window->downloadButton()->text(), QString::fromUtf8("立即下载"));
    QVERIFY(m_window->downloadButton()->isEnabled());
    QCOMPARE(m_window->counterLabel()->text(), QString());
}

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

void WindowJobViewTest::progress() {
    QFETCH(int, given);
    QFETCH(int, stored);
    QFETCH(int, shown);
    std::int32_t readBack = -1;
    QVERIFY(onWorker([&] {
        m_view->setProgressPosition(given);
        readBack = m_view->progressPosition();
    }));
    QCOMPARE(readBack, stored);
    QCOMPARE(m_window->progressBar()->value(), shown);
}

void WindowJobViewTest::appends_data() {
    QTest::addColumn<bool>("stylesheets");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArrayList>("parts");
    QTest::addColumn<QString>("shown");
    QTest::newRow("x then y") << false << QString() << QByteArrayList{"x", "y"}
                              << QStringLiteral("xy");
    QTest::newRow("x then y, stylesheet list")
        << true << QString() << QByteArrayList{"x", "y"} << QStringLiteral("xy");
    QTest::newRow("onto the user's text")
        << false << QStringLiteral("typed") << QByteArrayList{"x"} << QStringLiteral("typedx");
    QTest::newRow("CRLF is one break")
        << false << QString() << QByteArrayList{"a.jpg\r\n", "b.jpg\r\n"}
        << QStringLiteral("a.jpg\nb.jpg\n");
    QTest::newRow("stylesheet and empty line")
        << true << QString() << QByteArrayList{"s.css\r\n\r\n", "t.css\r\n\r\n"}
        << QStringLiteral("s.css\n\nt.css\n\n");
    QTest::newRow("single images run together")
        << false << QString() << QByteArrayList{"http://a/1.jpg", "http://a/2.jpg"}
        << QStringLiteral("http://a/1.jpghttp://a/2.jpg");
    QTest::newRow("empty text adds nothing")
        << false << QStringLiteral("z") << QByteArrayList{"", ""} << QStringLiteral("z");
}

void WindowJobViewTest::appends() {
    QFETCH(bool, stylesheets);
    QFETCH(QString, typed);
    QFETCH(QByteArrayList, parts);
    QFETCH(QString, shown);
    ListBox* list = stylesheets ? m_window->stylesheetList() : m_window->imageList();
    list->setPlainText(typed);
    QVERIFY(onWorker([&] {
        for (const QByteArray& part : parts) {
            stylesheets ? m_view->appendStylesheetList(bytes(part))
                        : m_view->appendImageList(bytes(part));
        }
    }));
    QCOMPARE(list->toPlainText(), shown);
}

void WindowJobViewTest::appendShowsTheEnd() {
    ListBox* list = m_window->imageList();
    list->setPlainText(QStringLiteral("first line\n"));
    list->moveCursor(QTextCursor::Start);
    QVERIFY(onWorker([&] {
        for (int i = 0; i < 200; ++i) {
            m_view->appendImageList("http://shop.example/img/" + std::to_string(i) + ".jpg\r\n");
        }
    }));
    QCOMPARE(list->textCursor().position(), list->document()->characterCount() - 1);
    QVERIFY(list->verticalScrollBar()->value() > 0);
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
    QTest::newRow("mixed") << QString::fromUtf8("新下载：12个文件")
                           << QByteArray("\xd0\xc2\xcf\xc2\xd4\xd8\xa3\xba"
                                         "12\xb8\xf6\xce\xc4\xbc\xfe");
}

void WindowJobViewTest::gb18030() {
    QFETCH(QString, shown);
    QFETCH(QByteArray, gb18030);
    m_window->addressBox()->setText(shown);
    m_window->folderBox()->setText(shown);
    text::Text address, folder;
    QVERIFY(onWorker([&] {
        address = m_view->addressText();
        folder = m_view->folderText();
        m_view->setCounterText(bytes(gb18030));
        m_view->setButtonCaption(bytes(gb18030));
        m_view->appendImageList(bytes(gb18030));
    }));
    QCOMPARE(address, bytes(gb18030));
    QCOMPARE(folder, bytes(gb18030));
    QCOMPARE(m_window->counterLabel()->text(), shown);
    QCOMPARE(m_window->downloadButton()->text(), shown);
    QCOMPARE(m_window->imageList()->toPlainText(), shown);
}

void WindowJobViewTest::invalidBytesShowAsReplacement() {
    // A lead byte with nothing after it, as a cut-off link would end.
    QVERIFY(onWorker([&] { m_view->appendImageList("a\x81"); }));
    QCOMPARE(m_window->imageList()->toPlainText(), QStringLiteral("a") + QChar(0xfffd));
}

void WindowJobViewTest::callsOnTheWindowsThread() {
    // The download click reads the address on the window's thread: a direct call, no waiting.
    m_window->addressBox()->setText(QStringLiteral("http://shop.example/x.jpg"));
    QCOMPARE(m_view->addressText(), text::Text("http://shop.example/x.jpg"));
    m_view->setProgressPosition(7);
    QCOMPARE(m_window->progressBar()->value(), 7);
    m_view->appendStylesheetList("s");
    QCOMPARE(m_window->stylesheetList()->toPlainText(), QStringLiteral("s"));
}

void WindowJobViewTest::windowGone() {
    m_window->addressBox()->setText(QStringLiteral("http://shop.example/item.htm"));
    m_window->harvestBox()->setChecked(true);
    m_view->setProgressPosition(30);

    // A worker whose read is queued, or about to be, when the window goes.
    std::atomic<bool> done = false;
    text::Text queuedRead = "unread";
    std::thread worker([&] {
        queuedRead = m_view->addressText();
        done = true;
    });
    QTest::qSleep(50);
    m_window.reset();
    QVERIFY(testing::waitUntil([&] { return done.load(); }));
    worker.join();
    QCOMPARE(queuedRead, text::Text());

    // Later calls do nothing and read empty values.
    text::Text address = "unread", folder = "unread", format = "unread";
    bool harvest = true;
    std::int32_t position = -1;
    QVERIFY(onWorker([&] {
        m_view->setProgressPosition(60);
        m_view->setButtonCaption("x");
        m_view->setButtonDisabled(true);
        m_view->setCounterText("x");
        m_view->appendImageList("x");
        m_view->appendStylesheetList("x");
        address = m_view->addressText();
        folder = m_view->folderText();
        format = m_view->formatText();
        harvest = m_view->harvestChecked();
        position = m_view->progressPosition();
    }));
    QCOMPARE(address, text::Text());
    QCOMPARE(folder, text::Text());
    QCOMPARE(format, text::Text());
    QCOMPARE(harvest, false);
    QCOMPARE(position, 0);
}

} // namespace shibei::ui

QTEST_MAIN(shibei::ui::WindowJobViewTest)
#include "window_job_view_test.moc"
