// The page-side scripts as the program bundles them, run on small pages in the real web engine,
// offscreen: the words that name other items' and other shops' regions as the gather and the
// shop walk each read them, the shop walk's item links, the item's data from a page's scripts,
// and every script of the collector as one pass runs them. The pages come from setHtml under a
// 127.0.0.1 address where nothing listens, so nothing they name is fetched from anywhere else.

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include <fstream>
#include <memory>
#include <string>

#include "gather_script.h"
#include "loopback_server.h"
#include "quiet_page.h"
#include "script_resources.h"
#include "settle_script.h"
#include "shop_walk.h"

namespace shibei::render {

namespace {

// Port 9 (discard): refused at once on 127.0.0.1.
const QUrl ItemAddress(QStringLiteral("http://127.0.0.1:9/item.htm?id=600100200300"));
// Collector scripts run in this isolated world by default, apart from the page's own globals. The
// shop walk and the answer keeper need the page's own objects, so they pass MainWorld instead.
constexpr quint32 CollectorWorld = QWebEngineScript::ApplicationWorld;

} // namespace

// QTest runs these private slots in the order they are declared. All of them share one profile and
// one view, so each test's show() or load() replaces the page the previous test left behind.
class PageScriptsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void regionsByName_data();
    void regionsByName();
    void shopStepTakesTheShopsItemsOnce();
    void itemDataFromThePagesScripts_data();
    void itemDataFromThePagesScripts();
    void verificationBoxOnShow_data();
    void verificationBoxOnShow();
    void collectorScriptsRunInTurn();
    void itemIdsAsTheEngineReadsThem();
    void answersKeptWithinTheirBounds();

private:
    bool show(const QString& body);
    QVariant run(const QString& script, quint32 world = CollectorWorld);
    QJsonObject gather();

    // Held apart from the view so that cleanupTestCase can destroy the two in a set order. The
    // page is parented to the view and keeps a pointer to this profile, so the profile must
    // outlive it.
    std::unique_ptr<QWebEngineProfile> m_profile;
    std::unique_ptr<QWebEngineView> m_view;
};

// Builds the one view every test drives, with a QuietPage on a profile created here rather than
// the default one. WA_DontShowOnScreen lets show() lay the view out at 1280 by 900 without a
// window appearing. That fixed size is what makes a 3000-pixel page scrollable and a short page
// fit.
void PageScriptsTest::initTestCase() {
    m_profile = std::make_unique<QWebEngineProfile>();
    m_view = std::make_unique<QWebEngineView>();
    m_view->setAttribute(Qt::WA_DontShowOnScreen);
    m_view->resize(1280, 900);
    m_view->setPage(new QuietPage(m_profile.get(), m_view.get()));
    m_view->show();
}

void PageScriptsTest::cleanupTestCase() {
    // The page, which points at the profile, goes first.
    m_view.reset();
    m_profile.reset();
}

bool PageScriptsTest::show(const QString& body) {
    QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
    m_view->page()->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=utf-8>"
                                           "<title>页</title></head><body>") +
                                body + QStringLiteral("</body></html>"),
                            ItemAddress);
    // Returns true only if loadFinished arrived within 20 s and its single bool argument reported
    // success.
    return loaded.wait(20000) && loaded.first().first().toBool();
}

// runJavaScript answers asynchronously through the callback. qWaitFor spins the event loop until
// the callback has set answered, or until 20 s pass.
QVariant PageScriptsTest::run(const QString& script, quint32 world) {
    QVariant result;
    bool answered = false;
    m_view->page()->runJavaScript(script, world, [&](const QVariant& value) {
        result = value;
        answered = true;
    });
    if (!QTest::qWaitFor([&] { return answered; }, 20000)) {
        // On a timeout the result is a string, not an empty QVariant, so a check against
        // QVariant() or true cannot pass by accident.
        return QStringLiteral("no answer");
    }
    return result;
}

// gatherScript returns JSON as text. If that text does not parse, fromJson gives a null document
// and object() an empty one, so every later value() check fails instead of crashing.
QJsonObject PageScriptsTest::gather() {
    return QJsonDocument::fromJson(run(gatherScript()).toString().toUtf8()).object();
}

// Each row wraps one linked picture in a div carrying these class names. The first flag says
// whether the gather files the picture under "others" rather than "other"; the second says whether
// the shop walk takes the link. Names of other shops count as "others" yet are not the shop's own,
// and a plain grid is the reverse.
void PageScriptsTest::regionsByName_data() {
    QTest::addColumn<QString>("names");
    QTest::addColumn<bool>("othersOnItemPage"); // the gather marks its pictures other items'
    QTest::addColumn<bool>("shopsOwn");         // the shop walk takes its items

    QTest::newRow("recommendations") << "J_Recommend box" << true << false;
    QTest::newRow("you may like") << "you-may-like" << true << false;
    QTest::newRow("pinyin recommendations") << "tui-jian-list" << true << false;
    QTest::newRow("pinyin guess") << "caini" << true << false;
    QTest::newRow("pinyin looked at") << "kan-le-kan" << true << false;
    QTest::newRow("pinyin related") << "xiangguan-items" << true << false;
    QTest::newRow("other shops") << "other-shops" << true << false;
    QTest::newRow("shop's list") << "shop-list" << true << true;
    QTest::newRow("shop's items") << "shop-items grid" << true << true;
    QTest::newRow("shop's best sellers") << "hot-sale" << true << true;
    QTest::newRow("plain list") << "item-grid" << false << true;
}

void PageScriptsTest::regionsByName() {
    QFETCH(QString, names);
    QFETCH(bool, othersOnItemPage);
    QFETCH(bool, shopsOwn);
    // The link's id has twelve digits, so the id rule accepts it and only the region's names
    // decide the outcome.
    QVERIFY(show(QStringLiteral("<div class='%1'><div><a href='/item.htm?id=700100200300'>"
                                "<img src='/region.jpg' width=200 height=200></a></div></div>")
                     .arg(names)));

    // If several entries carry /region.jpg, the last one's group wins. If none does, group stays
    // empty and the comparison fails.
    const QJsonArray found = gather().value(QStringLiteral("found")).toArray();
    QString group;
    for (const QJsonValue& one : found) {
        if (one[QStringLiteral("v")].toString() == QStringLiteral("/region.jpg")) {
            group = one[QStringLiteral("g")].toString();
        }
    }
    QCOMPARE(group, othersOnItemPage ? QStringLiteral("others") : QStringLiteral("other"));

    // The shop walk runs in the page's own world. Its result is a map whose "items" list holds one
    // entry per item link taken.
    const QVariantList items =
        run(shopStepScript(), QWebEngineScript::MainWorld).toMap().value("items").toList();
    QCOMPARE(items.size(), shopsOwn ? 1 : 0);
}

// Of the six links in the shop list, two are expected back. The first loses its spm and sku
// parameters and its fragment, leaving address plus id. The protocol-relative detail link resolves
// to http. The repeated id, the shop page, the five-digit id and the javascript link are all
// dropped. The two links inside recommendation regions outside the list are not taken.
void PageScriptsTest::shopStepTakesTheShopsItemsOnce() {
    QVERIFY(show(
        QStringLiteral("<ul class='shop-list'>"
                       "<li><a href='/item.htm?spm=a1&id=700000000001&sku=3#reviews'>a</a>"
                       "<li><a href='//127.0.0.1:9/detail/view?id=700000000002'>b</a>"
                       "<li><a href='/item.htm?id=700000000001'>a again</a>"
                       "<li><a href='/shop/view.htm?id=700000000003'>not an item's page</a>"
                       "<li><a href='/item.htm?id=12345'>too short an id</a>"
                       "<li><a href='javascript:void(0)'>item</a>"
                       "</ul>"
                       "<section id='guess-you-like'><div><a "
                       "href='/item.htm?id=700000000004'>c</a></div></section>"
                       "<div class='tuijian'><a href='/item.htm?id=700000000005'>d</a></div>")));

    const QVariantMap step = run(shopStepScript(), QWebEngineScript::MainWorld).toMap();
    const QVariantList expected{
        QVariantList{"700000000001", "http://127.0.0.1:9/item.htm?id=700000000001"},
        QVariantList{"700000000002", "http://127.0.0.1:9/detail/view?id=700000000002"}};
    QCOMPARE(step.value("items").toList(), expected);
    // The short page fits in the 900-pixel view, and the step is expected to report "bottom" as
    // true.
    QVERIFY(step.value("bottom").toBool());
}

// One object in two forms: a JSON script block and a JavaScript assignment. The gather must read
// both and pick out the same fields.
void PageScriptsTest::itemDataFromThePagesScripts_data() {
    QTest::addColumn<QString>("script");

    // What another item's card says comes first, and must not be taken for the item's.
    const QString data = QStringLiteral(
        R"({"recommend": [{"title": "别家的包", "images": ["//127.0.0.1:9/other.jpg"]}],
            "item": {"itemId": "600100200300", "title": "真皮手提包",
                     "images": ["//127.0.0.1:9/main-1.jpg", "//127.0.0.1:9/main-2.jpg"]},
            "skuBase": {"props": [{"name": "颜色", "values": [
                {"name": "黑色", "image": "//127.0.0.1:9/black.jpg"},
                {"name": "酒红", "image": "//127.0.0.1:9/wine.jpg"}]}]},
            "descUrl": "//127.0.0.1:9/desc.htm"})");
    QTest::newRow("JSON block")
        << QStringLiteral("<script type='application/json'>%1</script>").arg(data);
    QTest::newRow("assigned literal")
        << QStringLiteral("<script>var g_config = %1;</script>").arg(data);
}

// The expected id, title and gallery come from "item", not from the earlier "recommend" card.
// Colours are read from skuBase props as {n, v} pairs of name and image, and desc comes from
// descUrl.
void PageScriptsTest::itemDataFromThePagesScripts() {
    QFETCH(QString, script);
    QVERIFY(show(script + QStringLiteral("<h1>页</h1>")));

    const QJsonObject item = gather().value(QStringLiteral("item")).toObject();
    QCOMPARE(item.value(QStringLiteral("id")).toString(), QStringLiteral("600100200300"));
    QCOMPARE(item.value(QStringLiteral("title")).toString(), QStringLiteral("真皮手提包"));
    QCOMPARE(item.value(QStringLiteral("gallery")).toArray(),
             (QJsonArray{"//127.0.0.1:9/main-1.jpg", "//127.0.0.1:9/main-2.jpg"}));
    QCOMPARE(item.value(QStringLiteral("colours")).toArray(),
             (QJsonArray{QJsonObject{{"n", "黑色"}, {"v", "//127.0.0.1:9/black.jpg"}},
                         QJsonObject{{"n", "酒红"}, {"v", "//127.0.0.1:9/wine.jpg"}}}));
    QCOMPARE(item.value(QStringLiteral("desc")).toString(),
             QStringLiteral("//127.0.0.1:9/desc.htm"));
}

// Four rows show a verification box on screen. The other four must not be mistaken for one: the
// word 验证 in plain text, a matching box hidden with display:none, a gallery whose classes say
// slider, and a password login.
void PageScriptsTest::verificationBoxOnShow_data() {
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("verification");

    // As the marketplaces' slider draws itself: a box of nc_ names, its handle, its label.
    QTest::newRow("slider box")
        << QStringLiteral("<div id='nocaptcha' class='nc-container'><div id='nc_1_wrapper' "
                          "style='width:300px'>"
                          "<span id='nc_1_n1z' class='nc_iconfont btn_slide'>&gt;&gt;</span>"
                          "<span class='nc-lang-cnt'>请按住滑块，拖动到最右边</span></div></div>")
        << true;
    QTest::newRow("slider's label alone")
        << QStringLiteral("<div class='box'><p>Slide to verify</p><div class='track'></div></div>")
        << true;
    QTest::newRow("verify box with a drag handle")
        << QStringLiteral("<div class='verify-wrap'><div class='verify-bar'><i "
                          "class='drag-handler'>→</i></div>"
                          "</div>")
        << true;
    QTest::newRow("captcha picture and its input")
        << QStringLiteral("<form><img id='checkcodeImg' src='/code.jpg' width=120 height=40>"
                          "<input name='code'><button>确定</button></form>")
        << true;
    QTest::newRow("item page that says 验证")
        << QString::fromUtf8(
               "<h1>防伪验证 真丝围巾</h1><div class='gallery'><img src='/a.jpg' width=400 "
               "height=400>"
               "</div><div class='desc'><p>正品验证：扫码即可验证真伪。</p>"
               "<p><a href='/login.html'>验证码登录</a></p><p>抽屉滑块式包装盒。</p></div>")
        << false;
    QTest::newRow("hidden box kept for later")
        << QStringLiteral("<div class='gallery'><img src='/a.jpg' width=400 height=400></div>"
                          "<div id='baxia-punish' style='display:none'><div class='nc-container'>"
                          "<span class='nc_iconfont "
                          "btn_slide'></span><span>请按住滑块，拖动到最右边</span></div></div>")
        << false;
    QTest::newRow("gallery named slider")
        << QStringLiteral("<div class='slider'><button class='slider-btn prev'>‹</button>"
                          "<img src='/a.jpg' width=400 height=400><button class='slider-btn "
                          "next'>›</button></div>")
        << false;
    QTest::newRow("login with a password")
        << QStringLiteral("<form><input name='user'><input name='password' type='password'></form>")
        << false;
}

// What verification.js tells on a page, as the gather reads it.
void PageScriptsTest::verificationBoxOnShow() {
    QFETCH(QString, body);
    QFETCH(bool, verification);
    QVERIFY(show(body));
    // The gather's "verify" flag must match the row's expectation exactly.
    QCOMPARE(gather().value(QStringLiteral("verify")).toBool(), verification);
}

// The order in which the collector runs them over one page; each gives what its caller reads,
// which a script that the build left out or that no longer parses never gives.
void PageScriptsTest::collectorScriptsRunInTurn() {
    // A 3000-pixel block in a 900-pixel view gives the scroll scripts room to move.
    QVERIFY(show(QStringLiteral("<div style='height:3000px'><img src='/a.jpg'></div>")));
    // Before the settle agent is installed, the read script yields undefined, which arrives as an
    // empty QVariant.
    QCOMPARE(run(settleReadScript()), QVariant());
    run(settleAgentScript());
    run(frameAgentScript());

    // Once the agents are in, the read gives a map with a "finished" key. On this static page its
    // change count is zero.
    const QVariantMap settled = run(settleReadScript()).toMap();
    QVERIFY(settled.contains("finished"));
    QCOMPARE(settled.value("changes").toInt(), 0);
    QCOMPARE(run(passMarkScript()), QVariant(true));
    QCOMPARE(run(scrollStepScript()), QVariant(false));
    QCOMPARE(run(passChangeScript()).toInt(), -1);
    // The page has no frames, so asking them gives zero.
    QCOMPARE(run(askFramesScript()).toInt(), 0);
    // The gather reports the page's address as the base given to setHtml.
    QCOMPARE(gather().value(QStringLiteral("address")).toString(), ItemAddress.toString());

    // Scrolling back to 300 and then home checks both scripts against window.scrollY. This works
    // only because the page is taller than the view.
    QCOMPARE(run(scrollBackScript(300)), QVariant(true));
    QCOMPARE(run(QStringLiteral("window.scrollY")).toInt(), 300);
    run(scrollHomeScript());
    QCOMPARE(run(QStringLiteral("window.scrollY")).toInt(), 0);
}

} // namespace shibei::render

// QApplication rather than a core application, because QWebEngineView is a widget. qExec runs the
// slots, including the two defined after the moc include.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    shibei::render::PageScriptsTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "page_scripts_test.moc"

namespace shibei::render {

// The page side applies the engine's one item id rule: the same table, the same ids.
void PageScriptsTest::itemIdsAsTheEngineReadsThem() {
    // The table path comes from the build as SHIBEI_ITEM_IDS_TABLE. Each line is an address, a
    // tab, then the id, with "-" meaning no id is expected.
    std::ifstream table(SHIBEI_ITEM_IDS_TABLE);
    QVERIFY(table.good());
    QJsonArray addresses;
    QStringList expected;
    for (std::string line; std::getline(table, line);) {
        const std::size_t tab = line.find('\t');
        // Blank lines, '#' comments and lines without a tab are skipped, so they add neither an
        // address nor an expectation.
        if (line.empty() || line[0] == '#' || tab == std::string::npos) {
            continue;
        }
        addresses.append(QString::fromStdString(line.substr(0, tab)));
        const std::string id = line.substr(tab + 1);
        expected.append(id == "-" ? QString() : QString::fromStdString(id));
    }
    // Guards against a missing or cut-short table, which would let the comparison loop pass on few
    // or no rows.
    QVERIFY(addresses.size() > 50);
    // An empty page is loaded so that runJavaScript has a document to run in.
    QVERIFY(show(QString()));
    // Both resources are pasted into one function so their declarations stay local to it. The
    // addresses go in as a compact JSON array literal and are mapped through itemIdOf, giving one
    // answer per address in table order.
    const QString script =
        QStringLiteral("(function () {\n") + scriptResource("item_id_rule.js") +
        scriptResource("item_id.js") + QStringLiteral("\nreturn ") +
        QString::fromUtf8(QJsonDocument(addresses).toJson(QJsonDocument::Compact)) +
        QStringLiteral(".map(function (address) { return itemIdOf(address); });\n})()");
    const QStringList ids = run(script).toStringList();
    QCOMPARE(ids.size(), expected.size());
    for (qsizetype i = 0; i < ids.size(); ++i) {
        // On a mismatch, the message names the address and what the page side returned for it.
        QVERIFY2(ids[i] == expected[i],
                 qPrintable(addresses[i].toString() + QStringLiteral(" gives ") + ids[i]));
    }
}

// What the page's own requests bring is kept for the item reader, fetch, XMLHttpRequest and
// JSONP alike, within its bounds (the program's are 200 answers, 2 MiB each, 16 MiB a page; the
// test's are smaller, so that the page stays small); what is no JSON is not kept.
void PageScriptsTest::answersKeptWithinTheirBounds() {
    // The large answer is 19×1024+11 = 19467 characters, under the 20480-character answer bound.
    // Eight of them make 155736, so a ninth would pass the 163840-character page bound. The huge
    // answer, at 22539 characters, exceeds one answer's bound.
    AnswerBounds bounds;
    bounds.answers = 40;
    bounds.answerChars = 20 * 1024;
    bounds.pageChars = 160 * 1024;
    // The page is itself loaded from this server, so every request below is same-origin.
    testing::LoopbackServer server;
    server.serve("/item.json", R"({"item": {"itemId": "600100200300", "title": "t"}})",
                 "application/json");
    server.serve("/page.html", "<!DOCTYPE html><title>x</title>", "text/html");
    server.serve("/not.json", "<html>not json</html>", "text/html");
    // Under one answer's bound, so that eight fill the page's and the ninth and tenth find no
    // room.
    server.serve("/large.json", "{\"pad\": \"" + std::string(19 * 1024, 'x') + "\"}",
                 "application/json");
    server.serve("/huge.json", "{\"pad\": \"" + std::string(22 * 1024, 'y') + "\"}",
                 "application/json");
    // Echoes n as a bare number, so the request for -1 is answered with {"n": -1}.
    server.server().Get(
        "/small.json", [](const httplib::Request& request, httplib::Response& answer) {
            answer.set_content("{\"n\": " + request.get_param_value("n") + "}", "application/json");
        });
    // Wraps the object in the named callback, which is how the JSONP answer reaches window.cb7.
    server.server().Get("/gateway", [](const httplib::Request& request, httplib::Response& answer) {
        answer.set_content(request.get_param_value("callback") + "({\"jsonp\": true})",
                           "application/javascript");
    });
    server.start();

    // Injected at document creation in the page's world, so the keeper is already present before
    // any page script makes a request. That is why it has to be inserted before load().
    QWebEngineScript keeper;
    keeper.setInjectionPoint(QWebEngineScript::DocumentCreation);
    keeper.setWorldId(QWebEngineScript::MainWorld);
    keeper.setSourceCode(dataAnswersScript(bounds));
    m_view->page()->scripts().insert(keeper);
    // The guard removes the keeper on every exit, including a failed QVERIFY, so the shared page
    // does not keep it.
    const auto removeKeeper = qScopeGuard([&] { m_view->page()->scripts().remove(keeper); });

    QSignalSpy loaded(m_view->page(), &QWebEnginePage::loadFinished);
    m_view->page()->load(QUrl(QString::fromStdString(server.url("/page.html"))));
    QVERIFY(loaded.wait(20000));
    // In the page's own world, as its scripts would ask.
    // One after another, so that what is kept does not hang on which answer came first.
    run(QStringLiteral(R"js(
        (async function () {
            window.stage = "item";
            await fetch("/item.json").then(function (a) { return a.text(); });
            window.stage = "jsonp";
            await new Promise(function (done) {
                window.cb7 = function (data) { window.gotJsonp = data.jsonp; done(); };
                var script = document.createElement("script");
                script.src = "/gateway?callback=cb7&t=1";
                document.head.appendChild(script);
            });
            window.stage = "xhr";
            await new Promise(function (done) {
                var xhr = new XMLHttpRequest();
                xhr.onload = done;
                xhr.open("GET", "/small.json?n=-1");
                xhr.send();
            });
            window.stage = "not json";
            await fetch("/not.json").then(function (a) { return a.text(); });
            for (var i = 0; i < 10; ++i) {
                await fetch(i < 9 ? "/large.json" : "/huge.json").then(function (a) { return a.text(); });
            }
            window.stage = "small";
            var asked = [];
            for (var j = 0; j < 40; ++j) asked.push(fetch("/small.json?n=" + j).then(function (a) { return a.text(); }));
            await Promise.all(asked);
            setTimeout(function () { window.allAnswered = true; }, 500);
        })();
        true;
    )js"),
        QWebEngineScript::MainWorld);
    // The async function returns before its requests finish, so the test polls. allAnswered is set
    // half a second after the last small answer, giving the keeper that long to record it.
    const bool answered = QTest::qWaitFor(
        [&] {
            return run(QStringLiteral("window.allAnswered === true && window.gotJsonp === true"),
                       QWebEngineScript::MainWorld)
                .toBool();
        },
        60000);
    // On a timeout, the message shows the stage the page's requests had reached.
    QVERIFY2(
        answered,
        qPrintable(
            QStringLiteral("the page's requests stopped at: ") +
            run(QStringLiteral("String(window.stage)"), QWebEngineScript::MainWorld).toString()));

    const QString kept = run(dataAnswersReadScript(), QWebEngineScript::MainWorld).toString();
    const QJsonArray answers = QJsonDocument::fromJson(kept.toUtf8()).array();
    // Ten answers are kept before the small fetches begin: the item, the JSONP answer, the XHR
    // answer and eight large ones. Twenty-nine small fetches then bring the count to the bound of
    // 40.
    QCOMPARE(answers.size(), bounds.answers);
    // The requests are made one after another, so the item's answer is kept first.
    QCOMPARE(answers[0].toObject().value("item").toObject().value("itemId").toString(),
             QStringLiteral("600100200300"));
    int jsonp = 0, largeOnes = 0, small = 0;
    qsizetype chars = 0;
    for (const QJsonValue& answer : answers) {
        const QJsonObject object = answer.toObject();
        jsonp += object.value("jsonp").toBool() ? 1 : 0;
        largeOnes += object.contains("pad") ? 1 : 0;
        small += object.contains("n") ? 1 : 0;
        // Any kept padding stays within one answer's bound, so the huge answer cannot appear
        // whole.
        QVERIFY(object.value("pad").toString().size() <= bounds.answerChars);
        chars += QJsonDocument(object).toJson(QJsonDocument::Compact).size();
    }
    QCOMPARE(jsonp, 1);
    QCOMPARE(largeOnes, 8);
    // 40 − 1 − 1 − 8 = 30 small answers: the XHR's n = −1 plus 29 of the fetched ones. /not.json
    // is not among them, because it is not JSON.
    QCOMPARE(small, bounds.answers - 1 - 1 - 8);
    // The summed compact sizes (155736 for the large answers plus a few hundred for the rest) must
    // stay within the page bound.
    QVERIFY(chars <= bounds.pageChars);
    server.stop();
}

} // namespace shibei::render
