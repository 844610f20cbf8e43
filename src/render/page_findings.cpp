#include "page_findings.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <unordered_map>
#include <utility>

#include "address_resolution.h"
#include "engine/full_size.h"

namespace shibei::render {

namespace {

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

constexpr std::pair<const char*, engine::ImageGroup> GroupNames[] = {
    {"main", engine::ImageGroup::Main},
    {"colour", engine::ImageGroup::Colour},
    {"description", engine::ImageGroup::Description},
};

constexpr std::pair<const char*, Found::Kind> KindNames[] = {
    {"s", Found::Kind::Srcset},
    {"c", Found::Kind::Css},
    {"f", Found::Kind::Frame},
};

QString originOf(const QUrl& address) {
    return address
        .adjusted(QUrl::RemovePath | QUrl::RemoveQuery | QUrl::RemoveFragment |
                  QUrl::RemoveUserInfo)
        .toString(QUrl::FullyEncoded);
}

// Collects the page's images in order, each full-size address once.
class ImageList {
public:
    void add(const QString& absolute, const Found& where) {
        if (absolute.isEmpty()) {
            return;
        }
        const engine::FullSize full = engine::fullSizeOf(absolute.toStdString());
        const bool shown = where.width > 0 || where.height > 0;
        const bool furniture =
            shown && where.width < FurnitureBelow && where.height < FurnitureBelow && !full.trimmed;
        const auto [at, fresh] = m_places.emplace(full.address, m_links.size());
        if (fresh) {
            m_links.push_back({full.address, where.group, furniture, where.width, where.height});
            m_shown.push_back(shown);
            return;
        }
        // Furniture only where every place that shows it shows it as such; a place of unknown
        // size (a request, a frame's image) does not vote. The largest showing counts.
        engine::RenderedLink& link = m_links[at->second];
        if (shown) {
            link.furniture = m_shown[at->second] ? link.furniture && furniture : furniture;
            m_shown[at->second] = true;
        }
        link.width = std::max(link.width, where.width);
        link.height = std::max(link.height, where.height);
    }
    std::vector<engine::RenderedLink> take() { return std::move(m_links); }

private:
    std::vector<engine::RenderedLink> m_links;
    std::vector<bool> m_shown; // per link: some place showed it with a size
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
        one.group =
            named(item.value(QLatin1String("g")).toString(), GroupNames, engine::ImageGroup::Other);
        found.push_back(std::move(one));
    }
    return found;
}

} // namespace

PageFindings parseFindings(const QString& json) {
    PageFindings findings;
    const QJsonObject page = QJsonDocument::fromJson(json.toUtf8()).object();
    findings.address = page.value(QLatin1String("address")).toString();
    findings.passwordField = page.value(QLatin1String("password")).toBool();
    findings.found = foundIn(page.value(QLatin1String("found")).toArray());
    for (const QJsonValue& value : page.value(QLatin1String("frames")).toArray()) {
        const QJsonObject frame = value.toObject();
        findings.frames.push_back({frame.value(QLatin1String("href")).toString(),
                                   foundIn(frame.value(QLatin1String("found")).toArray())});
    }
    return findings;
}

namespace {

// Walks the findings in page order into the list; a frame marker brings in what its frame sent
// back and the frame's requests. Each frame's findings and each request are placed once.
class Placement {
public:
    Placement(const std::vector<FrameFindings>& frames, const std::vector<ImageRequest>& requests)
        : m_frames(frames), m_requests(requests), m_framePlaced(frames.size(), false),
          m_requestPlaced(requests.size(), false) {}

    void place(const std::vector<Found>& found, const engine::ImageGroup* frameGroup) {
        for (const Found& given : found) {
            Found item = given;
            if (frameGroup != nullptr && item.group == engine::ImageGroup::Other) {
                item.group = *frameGroup;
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

    // Requests that nothing on the page named: at the end, unsized.
    std::vector<engine::RenderedLink> finish() {
        const Found unnamed;
        for (std::size_t i = 0; i < m_requests.size(); ++i) {
            if (!m_requestPlaced[i]) {
                m_list.add(requestAddress(i), unnamed);
            }
        }
        return m_list.take();
    }

private:
    QString requestAddress(std::size_t i) const {
        return resolveAddress({}, m_requests[i].address.toString(QUrl::FullyEncoded));
    }

    void placeFrame(const Found& marker) {
        const QString origin = originOf(QUrl(resolveAddress(marker.frameAddress, marker.value)));
        for (std::size_t i = 0; i < m_frames.size(); ++i) {
            if (!m_framePlaced[i] && originOf(QUrl(m_frames[i].address)) == origin) {
                m_framePlaced[i] = true;
                place(m_frames[i].found, &marker.group);
                break;
            }
        }
        // Its requests, for what the frame's own reading missed; its size is not theirs.
        Found inFrame = marker;
        inFrame.width = 0;
        inFrame.height = 0;
        for (std::size_t i = 0; i < m_requests.size(); ++i) {
            if (!m_requestPlaced[i] && originOf(m_requests[i].initiator) == origin) {
                m_requestPlaced[i] = true;
                m_list.add(requestAddress(i), inFrame);
            }
        }
    }

    const std::vector<FrameFindings>& m_frames;
    const std::vector<ImageRequest>& m_requests;
    std::vector<bool> m_framePlaced;
    std::vector<bool> m_requestPlaced;
    ImageList m_list;
};

} // namespace

std::vector<engine::RenderedLink> imagesOf(const std::vector<Found>& found,
                                           const std::vector<FrameFindings>& frames,
                                           const std::vector<ImageRequest>& requests) {
    Placement placement(frames, requests);
    placement.place(found, nullptr);
    return placement.finish();
}

bool looksLikeLogin(const PageFindings& findings, const QString& requested) {
    if (findings.passwordField) {
        return true;
    }
    const QUrl shown(findings.address);
    return shown != QUrl(requested) &&
           shown.path().contains(QLatin1String("login"), Qt::CaseInsensitive);
}

} // namespace shibei::render
