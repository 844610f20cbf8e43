// The download button's click on the real window starts the real jobs against a loopback site:
// they save their files and leave the button, the bar and the counter label as the jobs end.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "event_wait.h"
#include "input/input_boxes.h"
#include "item_site.h"
#include "job_view/window_job_view.h"
#include "loopback_server.h"
#include "temp_dir.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/progress_bar.h"
#include "window/transparent_label.h"

namespace shibei::ui {

namespace {

QStringList lines(const QString& text) {
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QStringList toStringList(const std::vector<std::string>& items) {
    QStringList result;
    for (const auto& item : items) {
        result << QString::fromStdString(item);
    }
    return result;
}

} // namespace

class DownloadTest : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void singleImageJob();
    void pageJob();
    void failedLinksAreTriedAgain();
    void missingFolderIsOfferedFirst();
    void typedAddressStandsThroughTheFolderQuestion();

private:
    bool idle() const {
        return m_window->downloadButton()->isEnabled() &&
               m_window->downloadButton()->text() == QString::fromUtf8("立即下载");
    }

    std::unique_ptr<MainWindow> m_window;
};

void DownloadTest::init() {
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void DownloadTest::cleanup() {
    m_window.reset();
}

void DownloadTest::singleImageJob() {
    testing::LoopbackServer server;
    const std::string body("\x89PNG\r\n\x1a\n\0image", 14);
    server.serve("/img/a.png", body, "image/png");
    server.start();
    testing::TempDir folder;

    const QString address = QString::fromStdString(server.url("/img/a.png"));
    m_window->addressBox()->setText(address);
    m_window->folderBox()->setText(QString::fromStdString(folder.str()));
    QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);

    QVERIFY(testing::waitUntil(
        [&] { return m_window->progressBar()->storedPosition() == 100 && idle(); }));
    QCOMPARE(folder.contents(), (std::map<std::string, std::string>{{"a.png", body}}));
    QCOMPARE(m_window->progressBar()->value(), 100);
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：1个文件\n已存在：0个\n失败：0个"));
    QCOMPARE(m_window->imageList()->toPlainText(), address);
}

void DownloadTest::pageJob() {
    testing::LoopbackServer server;
    testing::ItemSite site(server);
    server.start();
    testing::TempDir folder;

    m_window->addressBox()->setText(QString::fromStdString(site.pageUrl()));
    m_window->folderBox()->setText(QString::fromStdString(folder.str()));
    QSignalSpy ended(m_window.get(), &MainWindow::jobEnded);
    QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);

    // The job's closing writes come after its last request; the window shows them in a batch
    // that may come after the button and the bar look idle already.
    QVERIFY(testing::waitUntil([&] {
        return server.targets().size() == site.requestTargets().size() && ended.count() == 1 &&
               idle() && m_window->progressBar()->storedPosition() == 0;
    }));
    QCOMPARE(server.targets(), site.requestTargets());
    QCOMPARE(folder.contents(), site.savedFiles());
    QCOMPARE(m_window->progressBar()->value(), 0);
    QCOMPARE(m_window->counterLabel()->text(),
             QString::fromUtf8("新下载：%1个文件\n已存在：%2个\n失败：0个")
                 .arg(site.savedFiles().size())
                 .arg(site.listedImages().size() - site.savedFiles().size()));
    QCOMPARE(lines(m_window->imageList()->toPlainText()), toStringList(site.listedImages()));
    QCOMPARE(lines(m_window->stylesheetList()->toPlainText()),
             toStringList(site.listedStylesheets()));
}

// A link that failed stays red until a press on the counter's failure line tries the last job's
// failed links once more; the links that were saved are not asked for again.
void DownloadTest::failedLinksAreTriedAgain() {
    testing::LoopbackServer server;
    const std::string body("\x89PNG\r\n\x1a\n\0image", 14);
    server.serve("/img/ok.png", body, "image/png");
    std::atomic<bool> back = false;
    server.server().Get("/img/late.png", [&](const httplib::Request&, httplib::Response& answer) {
        if (back) {
            answer.set_content(body, "image/png");
        } else {
            answer.status = 404;
        }
    });
    testing::serveWithBase(server, "/item.htm",
                           R"(<img src="{base}/img/ok.png"><img src="{base}/img/late.png">)");
    server.start();
    testing::TempDir folder;
    m_window->formatBox()->setCurrentText(QStringLiteral(".png"));
    m_window->addressBox()->setText(QString::fromStdString(server.url("/item.htm")));
    m_window->folderBox()->setText(QString::fromStdString(folder.str()));
    QSignalSpy ended(m_window.get(), &MainWindow::jobEnded);
    QVERIFY(!canRetryFailed(*m_window));
    QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.count() == 1 && idle(); }));
    CounterLabel& counter = *m_window->counterLabel();
    QCOMPARE(counter.text(), QString::fromUtf8("新下载：1个文件\n已存在：0个\n失败：1个（红色）"));
    QVERIFY(canRetryFailed(*m_window));

    back = true;
    server.clearRequests();
    QTest::mouseClick(&counter, Qt::LeftButton, {},
                      QPoint(counter.width() / 2, counter.failureLineTop() + 2));
    QVERIFY(testing::waitUntil([&] { return ended.count() == 2 && idle(); }));
    QCOMPARE(server.targets(), std::vector<std::string>{"/img/late.png"});
    QCOMPARE(folder.contents(),
             (std::map<std::string, std::string>{{"ok.png", body}, {"late.png", body}}));
    QCOMPARE(counter.text(), QString::fromUtf8("新下载：1个文件\n已存在：0个\n失败：0个"));
    QVERIFY(!canRetryFailed(*m_window));
    // The retried link is listed again below the job's own lines.
    QCOMPARE(lines(m_window->imageList()->toPlainText()).last(),
             QString::fromStdString(server.url("/img/late.png")));
}

// A save folder that does not exist is asked about before anything is fetched: no leaves it
// and fetches nothing; yes creates it (with its parents) and the job saves into it.
void DownloadTest::missingFolderIsOfferedFirst() {
    testing::LoopbackServer server;
    const std::string body("\x89PNG\r\n\x1a\n\0image", 14);
    server.serve("/img/a.png", body, "image/png");
    server.start();
    testing::TempDir base;
    const std::filesystem::path folder = base.path() / "新的" / "图片";
    m_window->addressBox()->setText(QString::fromStdString(server.url("/img/a.png")));
    m_window->folderBox()->setText(QString::fromStdString(folder.string()));

    const auto offer = [this]() -> QMessageBox* {
        QMessageBox* shown = nullptr;
        testing::waitUntil([&] {
            shown = m_window->findChild<QMessageBox*>(QStringLiteral("folderOffer"));
            return shown != nullptr && shown->isVisible();
        });
        return shown;
    };
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);
        QMessageBox* asked = offer();
        QVERIFY(asked != nullptr);
        QVERIFY(asked->text().contains(QString::fromStdString(folder.string())));
        QTest::mouseClick(asked->button(answer), Qt::LeftButton);
        if (answer == QMessageBox::No) {
            QTest::qWait(200);
            QVERIFY(server.targets().empty());
            QVERIFY(!std::filesystem::exists(folder));
        }
    }
    QVERIFY(testing::waitUntil(
        [&] { return m_window->progressBar()->storedPosition() == 100 && idle(); }));
    QVERIFY(std::filesystem::exists(folder / "a.png"));
}

// Enter in the address box with a folder that does not exist: the question takes the focus, yet
// the job runs the address as typed (here with its scheme in capitals, which the box's rule on
// losing the focus would have turned into "http://HTTP://...").
void DownloadTest::typedAddressStandsThroughTheFolderQuestion() {
    testing::LoopbackServer server;
    const std::string body("\x89PNG\r\n\x1a\n\0image", 14);
    server.serve("/img/b.png", body, "image/png");
    server.start();
    testing::TempDir base;
    const std::filesystem::path folder = base.path() / "还没有";
    const QString typed = QString::fromStdString(server.url("/img/b.png"))
                              .replace(QLatin1String("http://"), QLatin1String("HTTP://"));
    m_window->folderBox()->setText(QString::fromStdString(folder.string()));
    attachInputs(*m_window); // Enter starts the job, as in the program
    m_window->activateWindow();
    m_window->addressBox()->setFocus();
    m_window->addressBox()->setText(typed);
    QTest::keyClick(m_window->addressBox(), Qt::Key_Return);
    QMessageBox* asked = nullptr;
    QVERIFY(testing::waitUntil([&] {
        asked = m_window->findChild<QMessageBox*>(QStringLiteral("folderOffer"));
        return asked != nullptr && asked->isVisible();
    }));
    // As a window manager does: the question takes the keyboard, and the box its focus-out.
    QApplication::setActiveWindow(asked);
    QVERIFY(testing::waitUntil([&] { return !m_window->addressBox()->hasFocus(); }));
    QTest::mouseClick(asked->button(QMessageBox::Yes), Qt::LeftButton);
    QVERIFY(testing::waitUntil(
        [&] { return m_window->progressBar()->storedPosition() == 100 && idle(); }));
    QCOMPARE(server.targets(), std::vector<std::string>{"/img/b.png"});
    QCOMPARE(m_window->imageList()->toPlainText(), typed);
    QVERIFY(std::filesystem::exists(folder / "b.png"));
}

} // namespace shibei::ui

QTEST_MAIN(shibei::ui::DownloadTest)
#include "download_test.moc"
