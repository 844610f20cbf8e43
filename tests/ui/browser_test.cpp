// The browser window on today's sample pages, served by the sample site on two ports of
// 127.0.0.1: the item page answers with its login page until the login sets the session cookie,
// "下载本页图片" collects the shown page into the picker, grouped by role with other items'
// pictures and the furniture unticked, and the chosen images are saved into the main window's
// folder and listed in its image list. A page job that lists no image offers the browser for its
// page; Ctrl+B opens it.

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <QWindow>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>

#include "browser/batch_dialog.h"
#include "browser/browser_window.h"
#include "browser/image_picker.h"
#include "event_wait.h"
#include "job_view/window_job_view.h"
#include "loopback_server.h"
#include "page_collector.h"
#include "popup_answer.h"
#include "profile_folder.h"
#include "temp_dir.h"
#include "text_codec.h"
#include "window/format_box.h"
#include "window/line_boxes.h"
#include "window/list_box.h"
#include "window/main_window.h"
#include "window/settings_file.h"
#include "window/transparent_label.h"

namespace shibei::ui {

namespace {

// Each picture's name, " -" after an unticked one. Until the engine's variant rule takes query
// variants, the gallery's query thumbnails stand as furniture of their own: passed over.
QStringList checkedNames(const QTreeWidgetItem& group) {
    QStringList names;
    for (int i = 0; i < group.childCount(); ++i) {
        const QTreeWidgetItem* item = group.child(i);
        names << item->text(0) + (item->checkState(0) == Qt::Checked ? "" : " -");
    }
    return names;
}

// A picture of that size as the shop's server would send it.
std::string pngOf(int width, int height, const QColor& colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes.toStdString();
}

// One served picture of the test item: its path on the server, the size of its bytes, and the
// link as the collection would have found it.
struct ServedPicture {
    const char* path;
    QSize served; // empty: not a picture
    engine::RenderedLink link;
    const char* folder; // the item's folder that it goes to when ticked
};

engine::RenderedLink at(engine::ImageGroup group, int width, int height, int naturalWidth = 0,
                        int naturalHeight = 0, bool furniture = false,
                        std::vector<const char*> colours = {}) {
    engine::RenderedLink link;
    link.group = group;
    link.width = width;
    link.height = height;
    link.naturalWidth = naturalWidth;
    link.naturalHeight = naturalHeight;
    link.furniture = furniture;
    for (const char* name : colours) {
        link.colours.push_back(toText(QString::fromUtf8(name)));
    }
    return link;
}

// An item with a picture of every kind, in page order: the gallery, two colour choices (one of
// them shown by two choices, one unnamed), the description with a spacer, the video and its
// poster, the shop's logo, a size chart, and two pictures of other items.
std::vector<ServedPicture> servedItem() {
    using G = engine::ImageGroup;
    return {
        {"/img/m1.png", {800, 800}, at(G::Main, 400, 400, 800, 800), "主图"},
        // Shown as a gallery thumbnail only: its size is known once its own thumbnail came.
        {"/img/m2.png", {800, 800}, at(G::Main, 60, 60), "主图"},
        {"/img/red.png", {400, 400}, at(G::Colour, 40, 40, 400, 400, false, {"红色"}), "颜色"},
        {"/img/blue.png", {60, 60}, at(G::Colour, 40, 40, 0, 0, false, {"深蓝", ""}), "颜色"},
        {"/img/d1.png", {790, 1200}, at(G::Description, 790, 1200, 790, 1200), "详情"},
        {"/img/spacer.png", {1, 1}, at(G::Description, 1, 1, 1, 1, true), "其他"},
        {"/img/d2.png", {790, 300}, at(G::Description, 790, 300, 790, 300), "详情"},
        {"/img/v.mp4", {}, at(G::Video, 0, 0), "视频"},
        {"/img/poster.png", {600, 600}, at(G::Poster, 600, 600, 600, 600), "视频"},
        {"/img/logo.png", {120, 40}, at(G::Other, 120, 40, 0, 0, true), "其他"},
        {"/img/chart.png", {500, 350}, at(G::Other, 500, 350, 500, 350), "其他"},
        {"/img/other1.png", {300, 300}, at(G::OtherItems, 300, 300, 300, 300), "其他商品"},
        {"/img/other2.png", {300, 300}, at(G::OtherItems, 300, 300, 300, 300), "其他商品"},
    };
}

// The start of an MP4 file: its type box, then room.
std::string mp4Bytes() {
    std::string bytes("\0\0\0\x18"
                      "ftypmp42\0\0\0\0mp42isom",
                      24);
    return bytes + std::string(2048, '\0');
}

// Serves the item's pictures and its video on server, and starts it. bodies: what each link
// sends, in the item's order.
engine::RenderedItem serveItem(testing::LoopbackServer& server,
                               std::vector<std::string>* bodies = nullptr) {
    int hue = 0;
    const std::vector<ServedPicture> served = servedItem();
    for (const ServedPicture& picture : served) {
        const std::string body = picture.served.isEmpty()
                                     ? mp4Bytes()
                                     : pngOf(picture.served.width(), picture.served.height(),
                                             QColor::fromHsv(hue, 200, 220));
        server.serve(picture.path, body, picture.served.isEmpty() ? "video/mp4" : "image/png");
        if (bodies != nullptr) {
            bodies->push_back(body);
        }
        hue = (hue + 29) % 360;
    }
    server.start();
    engine::RenderedItem item;
    item.id = "123456";
    item.title = toText(QString::fromUtf8("小熊毛衣"));
    for (const ServedPicture& picture : served) {
        item.links.push_back(picture.link);
        item.links.back().address = server.url(picture.path);
    }
    item.address = server.url("/item.htm?id=123456");
    return item;
}

// Where a row's tick box stands in the tree's viewport, as the tree's style lays the row out.
QPoint tickBoxOf(QTreeWidget& tree, QTreeWidgetItem* row) {
    tree.scrollToItem(row);
    QStyleOptionViewItem option;
    option.initFrom(tree.viewport());
    option.rect = tree.visualItemRect(row);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    return tree.style()
        ->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, &tree)
        .center();
}

void clickTick(QTreeWidget& tree, QTreeWidgetItem* row) {
    QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tickBoxOf(tree, row));
}

// Until every link that is a picture shows its thumbnail.
bool thumbnailsArrived(const ImagePicker& picker) {
    const std::vector<ServedPicture> served = servedItem();
    return testing::waitUntil([&] {
        for (std::size_t i = 0; i < served.size(); ++i) {
            if (!served[i].served.isEmpty() && picker.linkItem(i)->icon(0).isNull()) {
                return false;
            }
        }
        return true;
    });
}

// The ticks of the item's links as a string, "1" ticked and "0" not.
QString ticks(const ImagePicker& picker) {
    QString marks;
    for (const bool chosen : picker.chosenFlags()) {
        marks += chosen ? QLatin1Char('1') : QLatin1Char('0');
    }
    return marks;
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    // First: it needs a process that has not taken the browser's profile yet.
    void browserWaitsForTheProfileAnotherProgramHolds();
    void logsInCollectsAndSaves();
    void pageJobWithoutImagesOffersTheBrowser();
    void noImageQuestionNamesTheCause_data();
    void noImageQuestionNamesTheCause();
    void pickerListsTheItemAsItsFolders();
    void groupTickBoxTicksItsGroup();
    void minSizeUnticksAndTicksAgain();
    void savesTheChosenIntoTheirFolders();
    void failedPicturesOfASaveAreRetriedWhereTheyBelong();
    void batchSavesEachItemWithTheLogin();
    void batchTakesAShopAndStopsKeepingWhatWasSaved();
    void batchWaitsForTheSellerToAnswerTheSite();
    void batchShowsItsRunOffscreenAndStopsMidway();
    void quitDuringABatchAsksFirst();
    void commandLineLeavesTheOpenProfileAlone();

private:
    bool pageShows(const QString& path) const;
    // A 10-item run of the shop's items into folder, started.
    BatchDialog& startTenItems(const testing::TempDir& folder);
    void logIn(BrowserWindow& browser);

    QTemporaryDir m_dataHome;
    QProcess m_site;
    QString m_origin;
    QString m_second;
    std::unique_ptr<MainWindow> m_window;
    testing::TempDir m_folder;
};

void BrowserTest::initTestCase() {
    // The browser's profile lives in the user's data folder: here a fresh one, so that no login
    // of an earlier run is found; or the one a script names, which then uses the login.
    QVERIFY(m_dataHome.isValid());
    const QString kept = qEnvironmentVariable("SHIBEI_TEST_DATA_HOME");
    qputenv("XDG_DATA_HOME", (kept.isEmpty() ? m_dataHome.path() : kept).toUtf8());
    m_site.start(QStringLiteral(SHIBEI_SAMPLE_SITE_PATH),
                 {QStringLiteral("--second-origin"), QStringLiteral("--cookie-wall"),
                  QStringLiteral("/item.html"), QStringLiteral(SHIBEI_TODAY_SAMPLE)});
    QVERIFY(m_site.waitForStarted());
    QVERIFY(testing::waitUntil([this] { return m_site.canReadLine(); }, 10000));
    m_origin = QString::fromUtf8(m_site.readLine()).trimmed();
    QVERIFY(testing::waitUntil([this] { return m_site.canReadLine(); }, 10000));
    m_second = QString::fromUtf8(m_site.readLine()).trimmed();
}

void BrowserTest::init() {
    m_window = std::make_unique<MainWindow>();
    attachJobView(*m_window);
    attachBrowser(*m_window);
    m_window->folderBox()->setText(QString::fromStdString(m_folder.str()));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void BrowserTest::cleanup() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget != m_window.get()) {
            widget->close();
        }
    }
    m_window.reset();
}

void BrowserTest::cleanupTestCase() {
    m_site.kill();
    m_site.waitForFinished();
}

// While another program (the command line's --profile) holds the browser's profile, neither the
// browser window nor 批量下载 opens on it: a notice says why. Once it is let go, both open.
void BrowserTest::browserWaitsForTheProfileAnotherProgramHolds() {
    const auto notice = [&] {
        return m_window->findChild<QMessageBox*>(QStringLiteral("profileBusy"));
    };
    {
        const render::ProfileLock other(render::windowProfileFolder());
        QVERIFY(other.held());
        QCOMPARE(openBrowserWindow(*m_window), nullptr);
        QVERIFY(notice() != nullptr && notice()->isVisible());
        QVERIFY(notice()->text().contains(QStringLiteral("shibei-cli --profile")));
        // Deleted here: its own deletion on closing waits for an event loop of the test's level.
        delete notice();
        QCOMPARE(openBatchDialog(*m_window), nullptr);
        QVERIFY(notice() != nullptr && notice()->isVisible());
        delete notice();
    }
    BatchDialog* dialog = openBatchDialog(*m_window);
    QVERIFY(dialog != nullptr && dialog->isVisible());
    BrowserWindow* browser = openBrowserWindow(*m_window);
    QVERIFY(browser != nullptr && browser->isVisible());
    // Now this program's: another program is refused it.
    QVERIFY(!render::ProfileLock(render::windowProfileFolder()).held());
}

void BrowserTest::logsInCollectsAndSaves() {
    const QString item = m_origin + QStringLiteral("/item.html?id=600100200300");
    BrowserWindow& browser = *openBrowserWindow(*m_window, QUrl(item));
    QVERIFY(testing::waitUntil([&] {
        return browser.view()->url().path() == QStringLiteral("/login.html") &&
               !browser.view()->page()->isLoading();
    }));
    QCOMPARE(
        QUrlQuery(browser.view()->url()).queryItemValue(QStringLiteral("next"), QUrl::FullyDecoded),
        QStringLiteral("/item.html?id=600100200300"));

    // Collected on the login page: nothing but the shop's logo, which is furniture.
    QSignalSpy collected(&browser, &BrowserWindow::collected);
    QTest::mouseClick(browser.collectButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return collected.size() == 1; }));
    QCOMPARE(collected.takeFirst().at(0).toInt(), 1);
    QVERIFY(browser.picker() != nullptr);
    QCOMPARE(browser.picker()->chosen(), std::vector<text::Text>{});
    browser.picker()->reject();

    browser.view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('J_Submit').click()"));
    QVERIFY(testing::waitUntil([&] {
        return browser.view()->url() == QUrl(item) && !browser.view()->page()->isLoading();
    }));
    QCOMPARE(browser.addressBar()->text(), item);

    QTest::mouseClick(browser.collectButton(), Qt::LeftButton);
    QVERIFY(!browser.collectButton()->isEnabled());
    QVERIFY(testing::waitUntil([&] { return collected.size() == 1; }));
    ImagePicker* picker = browser.picker();
    QVERIFY(picker != nullptr);
    // The item's folder is named by the page's id and title, as the command line names it.
    QVERIFY(picker->folderLabel()->text().startsWith(QString::fromUtf8("保存到：") +
                                                     QString::fromStdString(m_folder.str()) +
                                                     QStringLiteral("/600100200300 ")));
    QCOMPARE(checkedNames(*picker->groupItem(engine::ImageGroup::Main)),
             QStringList({"main_1.jpg", "main_2.jpg", "main_3.jpg", "main_4.jpg"}));
    // The description: detail photos, what its request brought, and the frame of another origin.
    QCOMPARE(checkedNames(*picker->groupItem(engine::ImageGroup::Description)),
             QStringList({"detail_1.jpg", "detail_2.jpg", "desc_4.jpg", "desc_5.jpg", "desc_1.jpg",
                          "desc_2.jpg", "desc_3.jpg"}));
    // Other items' pictures are offered unticked in their own group.
    QCOMPARE(checkedNames(*picker->groupItem(engine::ImageGroup::OtherItems)),
             QStringList({"match_1.jpg -", "rec_1.jpg -", "rec_2.jpg -", "rec_3.jpg -",
                          "shop_1.jpg -", "shop_2.jpg -", "shop_3.jpg -", "shop_4.jpg -"}));
    // Page furniture, its spacer there included, is offered unticked under 其他.
    const QTreeWidgetItem* other = picker->groupItem(engine::ImageGroup::Other);
    for (std::size_t i = 0; i < picker->item().links.size(); ++i) {
        if (picker->item().links[i].furniture) {
            QCOMPARE(picker->linkItem(i)->parent(), other);
            QCOMPARE(picker->linkItem(i)->checkState(0), Qt::Unchecked);
        }
    }
    picker->accept();

    // The item's folder, with its pictures by role.
    const auto savedAs = [this](const char* role, const QStringList& originals) {
        const auto items = m_folder.contents();
        if (items.size() != 1 || items.begin()->second != "<dir>") {
            return false;
        }
        const std::filesystem::path folder =
            m_folder.path() / items.begin()->first / std::filesystem::path(role);
        int n = 0;
        for (const QString& original : originals) {
            QFile source(QStringLiteral(SHIBEI_TODAY_SAMPLE "/img/") + original);
            QFile saved(QString::fromStdString(
                (folder / QStringLiteral("%1.jpg").arg(++n, 2, 10, QLatin1Char('0')).toStdString())
                    .string()));
            if (!source.open(QIODevice::ReadOnly) || !saved.open(QIODevice::ReadOnly) ||
                source.readAll() != saved.readAll()) {
                return false;
            }
        }
        return std::filesystem::exists(folder.parent_path() / "item.json");
    };
    QVERIFY(testing::waitUntil([&] {
        return savedAs("主图", {"main_1.jpg", "main_2.jpg", "main_3.jpg", "main_4.jpg"}) &&
               savedAs("详情", {"detail_1.jpg", "detail_2.jpg", "desc_4.jpg", "desc_5.jpg",
                                "desc_1.jpg", "desc_2.jpg", "desc_3.jpg"});
    }));
    // Its record names the page it came from.
    const std::string itemFolder = m_folder.contents().begin()->first;
    QVERIFY2(itemFolder.starts_with("600100200300 "), itemFolder.c_str());
    // The browser window says where the files went, the folder a link that opens it.
    QVERIFY(testing::waitUntil(
        [&] { return browser.savedLine()->text().startsWith(QString::fromUtf8("已保存到：")); }));
    QVERIFY(browser.savedLine()->isVisible());
    const QString folderShown = QString::fromStdString((m_folder.path() / itemFolder).string());
    QVERIFY2(browser.savedLine()->text().contains(
                 QUrl::fromLocalFile(folderShown).toString(QUrl::FullyEncoded)),
             qPrintable(browser.savedLine()->text()));
    std::ifstream recordFile(m_folder.path() / std::filesystem::path(itemFolder) / "item.json");
    const std::string record(std::istreambuf_iterator<char>(recordFile), {});
    for (const std::string& field :
         {"\"address\": \"" + item.toStdString() + "\"", std::string("\"id\": \"600100200300\"")}) {
        QVERIFY2(record.find(field) != std::string::npos, (field + " in " + record).c_str());
    }
    QVERIFY(testing::waitUntil([&] {
        return m_window->imageList()->toPlainText().contains(m_second +
                                                             QStringLiteral("/img/desc_1.jpg"));
    }));
}

void BrowserTest::pageJobWithoutImagesOffersTheBrowser() {
    testing::LoopbackServer server;
    server.serve("/empty.html", "<html><body>nothing here</body></html>", "text/html");
    server.start();
    QSignalSpy nothing(m_window.get(), &MainWindow::pageJobFoundNoImage);
    const QString page = QString::fromStdString(server.url("/empty.html"));
    m_window->addressBox()->setText(page);
    QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return nothing.size() == 1; }));
    QMessageBox* offer = nullptr;
    QVERIFY(testing::waitUntil([&] {
        offer = m_window->findChild<QMessageBox*>(QStringLiteral("browserOffer"));
        return offer != nullptr && offer->isVisible();
    }));
    QTest::mouseClick(offer->button(QMessageBox::Yes), Qt::LeftButton);
    BrowserWindow* browser = nullptr;
    QVERIFY(testing::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            browser = browser ? browser : qobject_cast<BrowserWindow*>(widget);
        }
        return browser != nullptr && browser->isVisible() && browser->view()->url() == QUrl(page);
    }));
    browser->close();
    QVERIFY(testing::waitUntil([&] {
        return !QApplication::topLevelWidgets().contains(browser) || !browser->isVisible();
    }));

    // The shortcut opens it again, on the address that the address box holds.
    const QString again = page + QStringLiteral("?again=1");
    m_window->addressBox()->setText(again);
    QApplication::setActiveWindow(m_window.get());
    QTest::keyClick(m_window.get(), Qt::Key_B, Qt::ControlModifier);
    QVERIFY(testing::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* shown = qobject_cast<BrowserWindow*>(widget);
            if (shown != nullptr && shown->isVisible() && shown->view()->url() == QUrl(again)) {
                return true;
            }
        }
        return false;
    }));
}

void BrowserTest::noImageQuestionNamesTheCause_data() {
    QTest::addColumn<QByteArray>("page");
    // Typed into the address box; empty: the served page. "PORT" stands for the server's port.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("says");
    const QString page;
    // .gif is chosen: three .jpg/.png links are left out by it, the page link is no image.
    QTest::newRow("format") << QByteArray(R"(<img src="http://127.0.0.1:9/a.jpg">)"
                                          R"(<img src="http://127.0.0.1:9/b.png">)"
                                          R"(<a href="http://127.0.0.1:9/shop.htm">)"
                                          R"(<img src="http://127.0.0.1:9/c.jpg">)")
                            << page << QStringLiteral("formatNotice")
                            << QString::fromUtf8("这一页有 3 个图片链接，都不是所选的格式 .gif");
    QTest::newRow("login") << QByteArray(R"(<form><input type="password" name="p"></form>)") << page
                           << QStringLiteral("browserOffer") << QString::fromUtf8("这一页是登录页");
    QTest::newRow("none") << QByteArray("<p>nothing</p>") << page << QStringLiteral("browserOffer")
                          << QString::fromUtf8("这一页没有任何图片链接");
    // Causes before the page: a word, a host that does not answer, a status. No browser offer.
    QTest::newRow("a word") << QByteArray() << QString::fromUtf8("连衣裙")
                            << QStringLiteral("causeNotice")
                            << QString::fromUtf8("“连衣裙”不是网址");
    QTest::newRow("no answer") << QByteArray() << QStringLiteral("http://127.0.0.1:9/p.html")
                               << QStringLiteral("causeNotice")
                               << QString::fromUtf8("网站没有应答：127.0.0.1（连接被拒绝）");
    QTest::newRow("404") << QByteArray() << QStringLiteral("http://127.0.0.1:PORT/gone.html")
                         << QStringLiteral("causeNotice")
                         << QString::fromUtf8("商品页打不开：服务器回答 HTTP 404");
}

// The question after a job that listed nothing says its cause first; a format that left every
// image link out, a word that is no address, a host that did not answer and a status are told
// as such, without the browser's offer.
void BrowserTest::noImageQuestionNamesTheCause() {
    QFETCH(QByteArray, page);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(QString, says);
    testing::LoopbackServer server;
    server.serve("/p.html", page.toStdString(), "text/html");
    server.start();
    m_window->formatBox()->setCurrentIndex(m_window->formatBox()->findText(QStringLiteral(".gif")));
    const QString port = QString::number(server.port());
    m_window->addressBox()->setText(typed.isEmpty() ? QString::fromStdString(server.url("/p.html"))
                                                    : QString(typed).replace("PORT", port));
    QTest::mouseClick(m_window->downloadButton(), Qt::LeftButton);
    QMessageBox* box = nullptr;
    QVERIFY(testing::waitUntil([&] {
        box = m_window->findChild<QMessageBox*>(shown);
        return box != nullptr && box->isVisible();
    }));
    QVERIFY2(box->text().startsWith(says), qPrintable(box->text()));
    for (const QString& other : {QStringLiteral("formatNotice"), QStringLiteral("browserOffer"),
                                 QStringLiteral("causeNotice")}) {
        if (other != shown) {
            QCOMPARE(m_window->findChild<QMessageBox*>(other), nullptr);
        }
    }
    box->close();
    m_window->formatBox()->setCurrentIndex(0);
}

void BrowserTest::pickerListsTheItemAsItsFolders() {
    testing::LoopbackServer server;
    const engine::RenderedItem item = serveItem(server);
    ImagePicker picker(item, "/tmp/shibei-base", {});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));

    QCOMPARE(picker.focusWidget(), picker.tree());
    QCOMPARE(picker.folderLabel()->text(),
             QString::fromUtf8("保存到：/tmp/shibei-base/123456 小熊毛衣"));
    QTreeWidget& tree = *picker.tree();
    struct Group {
        const char* caption;
        const char* count;
        Qt::CheckState tick;
        QStringList rows;
    };
    const std::vector<Group> groups = {
        {"主图", "2/2", Qt::Checked, {"m1.png", "m2.png"}},
        {"颜色", "2/2", Qt::Checked, {"红色", "深蓝、（未命名）"}},
        {"详情", "2/2", Qt::Checked, {"d1.png", "d2.png"}},
        {"视频", "2/2", Qt::Checked, {"v.mp4", "poster.png（封面）"}},
        {"其他",
         "1/3",
         Qt::PartiallyChecked,
         {"spacer.png（页面装饰） -", "logo.png（页面装饰） -", "chart.png"}},
        {"其他商品", "0/2", Qt::Unchecked, {"other1.png -", "other2.png -"}},
    };
    QCOMPARE(tree.topLevelItemCount(), static_cast<int>(groups.size()));
    for (int i = 0; i < tree.topLevelItemCount(); ++i) {
        const QTreeWidgetItem& header = *tree.topLevelItem(i);
        const Group& expected = groups[static_cast<std::size_t>(i)];
        QVERIFY(!header.isHidden());
        QCOMPARE(header.text(0), QString::fromUtf8(expected.caption));
        QCOMPARE(header.text(1), QString::fromUtf8(expected.count));
        QCOMPARE(header.checkState(0), expected.tick);
        QCOMPARE(checkedNames(header), expected.rows);
    }
    QCOMPARE(picker.groupItem(engine::ImageGroup::Poster), tree.topLevelItem(3));

    // Thumbnails keep their aspect at 120 px high, wide ones at most 200 px wide, and small
    // pictures their own size; the video is never fetched for one.
    QVERIFY(thumbnailsArrived(picker));
    const auto thumbnail = [&](std::size_t link) {
        return picker.linkItem(link)->icon(0).availableSizes().value(0);
    };
    QCOMPARE(thumbnail(0), QSize(120, 120));
    QCOMPARE(thumbnail(3), QSize(60, 60));
    QCOMPARE(thumbnail(4), QSize(79, 120));
    QCOMPARE(thumbnail(6), QSize(200, 75));
    QCOMPARE(thumbnail(10), QSize(171, 120));
    QVERIFY(tree.visualItemRect(picker.linkItem(4)).height() >= ImagePicker::ThumbnailHeight);
    for (const std::string& target : server.targets()) {
        QVERIFY2(target != "/img/v.mp4", target.c_str());
    }
    // The sizes: the picture's own as the page gave it, else as its thumbnail told.
    QCOMPARE(picker.linkItem(0)->text(1), QStringLiteral("800 × 800"));
    QCOMPARE(picker.linkItem(1)->text(1), QStringLiteral("800 × 800"));
    QCOMPARE(picker.linkItem(3)->text(1), QStringLiteral("60 × 60"));
    QCOMPARE(picker.item().links[1].naturalWidth, 800);
    QCOMPARE(picker.linkItem(7)->text(1), QString());
    QCOMPARE(ticks(picker), QStringLiteral("1111101110100"));
    QVERIFY(!picker.longImage());
    QCOMPARE(picker.minSize(), 0);
}

void BrowserTest::groupTickBoxTicksItsGroup() {
    testing::LoopbackServer server;
    const engine::RenderedItem item = serveItem(server);
    ImagePicker picker(item, "/tmp", {});
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QTreeWidget& tree = *picker.tree();
    QTreeWidgetItem* others = picker.groupItem(engine::ImageGroup::OtherItems);
    QTreeWidgetItem* main = picker.groupItem(engine::ImageGroup::Main);

    clickTick(tree, others);
    QCOMPARE(others->checkState(0), Qt::Checked);
    QCOMPARE(others->text(1), QStringLiteral("2/2"));
    QCOMPARE(ticks(picker), QStringLiteral("1111101110111"));

    clickTick(tree, picker.linkItem(12));
    QCOMPARE(others->checkState(0), Qt::PartiallyChecked);
    QCOMPARE(others->text(1), QStringLiteral("1/2"));

    // A partly ticked group ticks all; a ticked one unticks all.
    clickTick(tree, picker.groupItem(engine::ImageGroup::Other));
    QCOMPARE(ticks(picker), QStringLiteral("1111111111110"));
    clickTick(tree, main);
    QCOMPARE(main->checkState(0), Qt::Unchecked);
    QCOMPARE(main->text(1), QStringLiteral("0/2"));
    QCOMPARE(ticks(picker), QStringLiteral("0011111111110"));

    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("tickAll")), Qt::LeftButton);
    QCOMPARE(main->checkState(0), Qt::Checked);
    QCOMPARE(ticks(picker), QStringLiteral("1111111111111"));
    QTest::mouseClick(picker.findChild<QPushButton*>(QStringLiteral("tickNone")), Qt::LeftButton);
    QCOMPARE(others->checkState(0), Qt::Unchecked);
    QCOMPARE(ticks(picker), QStringLiteral("0000000000000"));
}

void BrowserTest::minSizeUnticksAndTicksAgain() {
    testing::LoopbackServer server;
    const engine::RenderedItem item = serveItem(server);
    ImagePicker picker(item, "/tmp", {});
    // Before any thumbnail came: the gallery picture shown at 60 px goes with the swatches,
    // and comes back once its thumbnail tells its own size.
    picker.minSizeBox()->setValue(100);
    QCOMPARE(ticks(picker), QStringLiteral("1010101110100"));
    picker.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picker));
    QVERIFY(thumbnailsArrived(picker));
    QCOMPARE(ticks(picker), QStringLiteral("1110101110100"));
    picker.minSizeBox()->setValue(0);
    QTreeWidget& tree = *picker.tree();

    // Each step: the user's own clicks on rows, then the size typed, then the ticks of the links
    // in page order (see servedItem: the sizes are the pictures' own where known, else as shown;
    // the video has none and keeps its tick).
    struct Step {
        std::vector<std::size_t> clicks;
        const char* typed;
        const char* ticks;
    };
    const Step steps[] = {
        {{}, "320", "1110100110100"},     // the blue swatch (40) and the wide description (300)
        {{}, "100", "1110101110100"},     // the wide description is back
        {{1, 9}, "100", "1010101111100"}, // the user's own: one main picture off, the logo on
        {{}, "500", "1000100110000"}, // the logo (120 x 40) goes too, the main picture stays off
        {{}, "0", "1011101111100"},   // all that the size took are back, the user's choice kept
    };
    for (const Step& step : steps) {
        for (const std::size_t link : step.clicks) {
            clickTick(tree, picker.linkItem(link));
        }
        picker.minSizeBox()->setFocus();
        picker.minSizeBox()->selectAll();
        QTest::keyClicks(picker.minSizeBox(), QString::fromLatin1(step.typed));
        // Enter takes the size: it neither starts the download nor closes the picker.
        QTest::keyClick(picker.minSizeBox(), Qt::Key_Enter);
        QVERIFY(picker.isVisible());
        QCOMPARE(picker.minSize(), QString::fromLatin1(step.typed).toInt());
        QCOMPARE(ticks(picker), QString::fromLatin1(step.ticks));
    }
    QCOMPARE(picker.groupItem(engine::ImageGroup::Main)->checkState(0), Qt::PartiallyChecked);
}

// What the picker shows is what the job writes: each ticked picture in the folder of its group,
// nothing of the unticked ones, the description also as one long picture, every file listed in
// the main window's image list.
void BrowserTest::savesTheChosenIntoTheirFolders() {
    testing::LoopbackServer server;
    std::vector<std::string> bodies;
    render::Collected found;
    found.item = serveItem(server, &bodies);
    found.address = QString::fromStdString(found.item.address);
    BrowserWindow& browser = *openBrowserWindow(*m_window);
    browser.showPicker(found);
    ImagePicker* picker = browser.picker();
    QVERIFY(picker != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(picker));
    QVERIFY(thumbnailsArrived(*picker));
    // Other items' pictures too, but not the blue swatch, which is under the size.
    clickTick(*picker->tree(), picker->groupItem(engine::ImageGroup::OtherItems));
    picker->minSizeBox()->setValue(100);
    picker->longImageBox()->setChecked(true);
    QCOMPARE(ticks(*picker), QStringLiteral("1110101110111"));
    const std::vector<bool> chosen = picker->chosenFlags();
    // Enter in the list downloads.
    QTest::keyClick(picker->tree(), Qt::Key_Return);

    const std::filesystem::path folder = m_folder.path() / std::filesystem::path("123456 小熊毛衣");
    const std::filesystem::path longImage = folder / std::filesystem::path("详情/长图.jpg");
    // The long picture is listed in item.json, which comes after it.
    QVERIFY(testing::waitUntil([&] {
        return std::filesystem::exists(longImage) && std::filesystem::exists(folder / "item.json");
    }));
    // The description's two pictures, one above the other.
    QCOMPARE(QImage(QString::fromStdString(longImage.string())).size(), QSize(790, 1500));

    // Every saved file by its bytes, with the folder it stands in.
    std::map<std::string, std::string> folderOf;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file() && entry.path() != longImage &&
            entry.path().filename() != "item.json") {
            std::ifstream in(entry.path(), std::ios::binary);
            folderOf[std::string(std::istreambuf_iterator<char>(in), {})] =
                entry.path().parent_path().filename().string();
        }
    }
    const std::vector<ServedPicture> served = servedItem();
    std::size_t saved = 0;
    for (std::size_t i = 0; i < served.size(); ++i) {
        const auto where = folderOf.find(bodies[i]);
        if (!chosen[i]) {
            QVERIFY2(where == folderOf.end(), served[i].path);
            continue;
        }
        QVERIFY2(where != folderOf.end(), served[i].path);
        QCOMPARE(QString::fromStdString(where->second), QString::fromUtf8(served[i].folder));
        ++saved;
    }
    QCOMPARE(folderOf.size(), saved);
    QVERIFY(testing::waitUntil([&] {
        const QString listed = m_window->imageList()->toPlainText();
        return listed.count(QLatin1Char('\n')) == static_cast<int>(saved) &&
               listed.contains(QString::fromStdString(server.url("/img/other1.png")));
    }));
}

// 重试失败 after a browser save runs the same save again: the picture that failed goes into its
// role's folder under its number, and what came the first time is found already there.
void BrowserTest::failedPicturesOfASaveAreRetriedWhereTheyBelong() {
    testing::LoopbackServer server;
    const std::string first = pngOf(300, 300, Qt::red);
    const std::string second = pngOf(300, 300, Qt::blue);
    std::atomic<bool> secondServed{false};
    server.serve("/img/m1.png", first, "image/png");
    server.server().Get("/img/m2.png", [&](const httplib::Request&, httplib::Response& response) {
        if (secondServed) {
            response.set_content(second, "image/png");
        } else {
            response.status = 404;
        }
    });
    server.start();
    render::Collected found;
    found.item.id = "77";
    found.item.title = toText(QString::fromUtf8("杯子"));
    found.item.address = server.url("/item.htm?id=77");
    for (const char* path : {"/img/m1.png", "/img/m2.png"}) {
        found.item.links.push_back(at(engine::ImageGroup::Main, 300, 300));
        found.item.links.back().address = server.url(path);
    }
    found.address = QString::fromStdString(found.item.address);
    BrowserWindow& browser = *openBrowserWindow(*m_window);
    browser.showPicker(found);
    QVERIFY(browser.picker() != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(browser.picker()));
    QTest::keyClick(browser.picker()->tree(), Qt::Key_Return);

    const std::filesystem::path main =
        m_folder.path() / std::filesystem::path("77 杯子") / std::filesystem::path("主图");
    QVERIFY(testing::waitUntil([&] { return canRetryFailed(*m_window); }));
    QVERIFY(std::filesystem::exists(main / "01.png"));
    QVERIFY(!std::filesystem::exists(main / "02.png"));

    secondServed = true;
    retryFailed(*m_window);
    QVERIFY(testing::waitUntil([&] {
        return std::filesystem::exists(main / "02.png") &&
               m_window->counterLabel()->text().contains(QString::fromUtf8("已存在：1个"));
    }));
    std::ifstream in(main / "02.png", std::ios::binary);
    QVERIFY(std::string(std::istreambuf_iterator<char>(in), {}) == second);
    QVERIFY(!std::filesystem::exists(m_folder.path() / "m2.png"));
}

void BrowserTest::logIn(BrowserWindow& browser) {
    browser.open(QUrl(m_origin + QStringLiteral("/login.html?next=/img/logo.png")));
    QVERIFY(testing::waitUntil([&] {
        return browser.view()->url().path() == QStringLiteral("/login.html") &&
               !browser.view()->page()->isLoading();
    }));
    browser.view()->page()->runJavaScript(
        QStringLiteral("document.getElementById('J_Submit').click()"));
    QVERIFY(testing::waitUntil([&] {
        return browser.view()->url().path() == QStringLiteral("/img/logo.png") &&
               !browser.view()->page()->isLoading();
    }));
}

// Three items at once, one of them behind the login and one that is no page: each item into its
// folder by the browser's login, the table telling each, and a retry of the failed one.
void BrowserTest::batchSavesEachItemWithTheLogin() {
    // A folder of its own: the picker saved this list's first item into m_folder already.
    const testing::TempDir batchFolder;
    m_window->folderBox()->setText(QString::fromStdString(batchFolder.str()));
    BrowserWindow& browser = *openBrowserWindow(*m_window);
    logIn(browser);
    // The first time, the dialog takes the main window's folder; then the one it was run with.
    QSettings(settingsFilePath(), QSettings::IniFormat).remove(QStringLiteral("batch"));
    QTest::mouseClick(browser.batchButton(), Qt::LeftButton);
    auto* dialog = m_window->findChild<BatchDialog*>(QStringLiteral("batchDialog"));
    QVERIFY(dialog != nullptr);
    QVERIFY(QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->folderBox()->text(), QString::fromStdString(batchFolder.str()));
    dialog->addressesBox()->setPlainText(m_origin + "/item.html?id=600100200300\n" + m_origin +
                                         "/nothing.html\n\n" + m_origin +
                                         "/item.html?id=600100200301\n");
    QSignalSpy ended(dialog, &BatchDialog::runEnded);
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QVERIFY(!dialog->startButton()->isEnabled());
    QVERIFY(dialog->stopButton()->isEnabled());
    // Pictures of the dialog for a person to look at, when a script asks for them (on a real
    // screen): while it runs, and at its end.
    const QString shots = qEnvironmentVariable("SHIBEI_TEST_SHOTS");
    if (!shots.isEmpty()) {
        QVERIFY(testing::waitUntil([&] {
            return dialog->itemTable()->item(0, BatchDialog::StateColumn)->text() !=
                   QString::fromUtf8("等待");
        }));
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/batch_1_running.png")));
    }
    QVERIFY(testing::waitUntil([&] { return ended.size() == 1; }, 60000));
    if (!shots.isEmpty()) {
        QVERIFY(dialog->grab().save(shots + QStringLiteral("/batch_2_ended.png")));
    }

    QTableWidget& table = *dialog->itemTable();
    QCOMPARE(table.rowCount(), 3);
    const auto cell = [&](int row, int column) { return table.item(row, column)->text(); };
    const QString title = QString::fromUtf8("拾贝示范 夏季棉麻连衣裙");
    for (const int row : {0, 2}) {
        // The item's id before its title, its address at hand.
        QVERIFY(cell(row, BatchDialog::TitleColumn).startsWith(QStringLiteral("6001002003")));
        QVERIFY(cell(row, BatchDialog::TitleColumn).endsWith(QStringLiteral(" ") + title));
        QVERIFY(table.item(row, BatchDialog::TitleColumn)->toolTip().startsWith(m_origin));
        QCOMPARE(cell(row, BatchDialog::StateColumn), QString::fromUtf8("完成"));
        QVERIFY(cell(row, BatchDialog::SavedColumn).toInt() > 10);
        QCOMPARE(cell(row, BatchDialog::FailedColumn), QStringLiteral("0"));
        const std::filesystem::path folder =
            table.item(row, BatchDialog::FolderColumn)->toolTip().toStdString();
        QVERIFY(cell(row, BatchDialog::FolderColumn).endsWith(title));
        QVERIFY(std::filesystem::is_regular_file(folder / "主图" / "01.jpg"));
        QVERIFY(std::filesystem::is_regular_file(folder / "item.json"));
    }
    QCOMPARE(cell(1, BatchDialog::StateColumn), QString::fromUtf8("失败：页面打不开"));
    QCOMPARE(cell(1, BatchDialog::TitleColumn), m_origin + QStringLiteral("/nothing.html"));
    QCOMPARE(dialog->summaryLabel()->text(), QString::fromUtf8("2 个商品已保存，1 个失败"));

    // The retry takes the failed item alone; the saved stay as they are.
    QVERIFY(dialog->retryButton()->isEnabled());
    QTest::mouseClick(dialog->retryButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.size() == 2; }, 60000));
    QCOMPARE(cell(0, BatchDialog::StateColumn), QString::fromUtf8("完成"));
    QCOMPARE(cell(1, BatchDialog::StateColumn), QString::fromUtf8("失败：页面打不开"));

    // A second run of the same list finds every picture there.
    QTest::mouseClick(dialog->startButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.size() == 3; }, 60000));
    QCOMPARE(cell(0, BatchDialog::SavedColumn), QStringLiteral("0"));
    QVERIFY(cell(0, BatchDialog::ThereColumn).toInt() > 10);
    QCOMPARE(QSettings(settingsFilePath(), QSettings::IniFormat)
                 .value(QStringLiteral("batch/folder"))
                 .toString(),
             QString::fromStdString(batchFolder.str()));
}

// A site that asks for verification from its 4th item on: the run holds that site's items, the
// browser window shows the slider page, and once the seller has answered it (the slider takes
// the browser on to the site's answer) the held items are shown again and saved, with no press
// on any button; the wait field spaces the site's pages meanwhile.
void BrowserTest::batchWaitsForTheSellerToAnswerTheSite() {
    QProcess site;
    QStringList arguments{QStringLiteral("--lifted-by"), QStringLiteral("/verified.html")};
    for (const char* walled : {"700204", "700205"}) {
        arguments << QStringLiteral("--redirect")
                  << QStringLiteral("/item/%1.html=/punish?x=5d1c").arg(QLatin1String(walled));
    }
    site.start(QStringLiteral(SHIBEI_SAMPLE_SITE_PATH),
               arguments << QStringLiteral(SHIBEI_PUSH_BACK_SITE));
    const auto ended = qScopeGuard([&site] {
        site.kill();
        site.waitForFinished();
    });
    QVERIFY(site.waitForStarted());
    QVERIFY(testing::waitUntil([&site] { return site.canReadLine(); }, 10000));
    const QString origin = QString::fromUtf8(site.readLine()).trimmed();

    const testing::TempDir folder;
    BatchDialog& dialog = *openBatchDialog(*m_window);
    dialog.folderBox()->setText(QString::fromStdString(folder.str()));
    dialog.waitBox()->setValue(0.2);
    QStringList items;
    for (const char* id : {"700201", "700202", "700203", "700204", "700205"}) {
        items << origin + QStringLiteral("/item/%1.html").arg(QLatin1String(id));
    }
    dialog.addressesBox()->setPlainText(items.join(QLatin1Char('\n')));
    QSignalSpy runEnded(&dialog, &BatchDialog::runEnded);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);

    QTableWidget& table = *dialog.itemTable();
    const auto state = [&](int row) { return table.item(row, BatchDialog::StateColumn)->text(); };
    QVERIFY(testing::waitUntil([&] { return state(3).startsWith(QString::fromUtf8("等待验证")); },
                               60000));
    const auto browser = qobject_cast<BrowserWindow*>([] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->objectName() == QStringLiteral("browserWindow")) {
                return widget;
            }
        }
        return static_cast<QWidget*>(nullptr);
    }());
    QVERIFY(browser != nullptr);
    QVERIFY(testing::waitUntil([&] {
        return browser->view()->url().path() == QStringLiteral("/punish") &&
               !browser->view()->page()->isLoading();
    }));
    QCOMPARE(runEnded.size(), 0);
    QVERIFY(state(4) != QString::fromUtf8("完成"));

    // The seller drags the slider to its end.
    browser->view()->page()->runJavaScript(QStringLiteral(
        "document.getElementById('nc_1_n1z').dispatchEvent(new MouseEvent('mouseup'))"));
    QVERIFY(testing::waitUntil([&] { return runEnded.size() == 1; }, 60000));
    for (int row = 0; row < table.rowCount(); ++row) {
        QCOMPARE(state(row), QString::fromUtf8("完成"));
    }
    QCOMPARE(dialog.summaryLabel()->text(), QString::fromUtf8("5 个商品已保存，0 个失败"));
    QCOMPARE(std::distance(std::filesystem::directory_iterator(folder.str()),
                           std::filesystem::directory_iterator()),
             5);
    dialog.close();
}

// 整个店铺 walks the shop's list into the table, item by item; 停止 ends the run where it stands:
// what was saved stays, the items not begun are told stopped, and nothing more is saved.
void BrowserTest::batchTakesAShopAndStopsKeepingWhatWasSaved() {
    const testing::TempDir folder;
    BatchDialog& dialog = *openBatchDialog(*m_window);
    dialog.folderBox()->setText(QString::fromStdString(folder.str()));
    dialog.addressesBox()->setPlainText(m_origin + QStringLiteral("/shop/list.html"));
    dialog.shopChoice()->setChecked(true);
    QSignalSpy ended(&dialog, &BatchDialog::runEnded);
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QTableWidget& table = *dialog.itemTable();
    const auto state = [&](int row) { return table.item(row, BatchDialog::StateColumn)->text(); };
    QVERIFY(testing::waitUntil(
        [&] { return table.rowCount() == 30 && state(0) == QString::fromUtf8("完成"); }, 60000));
    QCOMPARE(table.item(29, BatchDialog::TitleColumn)->text(),
             m_origin + QStringLiteral("/shop/item.html?id=700130"));
    QTest::mouseClick(dialog.stopButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.size() == 1; }, 30000));
    QVERIFY(dialog.startButton()->isEnabled());
    QVERIFY(!dialog.stopButton()->isEnabled());

    int done = 0;
    for (int row = 0; row < table.rowCount(); ++row) {
        if (state(row) == QString::fromUtf8("完成")) {
            ++done;
            const std::filesystem::path saved =
                table.item(row, BatchDialog::FolderColumn)->toolTip().toStdString();
            QVERIFY(std::filesystem::is_regular_file(saved / "item.json"));
        } else {
            QVERIFY2(state(row) == QString::fromUtf8("已停止") ||
                         state(row).startsWith(QString::fromUtf8("失败")),
                     qPrintable(state(row)));
        }
    }
    QVERIFY(done >= 1 && done < 30);
    const auto folders = [&] {
        return std::distance(std::filesystem::directory_iterator(folder.str()),
                             std::filesystem::directory_iterator());
    };
    QCOMPARE(folders(), done);
    QTest::qWait(2000);
    QCOMPARE(folders(), done);
    QCOMPARE(ended.size(), 1);
    dialog.close();
}

BatchDialog& BrowserTest::startTenItems(const testing::TempDir& folder) {
    BatchDialog& dialog = *openBatchDialog(*m_window);
    dialog.folderBox()->setText(QString::fromStdString(folder.str()));
    QStringList items;
    for (int id = 700101; id <= 700110; ++id) {
        items << m_origin + QStringLiteral("/shop/item.html?id=%1").arg(id);
    }
    dialog.addressesBox()->setPlainText(items.join(QLatin1Char('\n')));
    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    return dialog;
}

namespace {

// What a stop or a quit may leave: every item folder holds item.json, which says whether the item
// is complete; complete ones hold each file it names.
void checkItemFolders(const testing::TempDir& folder, int& complete, int& incomplete) {
    complete = 0;
    incomplete = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder.str())) {
        std::ifstream in(entry.path() / "item.json");
        QVERIFY2(in.good(), entry.path().c_str());
        const std::string record(std::istreambuf_iterator<char>(in), {});
        if (record.find("\"complete\": true") != std::string::npos) {
            ++complete;
        } else {
            QVERIFY2(record.find("\"complete\": false") != std::string::npos, record.c_str());
            ++incomplete;
        }
    }
}

} // namespace

// The table fills as the items go, the status line counts them with the time, the pages are shown
// where no screen has them, and 停止 mid-run ends it: each item folder is whole or says it is
// not, and a run again completes them all.
void BrowserTest::batchShowsItsRunOffscreenAndStopsMidway() {
    const testing::TempDir folder;
    BatchDialog& dialog = startTenItems(folder);
    QSignalSpy ended(&dialog, &BatchDialog::runEnded);
    QVERIFY(dialog.stopButton()->isEnabled());
    QTableWidget& table = *dialog.itemTable();
    QCOMPARE(table.rowCount(), 10);
    const auto state = [&](int row) { return table.item(row, BatchDialog::StateColumn)->text(); };
    const auto doneRows = [&] {
        int done = 0;
        for (int row = 0; row < table.rowCount(); ++row) {
            done += state(row) == QString::fromUtf8("完成") ? 1 : 0;
        }
        return done;
    };
    // Any other window on the screen while the run goes: a page's view that reached it. A view
    // kept off the screen (WA_DontShowOnScreen) is visible to Qt's widgets but has no window
    // shown.
    QStringList strays;
    const auto lookForStrays = [&] {
        std::vector<QWindow*> expected;
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            const bool ours = widget == m_window.get() || widget == &dialog ||
                              widget->objectName() == QStringLiteral("browserWindow");
            if (ours) {
                expected.push_back(widget->windowHandle());
            } else if (widget->isVisible() && !widget->testAttribute(Qt::WA_DontShowOnScreen)) {
                strays << QString::fromUtf8(widget->metaObject()->className());
            }
        }
        for (QWindow* window : QGuiApplication::topLevelWindows()) {
            if (window->isVisible() &&
                std::find(expected.begin(), expected.end(), window) == expected.end()) {
                strays << window->title() +
                              QStringLiteral(" %1x%2").arg(window->width()).arg(window->height());
            }
        }
    };
    // Mid-run: an item saved, others still to go, and the status line with them.
    QVERIFY(testing::waitUntil(
        [&] {
            lookForStrays();
            return doneRows() >= 2 && ended.isEmpty();
        },
        60000));
    QVERIFY2(doneRows() < 10, "the run ended before it was seen going");
    QVERIFY2(strays.isEmpty(), qPrintable(strays.join(QLatin1Char(' '))));
    QVERIFY(table.item(0, BatchDialog::SavedColumn)->text().toInt() > 0 ||
            table.item(1, BatchDialog::SavedColumn)->text().toInt() > 0);
    const QString status = dialog.summaryLabel()->text();
    QVERIFY2(status.contains(QStringLiteral(" / 10")) && status.contains(QString::fromUtf8("用时")),
             qPrintable(status));

    QTest::mouseClick(dialog.stopButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.size() == 1; }, 30000));
    QVERIFY(dialog.startButton()->isEnabled());
    QVERIFY(!dialog.stopButton()->isEnabled());
    const int done = doneRows();
    QVERIFY(done >= 2 && done < 10);
    int complete = 0;
    int incomplete = 0;
    checkItemFolders(folder, complete, incomplete);
    QCOMPARE(complete, done);
    for (int row = 0; row < table.rowCount(); ++row) {
        QVERIFY2(state(row) == QString::fromUtf8("完成") ||
                     state(row).startsWith(QString::fromUtf8("已停止")),
                 qPrintable(state(row)));
    }

    QTest::mouseClick(dialog.startButton(), Qt::LeftButton);
    QVERIFY(testing::waitUntil([&] { return ended.size() == 2; }, 120000));
    QCOMPARE(doneRows(), 10);
    checkItemFolders(folder, complete, incomplete);
    QCOMPARE(complete, 10);
    QCOMPARE(incomplete, 0);
    dialog.close();
}

// Closing the main window during a run asks first: 继续下载 keeps both going; 停止并退出 stops
// the run as 停止 does and closes the window once it has ended.
void BrowserTest::quitDuringABatchAsksFirst() {
    const testing::TempDir folder;
    BatchDialog& dialog = startTenItems(folder);
    QSignalSpy ended(&dialog, &BatchDialog::runEnded);
    const auto press = [](const char* button) {
        return [button](QWidget* shown) {
            auto* pressed = shown->findChild<QPushButton*>(QString::fromLatin1(button));
            QVERIFY(pressed != nullptr);
            pressed->click();
        };
    };
    {
        const PopupAnswer goOn(press("goOnButton"));
        QVERIFY(!m_window->close());
        QVERIFY(testing::waitUntil([&] { return goOn.answered() == 1; }));
    }
    QVERIFY(m_window->isVisible());
    QVERIFY(dialog.running());

    QVERIFY(testing::waitUntil(
        [&] {
            return dialog.itemTable()->item(0, BatchDialog::StateColumn)->text() ==
                   QString::fromUtf8("完成");
        },
        60000));
    const PopupAnswer quit(press("stopAndQuitButton"));
    QVERIFY(!m_window->close());
    QVERIFY(testing::waitUntil([&] { return !m_window->isVisible(); }, 30000));
    QCOMPARE(quit.answered(), 1);
    QCOMPARE(ended.size(), 1);
    int complete = 0;
    int incomplete = 0;
    checkItemFolders(folder, complete, incomplete);
    QVERIFY(complete >= 1 && complete + incomplete < 10);
}

// While this program holds the browser's profile, the command line refuses to open it.
void BrowserTest::commandLineLeavesTheOpenProfileAlone() {
    openBrowserWindow(*m_window);
    const testing::TempDir folder;
    QProcess cli;
    cli.start(QStringLiteral(SHIBEI_CLI_PATH),
              {QStringLiteral("--render"), QStringLiteral("--profile"), QStringLiteral("--dir"),
               QString::fromStdString(folder.str()),
               m_origin + QStringLiteral("/item.html?id=600100200300")});
    QVERIFY(cli.waitForFinished(60000));
    QCOMPARE(cli.exitCode(), 2);
    const QString said = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(said.contains(QStringLiteral("is open in another program")), qPrintable(said));
    QCOMPARE(said.count(QLatin1Char('\n')), 1);
    QVERIFY(std::filesystem::is_empty(folder.str()));
}

} // namespace shibei::ui

QTEST_MAIN(shibei::ui::BrowserTest)
#include "browser_test.moc"
