// Today's sample item page through the real web engine, offscreen, as the command line shows it:
// the item that the collection gives, every picture with its role, other items' pictures and
// the shop's furniture marked, the colours named, the id and the title. Served by the sample
// site on two ports of 127.0.0.1 behind its cookie wall, once under an address with the item's
// id and once under one without it.

#include <QApplication>
#include <QProcess>
#include <QTest>

#include <string>
#include <vector>

#include "described_links.h"
#include "offscreen_harvest.h"

namespace shibei::render {

namespace {

constexpr const char* ItemId = "600100200300";

// The sample's addresses without its two origins: "/img/a.jpg" and "2:/img/a.jpg".
std::vector<std::string> relative(std::vector<std::string> lines, const std::string& origin,
                                  const std::string& second) {
    for (std::string& line : lines) {
        if (line.rfind(origin, 0) == 0) {
            line.erase(0, origin.size());
        } else if (line.rfind(second, 0) == 0) {
            line.replace(0, second.size(), "2:");
        }
    }
    return lines;
}

QStringList toStringList(const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& line : lines) {
        list << QString::fromStdString(line);
    }
    return list;
}

} // namespace

class SampleItemTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void givesTheItemByRole_data();
    void givesTheItemByRole();

private:
    QProcess m_site;
    std::string m_origin;
    std::string m_second;
    std::vector<RenderedPage> m_pages;
};

void SampleItemTest::initTestCase() {
    m_site.start(QStringLiteral(SHIBEI_SAMPLE_SITE_PATH),
                 {QStringLiteral("--second-origin"), QStringLiteral("--cookie-wall"),
                  QStringLiteral("/item.html"), QStringLiteral(SHIBEI_TODAY_SAMPLE)});
    QVERIFY(m_site.waitForStarted());
    for (std::string* origin : {&m_origin, &m_second}) {
        while (!m_site.canReadLine()) {
            QVERIFY(m_site.waitForReadyRead(10000));
        }
        *origin = m_site.readLine().trimmed().toStdString();
    }
    net::Cookie session;
    session.domain = "127.0.0.1";
    session.name = "session";
    session.value = "ok";
    OffscreenRequest request;
    request.addresses = {m_origin + "/item.html?id=" + ItemId, m_origin + "/item.html"};
    request.cookies = {session};
    request.loopbackOnly = true;
    m_pages = renderOffscreen(request);
    QCOMPARE(m_pages.size(), std::size_t{2});
}

void SampleItemTest::cleanupTestCase() {
    m_site.kill();
    m_site.waitForFinished();
}

void SampleItemTest::givesTheItemByRole_data() {
    QTest::addColumn<int>("page");
    QTest::addColumn<QString>("id");
    QTest::newRow("address with the id") << 0 << QString();
    QTest::newRow("address without it") << 1 << QString::fromLatin1(ItemId);
}

void SampleItemTest::givesTheItemByRole() {
    QFETCH(int, page);
    QFETCH(QString, id);
    const RenderedPage& rendered = m_pages.at(static_cast<std::size_t>(page));
    QVERIFY(rendered.loaded);
    QVERIFY(!rendered.loginPage);
    // The address's own id is the plan's to take; the page's data names it where the address
    // does not.
    QCOMPARE(QString::fromStdString(rendered.item.id), id);
    QCOMPARE(QString::fromStdString(text::gb18030ToUtf8(rendered.item.title).value_or("?")),
             QString::fromUtf8("拾贝示范 夏季棉麻连衣裙"));

    std::vector<std::string> lines = relative(described(rendered.item.links), m_origin, m_second);
    // Until the engine's variant rule takes query variants, the gallery's thumbnails stand as
    // pictures of their own, shown small: furniture. Once it does, they are the gallery's.
    std::erase_if(lines, [](const std::string& line) {
        return line.find(".jpg?x-oss-process=image/resize,w_200 Main furniture") !=
               std::string::npos;
    });
    const std::vector<std::string> expected = {
        // The shop's header: its logo, a cart icon and its banner.
        "/img/logo.png Other furniture logo",
        "/img/icon_cart.png Other furniture logo",
        "/img/shop_banner.jpg Other furniture logo",
        // The gallery in a custom element's shadow root, in the data's order: the big view
        // shows the first, the data names the others.
        "/img/main_1.jpg Main",
        "/img/main_2.jpg Main",
        "/img/main_3.jpg Main",
        "/img/main_4.jpg Main",
        "/img/item_video.mp4 Video",
        "/img/video_poster.jpg Poster",
        // Swatches drawn by ::before; the red one is in the data's gallery too, two colours
        // share the blue picture, the white one has none.
        "/img/sku_red.jpg Colour colours=红色",
        "/img/sku_blue.jpg Colour colours=蓝色|深蓝",
        // image-set() as computed and as written with plain strings, a ::after icon, a
        // <picture>'s source.
        "/img/item_banner.jpg Other",
        "/img/item_tag.png Other",
        "/img/icon_ruler.png Other furniture",
        "/img/size_chart.jpg Other",
        // Inside a link to another item's page.
        "/img/match_1.jpg OtherItems",
        // The description: detail photos (a data-srcset), pictures that a request brought and
        // that load when seen, and the frame on the second origin.
        "/img/detail_1.jpg Description",
        "/img/detail_2.jpg Description",
        "/img/desc_4.jpg Description",
        "/img/desc_5.jpg Description",
        "2:/img/spacer.gif Description furniture",
        "2:/img/desc_1.jpg Description",
        "2:/img/desc_2.jpg Description",
        "2:/img/desc_3.jpg Description",
        // A strip named for recommendations, and a grid of the shop's items that only its
        // links tell. The visit counter and the preloaded picture are no pictures of the page.
        "/img/rec_1.jpg OtherItems",
        "/img/rec_2.jpg OtherItems",
        "/img/rec_3.jpg OtherItems",
        "/img/shop_1.jpg OtherItems",
        "/img/shop_2.jpg OtherItems",
        "/img/shop_3.jpg OtherItems",
        "/img/shop_4.jpg OtherItems",
    };
    QCOMPARE(toStringList(lines), toStringList(expected));

    // Their own size, where the page loaded them under their own address.
    for (const engine::RenderedLink& link : rendered.item.links) {
        if (link.address == m_origin + "/img/desc_4.jpg") {
            QCOMPARE(link.naturalWidth, 750);
            QCOMPARE(link.naturalHeight, 600);
        }
    }
}

} // namespace shibei::render

int main(int argc, char* argv[]) {
    shibei::render::prepareOffscreenEnvironment();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    shibei::render::SampleItemTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "sample_item_test.moc"
