#include "item_site.h"

#include <utility>

namespace shibei::testing {

namespace {

std::string withBase(std::string body, const std::string& base) {
    static const std::string placeholder = "{base}";
    for (auto at = body.find(placeholder); at != std::string::npos;
         at = body.find(placeholder, at + base.size())) {
        body.replace(at, placeholder.size(), base);
    }
    return body;
}

// GBK bytes: the title reads "商品详情-拾贝小店", the alt text "主图". The page names its script
// the way item pages do, inside g_config.dynamicScript("..."), and its description page in a
// "descUrl":"..." pair. One image stands in an unquoted style attribute, url(...) without quotes:
// only the ")"-to-quote preparation ends its link at the ")" rather than at the next quote.
const char* const ItemPage = R"(<html><head>
<meta http-equiv="Content-Type" content="text/html; charset=gbk">
<title>)"
                             "\xc9\xcc\xc6\xb7\xcf\xea\xc7\xe9-\xca\xb0\xb1\xb4\xd0\xa1\xb5\xea"
                             R"(</title>
<link rel="stylesheet" href="{base}/css/base.css">
<link rel="stylesheet" href="{base}/css/item.css?v=2">
<script>
var g_config = {"descUrl":"{base}/desc.htm","sellerId":1};
g_config.dynamicScript("{base}/config.js");
</script>
</head><body>
<img src="{base}/img/main.jpg_60x60.jpg" alt=")"
                             "\xd6\xf7\xcd\xbc"
                             R"(">
<div style=background:url({base}/img/bg.jpg)></div>
<img src="{base}/img/logo.png">
<img data-src="{base}/img/thumb.jpg_.webp">
</body></html>
)";

const char* const ConfigScript = R"(var skuImages = ["{base}/img/sku1.jpg", "{base}/img/sku2.gif"];
)";

// main.jpg again: the item page names it too.
const char* const DescriptionPage =
    R"(var desc='<p><img src="{base}/img/desc1.jpg"><img src="{base}/img/main.jpg"></p>';
)";

const char* const BaseStylesheet = R"(.a{background:url({base}/img/sprite.jpg) no-repeat}
.b{background:url('{base}/img/icon.png')}
)";

// bg.jpg again: the item page names it too.
const char* const ItemStylesheet = R"(.c{background:url("{base}/img/bg.jpg")}
.d{background-image:url({base}/img/css2.jpg)}
)";

const char* const Images[] = {"main.jpg",   "bg.jpg",   "thumb.jpg", "sku1.jpg", "desc1.jpg",
                              "sprite.jpg", "css2.jpg", "logo.png",  "sku2.gif", "icon.png"};

// What the job does with ".jpg": the image links in the order listed, and which of them are new.
const char* const ListedImages[] = {"main.jpg", "bg.jpg",     "thumb.jpg", "sku1.jpg", "desc1.jpg",
                                    "main.jpg", "sprite.jpg", "bg.jpg",    "css2.jpg"};
const char* const SavedImages[] = {"main.jpg",  "bg.jpg",     "thumb.jpg", "sku1.jpg",
                                   "desc1.jpg", "sprite.jpg", "css2.jpg"};

} // namespace

void serveWithBase(LoopbackServer& server, const std::string& path, std::string body,
                   std::string contentType, int status) {
    server.server().Get(path, [&server, body = std::move(body),
                               contentType = std::move(contentType),
                               status](const httplib::Request&, httplib::Response& response) {
        response.status = status;
        response.set_content(withBase(body, server.base()), contentType.c_str());
    });
}

ItemSite::ItemSite(LoopbackServer& server) : m_server(server) {
    serveWithBase(server, "/item.htm", ItemPage);
    serveWithBase(server, "/config.js", ConfigScript, "application/javascript");
    serveWithBase(server, "/desc.htm", DescriptionPage, "application/javascript");
    serveWithBase(server, "/css/base.css", BaseStylesheet, "text/css");
    serveWithBase(server, "/css/item.css", ItemStylesheet, "text/css");
    for (const char* name : Images) {
        server.serve(std::string("/img/") + name, imageBody(name), "image/jpeg");
    }
}

std::string ItemSite::pageUrl() const {
    return m_server.url("/item.htm");
}

std::string ItemSite::imageBody(const std::string& fileName) {
    // Zero and high bytes, so a file that is not written byte for byte shows.
    return std::string("\xff\xd8\xff\0", 4) + fileName + "\r\n\x80\xff\xd9";
}

std::vector<std::string> ItemSite::listedImages() const {
    std::vector<std::string> links;
    for (const char* name : ListedImages) {
        links.push_back(m_server.url(std::string("/img/") + name));
    }
    return links;
}

std::vector<std::string> ItemSite::listedStylesheets() const {
    return {m_server.url("/css/base.css"), m_server.url("/css/item.css?v=2")};
}

std::map<std::string, std::string> ItemSite::savedFiles() const {
    std::map<std::string, std::string> files;
    for (const char* name : SavedImages) {
        files[name] = imageBody(name);
    }
    return files;
}

std::vector<std::string> ItemSite::requestTargets() const {
    return {"/item.htm",    "/img/main.jpg", "/img/bg.jpg",     "/img/thumb.jpg",
            "/config.js",   "/img/sku1.jpg", "/desc.htm",       "/img/desc1.jpg",
            "/item.htm",    "/css/base.css", "/img/sprite.jpg", "/css/item.css?v=2",
            "/img/css2.jpg"};
}

} // namespace shibei::testing
