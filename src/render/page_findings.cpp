#include "page_findings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QUrl>

#include <algorithm>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "address_resolution.h"
#include "engine/full_size.h"
#include "engine/item_id.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

using engine::ImageGroup;

// The gather script's names for its groups and kinds; a name it does not know gives fallback.
template <typename Value, std::size_t N>
Value named(const QString& name, const std::pair<const char*, Value> (&names)[N], Value fallback) {
    for (const auto& [text, value] : names) {
        if (name == QLatin1String(text)) {
            return value;
        }
    }
    return fallback;
}

constexpr std::pair<const char*, ImageGroup> GroupNames[] = {
    {"main", ImageGroup::Main},
    {"colour", ImageGroup::Colour},
    {"description", ImageGroup::Description},
    {"video", ImageGroup::Video},
    {"poster", ImageGroup::Poster},
    {"others", ImageGroup::OtherItems},
};

constexpr std::pair<const char*, Found::Kind> KindNames[] = {
    {"s", Found::Kind::Srcset},
    {"c", Found::Kind::Css},
    {"f", Found::Kind::Frame},
};

// Where one address shows in two roles, the first here wins: a colour's picture that the gallery
// shows too is the colour's; this item's roles all come before other items'.
int rankOf(ImageGroup group) {
    switch (group) {
    case ImageGroup::Colour:
        return 0;
    case ImageGroup::Main:
        return 1;
    case ImageGroup::Description:
        return 2;
    case ImageGroup::Video:
        return 3;
    case ImageGroup::Poster:
        return 4;
    case ImageGroup::Other:
        return 5;
    case ImageGroup::OtherItems:
        break;
    }
    return 6;
}

QString originOf(const QUrl& address) {
    return address
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

text::Text gb18030Of(const QString& value) {
    return text::utf8ToGb18030(value.toStdString()).value_or(text::Text());
}

text::Text fullSizeAddress(const QString& frameAddress, const QString& reference) {
    const QString absolute = resolveAddress(frameAddress, reference);
    return absolute.isEmpty() ? text::Text() : engine::fullSizeOf(absolute.toStdString()).address;
}

engine::RenderedLink linkOf(const text::Text& address, ImageGroup group) {
    engine::RenderedLink link;
    link.address = address;
    link.group = group;
    return link;
}

// What the page's data says about pictures, by full-size address, and whose item this is.
struct ItemData {
    QString ownId;
    std::vector<text::Text> gallery; // data order, each once
    std::unordered_map<text::Text, std::size_t> galleryAt;
    std::vector<text::Text> colourPictures; // data order, each once
    std::unordered_map<text::Text, std::vector<text::Text>> colourNames;
    QString description; // absolute, without its fragment
    text::Text video;    // full size; empty when the data names none
    text::Text poster;
    std::unordered_set<text::Text> shop; // the shop's logo and banners, full size

    explicit ItemData(const PageFindings& findings) {
        const PageItem& item = findings.item;
        ownId = itemIdOfAddress(findings.address);
        if (ownId.isEmpty()) {
            ownId = item.id;
        }
        for (const QString& picture : item.gallery) {
            const text::Text full = fullSizeAddress(findings.address, picture);
            if (!full.empty() && galleryAt.emplace(full, gallery.size()).second) {
                gallery.push_back(full);
            }
        }
        for (const ColourChoice& choice : item.colours) {
            const text::Text full = fullSizeAddress(findings.address, choice.image);
            if (full.empty()) {
                continue;
            }
            auto [names, fresh] = colourNames.try_emplace(full);
            if (fresh) {
                colourPictures.push_back(full);
            }
            names->second.push_back(gb18030Of(choice.name));
        }
        if (!item.video.isEmpty()) {
            video = fullSizeAddress(findings.address, item.video);
        }
        if (!item.poster.isEmpty()) {
            poster = fullSizeAddress(findings.address, item.poster);
        }
        for (const QString& picture : item.shop) {
            shop.insert(fullSizeAddress(findings.address, picture));
        }
        const QString desc = resolveAddress(findings.address, item.description);
        description = QUrl(desc).adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
    }

    // The role of one showing of a picture, and whether the data decided it: the data's word
    // where it has one (a swatch that shows a gallery picture stays a colour's where the data
    // names no colours), then a link or card of another item, then the page's structure.
    std::pair<ImageGroup, bool> groupOf(const text::Text& full, const Found& where) const {
        if (!video.empty() && full == video) {
            return {ImageGroup::Video, true};
        }
        if (colourNames.count(full) != 0) {
            return {ImageGroup::Colour, true};
        }
        if (galleryAt.count(full) != 0) {
            const bool swatch = where.group == ImageGroup::Colour && colourNames.empty();
            return {swatch ? ImageGroup::Colour : ImageGroup::Main, !swatch};
        }
        // A poster that the gallery names too is the gallery's: each picture once.
        if (!poster.empty() && full == poster) {
            return {ImageGroup::Poster, true};
        }
        if (!ownId.isEmpty() && !where.link.isEmpty()) {
            const QString linked = itemIdOfAddress(where.link);
            if (!linked.isEmpty() && linked != ownId) {
                return {ImageGroup::OtherItems, false};
            }
        }
        return {where.group, false};
    }

    bool isDescription(const QString& frame) const {
        return !description.isEmpty() &&
               QUrl(frame).adjusted(QUrl::RemoveFragment).toString(QUrl::FullyEncoded) ==
                   description;
    }
};

// Collects the page's pictures in order, each full-size address once.
class ImageList {
public:
    explicit ImageList(const ItemData& data) : m_data(data) {}

    void add(const QString& absolute, const Found& where) {
        if (absolute.isEmpty()) {
            return;
        }
        const engine::FullSize full = engine::fullSizeOf(absolute.toStdString());
        const auto [group, fromData] = m_data.groupOf(full.address, where);
        const bool shown = where.width > 0 || where.height > 0;
        const bool furniture =
            shown && where.width < FurnitureBelow && where.height < FurnitureBelow && !full.trimmed;
        const auto [at, fresh] = m_places.emplace(full.address, m_links.size());
        if (fresh) {
            engine::RenderedLink link = linkOf(full.address, group);
            link.furniture = furniture;
            link.width = where.width;
            link.height = where.height;
            link.roleFromData = fromData;
            m_links.push_back(std::move(link));
            m_marks.emplace_back();
        }
        engine::RenderedLink& link = m_links[at->second];
        Marks& marks = m_marks[at->second];
        if (!fresh) {
            // Furniture only where every place that shows it shows it as such; a place of
            // unknown size (a request, a frame's image) does not vote. The largest showing
            // counts.
            if (shown) {
                link.furniture = marks.shown ? link.furniture && furniture : furniture;
            }
            link.width = std::max(link.width, where.width);
            link.height = std::max(link.height, where.height);
            if (rankOf(group) < rankOf(link.group)) {
                link.group = group;
                link.roleFromData = fromData;
            }
        }
        marks.shown = marks.shown || shown;
        marks.shopHeader = marks.shopHeader || where.shopHeader;
        marks.notItems = marks.notItems || where.notItems || m_data.shop.count(full.address) != 0;
        // Its own size only where the page loaded the picture itself, not a variant of it.
        if (!full.trimmed && where.naturalWidth > 0 && where.naturalHeight > 0) {
            link.naturalWidth = std::max(link.naturalWidth, where.naturalWidth);
            link.naturalHeight = std::max(link.naturalHeight, where.naturalHeight);
            marks.spacer = marks.spacer || (where.naturalWidth <= SpacerAtMost &&
                                            where.naturalHeight <= SpacerAtMost);
        }
        if (where.choice >= 0 &&
            std::none_of(marks.choices.begin(), marks.choices.end(),
                         [&](const auto& choice) { return choice.first == where.choice; }) &&
            marks.choices.size() < MaxChoices) {
            marks.choices.emplace_back(where.choice, where.choiceName);
        }
    }

    std::vector<engine::RenderedLink> take() {
        for (std::size_t i = 0; i < m_links.size(); ++i) {
            engine::RenderedLink& link = m_links[i];
            const Marks& marks = m_marks[i];
            link.logo = marks.shopHeader && link.group == ImageGroup::Other;
            // What the data names as the item's stays the item's wherever the page put it.
            const bool notItems = marks.notItems && !link.roleFromData;
            link.furniture = link.furniture || link.logo || marks.spacer || notItems;
            if (link.group == ImageGroup::Colour) {
                link.colours = coloursOf(link.address, m_marks[i]);
            }
        }
        return ordered();
    }

private:
    static constexpr std::size_t MaxChoices = 1000;

    struct Marks {
        bool shown = false; // some place showed it with a size
        bool shopHeader = false;
        bool notItems = false;                        // a QR code, a fixed bar's
        bool spacer = false;                          // its own size is a spacer's
        std::vector<std::pair<int, QString>> choices; // page order
    };

    std::vector<text::Text> coloursOf(const text::Text& address, const Marks& marks) const {
        const auto named = m_data.colourNames.find(address);
        if (named != m_data.colourNames.end()) {
            return named->second;
        }
        std::vector<text::Text> names;
        for (const auto& choice : marks.choices) {
            names.push_back(gb18030Of(choice.second));
        }
        return names;
    }

    // The gallery in its order where the page's data gives one, at the place of its first
    // picture, with the data's pictures that the page did not show; the data's colour pictures
    // that it did not show follow the shown colours.
    std::vector<engine::RenderedLink> ordered() {
        std::vector<engine::RenderedLink> gallery;
        for (const text::Text& address : m_data.gallery) {
            const auto at = m_places.find(address);
            if (at == m_places.end()) {
                gallery.push_back(linkOf(address, ImageGroup::Main));
                gallery.back().roleFromData = true;
            } else if (m_links[at->second].group == ImageGroup::Main) {
                gallery.push_back(m_links[at->second]);
            }
        }
        for (const engine::RenderedLink& link : m_links) {
            if (link.group == ImageGroup::Main && m_data.galleryAt.count(link.address) == 0) {
                gallery.push_back(link);
            }
        }
        std::vector<engine::RenderedLink> colours;
        for (const text::Text& address : m_data.colourPictures) {
            if (m_places.count(address) == 0) {
                engine::RenderedLink link = linkOf(address, ImageGroup::Colour);
                link.colours = m_data.colourNames.at(address);
                link.roleFromData = true;
                colours.push_back(std::move(link));
            }
        }
        // A player that plays a blob: or makes its <video> only when clicked shows no address:
        // the data's video and poster stand at the end.
        for (const auto& [address, group] : {std::pair{m_data.video, ImageGroup::Video},
                                             std::pair{m_data.poster, ImageGroup::Poster}}) {
            if (!address.empty() && m_places.count(address) == 0 &&
                m_data.galleryAt.count(address) == 0 && m_data.colourNames.count(address) == 0) {
                engine::RenderedLink link = linkOf(address, group);
                link.roleFromData = true;
                m_links.push_back(std::move(link));
                m_marks.emplace_back();
                m_places.emplace(address, m_links.size() - 1);
            }
        }
        const auto firstMain = std::find_if(m_links.begin(), m_links.end(), [](const auto& link) {
            return link.group == ImageGroup::Main;
        });
        const auto lastColour =
            std::find_if(m_links.rbegin(), m_links.rend(),
                         [](const auto& link) { return link.group == ImageGroup::Colour; });
        const auto append = [](std::vector<engine::RenderedLink>& to,
                               std::vector<engine::RenderedLink>& from) {
            std::move(from.begin(), from.end(), std::back_inserter(to));
            from.clear();
        };
        std::vector<engine::RenderedLink> result;
        if (firstMain == m_links.end()) {
            append(result, gallery);
        }
        if (lastColour == m_links.rend()) {
            append(result, colours);
        }
        for (auto link = m_links.begin(); link != m_links.end(); ++link) {
            if (link == firstMain) {
                append(result, gallery);
            }
            if (link->group != ImageGroup::Main) {
                result.push_back(std::move(*link));
            }
            if (lastColour != m_links.rend() && link == std::prev(lastColour.base())) {
                append(result, colours);
            }
        }
        m_links.clear();
        m_places.clear();
        return result;
    }

    const ItemData& m_data;
    std::vector<engine::RenderedLink> m_links;
    std::vector<Marks> m_marks; // per link
    std::unordered_map<text::Text, std::size_t> m_places;
};

std::vector<Found> foundIn(const QJsonArray& items) {
    std::vector<Found> found;
    for (const QJsonValue& value : items) {
        const QJsonObject item = value.toObject();
        Found one;
        one.kind =
            named(item.value(QLatin1String("k")).toString(), KindNames, Found::Kind::Address);
        one.frameAddress = item.value(QLatin1String("b")).toString();
        one.value = item.value(QLatin1String("v")).toString();
        one.width = item.value(QLatin1String("w")).toInt();
        one.height = item.value(QLatin1String("h")).toInt();
        const QString group = item.value(QLatin1String("g")).toString();
        one.group = named(group, GroupNames, ImageGroup::Other);
        one.shopHeader = group == QLatin1String("header");
        one.link = item.value(QLatin1String("l")).toString();
        one.choice = item.value(QLatin1String("o")).toInt(-1);
        one.choiceName = item.value(QLatin1String("n")).toString();
        one.naturalWidth = item.value(QLatin1String("nw")).toInt();
        one.naturalHeight = item.value(QLatin1String("nh")).toInt();
        one.notItems = item.value(QLatin1String("q")).toBool();
        found.push_back(std::move(one));
    }
    return found;
}

PageItem itemIn(const QJsonObject& item) {
    const auto string = [&item](const char* name) {
        return item.value(QLatin1String(name)).toString();
    };
    PageItem read;
    read.id = string("id");
    read.title = string("title");
    read.price = string("price");
    read.ogTitle = string("og");
    read.heading = string("h1");
    read.documentTitle = string("doc");
    read.description = string("desc");
    read.video = string("video");
    read.poster = string("poster");
    for (const QJsonValue& picture : item.value(QLatin1String("shop")).toArray()) {
        read.shop.append(picture.toString());
    }
    for (const QJsonValue& picture : item.value(QLatin1String("gallery")).toArray()) {
        read.gallery.append(picture.toString());
    }
    for (const QJsonValue& value : item.value(QLatin1String("colours")).toArray()) {
        const QJsonObject choice = value.toObject();
        read.colours.push_back({choice.value(QLatin1String("n")).toString(),
                                choice.value(QLatin1String("v")).toString()});
    }
    return read;
}

QString collapsed(const QString& text) {
    return text.simplified();
}

} // namespace

PageFindings parseFindings(const QString& json) {
    PageFindings findings;
    const QJsonObject page = QJsonDocument::fromJson(json.toUtf8()).object();
    findings.address = page.value(QLatin1String("address")).toString();
    findings.passwordField = page.value(QLatin1String("password")).toBool();
    findings.verificationShown = page.value(QLatin1String("verify")).toBool();
    findings.full = page.value(QLatin1String("full")).toBool();
    findings.found = foundIn(page.value(QLatin1String("found")).toArray());
    for (const QJsonValue& value : page.value(QLatin1String("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        findings.frames.push_back({frame.value(QLatin1String("href")).toString(),
                                   foundIn(frame.value(QLatin1String("found")).toArray())});
    }
    findings.item = itemIn(page.value(QLatin1String("item")).toObject());
    return findings;
}

namespace {

// Walks the findings in page order into the list; a frame marker brings in what its frame sent
// back, or its requests when it sent nothing. Each frame's findings and each request are placed
// once.
class Placement {
public:
    Placement(const ItemData& data, const std::vector<FrameFindings>& frames,
              const std::vector<ImageRequest>& requests)
        : m_data(data), m_frames(frames), m_requests(requests), m_framePlaced(frames.size(), false),
          m_requestPlaced(requests.size(), false), m_list(data) {}

    // frame: the marker of the frame that sent found back, and its choices' first number (each
    // frame numbers its colour choices from 0).
    void place(const std::vector<Found>& found, const Found* frame, int firstChoice = 0) {
        for (const Found& given : found) {
            Found item = given;
            if (item.choice >= 0) {
                item.choice += firstChoice;
            }
            // Inside a frame, the frame's role stands for the page's own regions: a description
            // frame's header is the description's.
            if (frame != nullptr && item.group == ImageGroup::Other) {
                item.group = frame->group;
                item.shopHeader = frame->shopHeader;
                item.link = item.link.isEmpty() ? frame->link : item.link;
            }
            switch (item.kind) {
            case Found::Kind::Address:
                m_list.add(resolveAddress(item.frameAddress, item.value), item);
                break;
            case Found::Kind::Srcset:
                for (const QString& address : srcsetAddresses(item.value)) {
                    m_list.add(resolveAddress(item.frameAddress, address), item);
                }
                break;
            case Found::Kind::Css:
                for (const QString& address : cssUrls(item.value)) {
                    m_list.add(resolveAddress(item.frameAddress, address), item);
                }
                break;
            case Found::Kind::Frame:
                placeFrame(item);
                break;
            }
        }
    }

    std::vector<engine::RenderedLink> finish() { return m_list.take(); }

private:
    void placeFrame(Found marker) {
        const QString address = resolveAddress(marker.frameAddress, marker.value);
        if (m_data.isDescription(address) && marker.group == ImageGroup::Other) {
            marker.group = ImageGroup::Description;
            marker.shopHeader = false;
        }
        const QString origin = originOf(QUrl(address));
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            if (!m_framePlaced[i] && originOf(QUrl(m_frames[i].address)) == origin) {
                m_framePlaced[i] = true;
                if (!m_frames[i].found.empty()) {
                    place(m_frames[i].found, &marker, static_cast<int>(i + 1) * ChoicesPerFrame);
                    return;
                }
                break;
            }
        }
        // A frame that sent nothing back: its requests stand for its reading. Their size is
        // not the frame's.
        Found inFrame = marker;
        inFrame.width = 0;
        inFrame.height = 0;
        for (std::size_t i = 0; i < m_requests.size(); ++i) {
            if (!m_requestPlaced[i] && originOf(m_requests[i].initiator) == origin) {
                m_requestPlaced[i] = true;
                m_list.add(resolveAddress({}, m_requests[i].address.toString(QUrl::FullyEncoded)),
                           inFrame);
            }
        }
    }

    // The gather script numbers at most this many findings in a frame.
    static constexpr int ChoicesPerFrame = 100000;

    const ItemData& m_data;
    const std::vector<FrameFindings>& m_frames;
    const std::vector<ImageRequest>& m_requests;
    std::vector<bool> m_framePlaced;
    std::vector<bool> m_requestPlaced;
    ImageList m_list;
};

} // namespace

engine::RenderedItem renderedItemOf(const PageFindings& findings,
                                    const std::vector<ImageRequest>& requests) {
    const ItemData data(findings);
    Placement placement(data, findings.frames, requests);
    placement.place(findings.found, nullptr);
    engine::RenderedItem item;
    // The address's own id is the plan's to take; the data's stands in where it names none.
    if (itemIdOfAddress(findings.address).isEmpty()) {
        item.id = findings.item.id.toStdString();
    }
    item.title = gb18030Of(itemTitleOf(findings.item));
    item.price = gb18030Of(findings.item.price);
    item.links = placement.finish();
    // The data's colour choices that have no picture are named in the item's record, each once
    // and only where no picture shows a choice of that name.
    for (const ColourChoice& choice : findings.item.colours) {
        const text::Text name = gb18030Of(choice.name);
        const bool pictured =
            !fullSizeAddress(findings.address, choice.image).empty() ||
            std::any_of(item.links.begin(), item.links.end(), [&](const engine::RenderedLink& l) {
                return std::find(l.colours.begin(), l.colours.end(), name) != l.colours.end();
            });
        auto& without = item.colourNamesWithoutPicture;
        if (!name.empty() && !pictured &&
            std::find(without.begin(), without.end(), name) == without.end()) {
            without.push_back(name);
        }
    }
    return item;
}

QString itemIdOfAddress(const QString& address) {
    return QString::fromStdString(engine::itemIdOf(address.toStdString()));
}

namespace {

// The document's title without the shop's name: after a spaced separator when what follows is
// short, after a bare "-" or "_" when what follows names a shop.
QString withoutShopName(const QString& title) {
    static const QRegularExpression Spaced(QStringLiteral(R"re(\s+[-–—|_｜]\s+|｜)re"));
    static const QRegularExpression Bare(QStringLiteral("[-_|]"));
    static const QRegularExpression ShopWord(
        QStringLiteral("淘宝|天猫|taobao|tmall|店|shop|store|mall|官方|旗舰"),
        QRegularExpression::CaseInsensitiveOption);
    constexpr qsizetype ShopNameAtMost = 30;
    qsizetype cut = -1;
    qsizetype rest = -1;
    for (auto match = Spaced.globalMatch(title); match.hasNext();) {
        const auto found = match.next();
        cut = found.capturedStart();
        rest = found.capturedEnd();
    }
    if (cut > 0 && title.size() - rest <= ShopNameAtMost) {
        return title.left(cut).trimmed();
    }
    const qsizetype bare = title.lastIndexOf(Bare);
    if (bare > 0 && ShopWord.match(title.mid(bare + 1)).hasMatch()) {
        return title.left(bare).trimmed();
    }
    return title;
}

} // namespace

QString itemTitleOf(const PageItem& item) {
    for (const QString* title : {&item.title, &item.ogTitle, &item.heading}) {
        const QString clean = collapsed(*title);
        if (!clean.isEmpty()) {
            return clean;
        }
    }
    return withoutShopName(collapsed(item.documentTitle));
}

bool looksLikeLogin(bool passwordField, const QString& shown, const QString& requested) {
    if (passwordField) {
        return true;
    }
    const QUrl at(shown);
    return at != QUrl(requested) && at.path().contains(QLatin1String("login"), Qt::CaseInsensitive);
}

bool looksLikeLogin(const PageFindings& findings, const QString& requested) {
    return looksLikeLogin(findings.passwordField, findings.address, requested);
}

const VerificationAddresses& verificationAddresses() {
    // What the big marketplaces' anti-robot walls (and the captcha services that sites embed)
    // put into the address they redirect to: /_____tmd_____/punish, /sec/verify, /security-check,
    // sec.example.com/..., captcha.example.com/...
    static const VerificationAddresses addresses{
        {"punish", "captcha", "verify", "security-check", "securitycheck", "checkcode", "nocaptcha",
         "antibot", "x5sec"},
        {"sec", "captcha", "verify"},
    };
    return addresses;
}

bool looksLikeVerification(const PageFindings& findings, const QString& requested) {
    return looksLikeVerification(findings.passwordField, findings.verificationShown,
                                 findings.address, requested);
}

bool looksLikeVerification(bool passwordField, bool verificationShown, const QString& at,
                           const QString& requested) {
    if (passwordField) {
        return false;
    }
    if (verificationShown) {
        return true;
    }
    // An address of the site's own that names such a word is the item's as it was asked for.
    const QUrl shown(at);
    const QUrl asked(requested);
    if (shown.isEmpty() ||
        shown.adjusted(QUrl::RemoveFragment) == asked.adjusted(QUrl::RemoveFragment)) {
        return false;
    }
    const VerificationAddresses& table = verificationAddresses();
    if (shown.host() != asked.host()) {
        const QString label = shown.host().section(QLatin1Char('.'), 0, 0);
        for (const char* word : table.hostLabels) {
            if (label.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) {
                return true;
            }
        }
    }
    const QStringList segments = shown.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString& segment : segments) {
        for (const char* word : table.pathWords) {
            if (segment.contains(QLatin1String(word), Qt::CaseInsensitive)) {
                return true;
            }
        }
    }
    return false;
}

} // namespace shibei::render
