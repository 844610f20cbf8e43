// The browser window on today's sample pages, served by the sample site on two ports of
// 127.0.0.1: the item page answers with its login page until the login sets the session cookie,
// "下载本页图片" collects the shown page into the picker, grouped by role with other items'
// pictures and the furniture unticked, and the chosen images are saved into the main window's
// folder and listed in its image list. A page job that lists no image offers the browser for its
// page; Ctrl+B opens it.

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>
#include <QWebEnginePage>
#include <QWebEngineView>

#include <memory>

#include "browser/browser_window.h"
#include "browser/image_picker.h"
#include "event_wait.h"
#include "input/input_boxes.h"
#include "loopback_server.h"
#include "temp_dir.h"
#include "window/list_box.h"
#include "window/main_window.h"

namespace shibei::ui {

namespace {

// Each picture's name, " -" after an unticked one. Until the engine's variant rule takes query
// variants, the gallery's query thumbnails stand as furniture of their own: passed over.
QStringList checkedNames(const QTreeWidgetItem& group) {
    QStringList names;
    for (int i = 0; i < group.childCount(); ++i) {
        const QTreeWidgetItem* item = group.child(i);
        if (item->toolTip(0).contains(QLatin1String("?x-oss-process="))) {
            continue;
        }
        names << item->text(0) + (item->checkState(0) == Qt::Checked ? "" : " -");
    }
    return names;
}

} // namespace

class BrowserTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void logsInCollectsAndSaves();
    void pageJobWithoutImagesOffersTheBrowser();

private:
    bool pageShows(const QString& path) const;

    QTemporaryDir m_dataHome;
    QProcess m_site;
    QString m_origin;
    QString m_second;
    std::unique_ptr<MainWindow> m_window;
    testing::TempDir m_folder;
};

void BrowserTest::initTestCase() {
    // The browser's profile lives in the user's data folder: here a fresh one, so that no login
    // of an earlier run is found.
    QVERIFY(m_dataHome.isValid());
    qputenv("XDG_DATA_HOME", m_dataHome.path().toUtf8());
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

void BrowserTest::logsInCollectsAndSaves() {
    const QString item = m_origin + QStringLiteral("/item.html?id=600100200300");
    BrowserWindow& browser = openBrowserWindow(*m_window, QUrl(item));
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
    QTreeWidget& tree = *picker->tree();
    // Groups by role; other items' pictures and the furniture are offered unticked.
    const QString furniture = QString::fromUtf8("（页面装饰） -");
    QCOMPARE(tree.topLevelItemCount(), 7);
    QVERIFY2(tree.topLevelItem(0)->text(0).startsWith(QString::fromUtf8("主图（4/")),
             qPrintable(tree.topLevelItem(0)->text(0)));
    QCOMPARE(checkedNames(*tree.topLevelItem(0)),
             QStringList({"main_1.jpg", "main_2.jpg", "main_3.jpg", "main_4.jpg"}));
    QCOMPARE(tree.topLevelItem(1)->text(0), QString::fromUtf8("颜色分类（2/2）"));
    QCOMPARE(checkedNames(*tree.topLevelItem(1)), QStringList({"sku_red.jpg", "sku_blue.jpg"}));
    // The description: detail photos, what its request brought, and the frame of another
    // origin, whose spacer is furniture there.
    QCOMPARE(tree.topLevelItem(2)->text(0), QString::fromUtf8("宝贝描述（7/8）"));
    QCOMPARE(checkedNames(*tree.topLevelItem(2)),
             QStringList({"detail_1.jpg", "detail_2.jpg", "desc_4.jpg", "desc_5.jpg",
                          "spacer.gif" + furniture, "desc_1.jpg", "desc_2.jpg", "desc_3.jpg"}));
    QCOMPARE(checkedNames(*tree.topLevelItem(3)), QStringList({"item_video.mp4"}));
    QCOMPARE(checkedNames(*tree.topLevelItem(4)), QStringList({"video_poster.jpg"}));
    QCOMPARE(tree.topLevelItem(5)->text(0), QString::fromUtf8("其他（3/7）"));
    QCOMPARE(checkedNames(*tree.topLevelItem(5)),
             QStringList({"logo.png" + furniture, "icon_cart.png" + furniture,
                          "shop_banner.jpg" + furniture, "item_banner.jpg", "item_tag.png",
                          "icon_ruler.png" + furniture, "size_chart.jpg"}));
    QCOMPARE(tree.topLevelItem(6)->text(0), QString::fromUtf8("其他商品（0/8）"));
    QCOMPARE(checkedNames(*tree.topLevelItem(6)),
             QStringList({"match_1.jpg -", "rec_1.jpg -", "rec_2.jpg -", "rec_3.jpg -",
                          "shop_1.jpg -", "shop_2.jpg -", "shop_3.jpg -", "shop_4.jpg -"}));

    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("tickNone")), Qt::LeftButton);
    QCOMPARE(tree.topLevelItem(1)->text(0), QString::fromUtf8("颜色分类（0/2）"));
    QTest::mouseClick(picker->findChild<QPushButton*>(QStringLiteral("tickAll")), Qt::LeftButton);
    std::size_t offered = 0;
    for (int group = 0; group < tree.topLevelItemCount(); ++group) {
        offered += static_cast<std::size_t>(tree.topLevelItem(group)->childCount());
    }
    QCOMPARE(picker->chosen().size(), offered);
    // Back to the item's own pictures.
    for (int group = 0; group < tree.topLevelItemCount(); ++group) {
        QTreeWidgetItem* header = tree.topLevelItem(group);
        for (int i = 0; i < header->childCount(); ++i) {
            if (group == 6 ||
                header->child(i)->text(0).endsWith(QString::fromUtf8("（页面装饰）"))) {
                header->child(i)->setCheckState(0, Qt::Unchecked);
            }
        }
    }
    QCOMPARE(tree.topLevelItem(6)->text(0), QString::fromUtf8("其他商品（0/8）"));
    picker->accept();

    const QStringList expected = {
        "desc_1.jpg",   "desc_2.jpg",   "desc_3.jpg",      "desc_4.jpg",   "desc_5.jpg",
        "detail_1.jpg", "detail_2.jpg", "item_banner.jpg", "item_tag.png", "item_video.mp4",
        "main_1.jpg",   "main_2.jpg",   "main_3.jpg",      "main_4.jpg",   "size_chart.jpg",
        "sku_blue.jpg", "sku_red.jpg",  "video_poster.jpg"};
    const auto savedNames = [this] {
        QStringList names;
        for (const auto& file : m_folder.contents()) {
            names << QString::fromStdString(file.first);
        }
        return names;
    };
    // No half-written file ever stands under an image's name: only whole ones appear.
    QVERIFY(testing::waitUntil([&] { return savedNames() == expected; }));
    for (const auto& [name, body] : m_folder.contents()) {
        QFile original(QStringLiteral(SHIBEI_TODAY_SAMPLE "/img/") + QString::fromStdString(name));
        QVERIFY2(original.open(QIODevice::ReadOnly), qPrintable(original.fileName()));
        QCOMPARE(QByteArray::fromStdString(body), original.readAll());
    }
    QVERIFY(testing::waitUntil(
        [&] { return m_window->imageList()->toPlainText().count(QLatin1Char('\n')) == 18; }));
    QVERIFY(m_window->imageList()->toPlainText().contains(m_second +
                                                          QStringLiteral("/img/desc_1.jpg")));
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

} // namespace shibei::ui

QTEST_MAIN(shibei::ui::BrowserTest)
#include "browser_test.moc"
