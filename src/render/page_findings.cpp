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

} // namespace

PageFindings parseFindings(const QString& json) {
    PageFindings findings;
    const QJsonObject page = QJsonDocument::fromJson(json.toUtf8()).object();
    findings.address = page.value(QLatin1String("address")).toString();
    findings.passwordField = page.value(QLatin1String("password")).toBool();
    for (const QJsonValue& value : page.value(QLatin1String("found")).toArray()) {
        const QJsonObject item = value.toObject();
        Found found;
        found.kind =
            named(item.value(QLatin1String("k")).toString(), KindNames, Found::Kind::Address);
        found.frameAddress = item.value(QLatin1String("b")).toString();
        found.value = item.value(QLatin1String("v")).toString();
        found.width = item.value(QLatin1String("w")).toInt();
        found.height = item.value(QLatin1String("h")).toInt();
        found.group =
            named(item.value(QLatin1String("g")).toString(), GroupNames, engine::ImageGroup::Other);
        findings.found.push_back(std::move(found));
    }
    return findings;
}

std::vector<engine::RenderedLink> imagesOf(const std::vector<Found>& found,
                                           const std::vector<ImageRequest>& requests) {
    ImageList list;
    std::vector<bool> placed(requests.size(), false);
    for (const Found& item : found) {
        switch (item.kind) {
        case Found::Kind::Address:
            list.add(resolveAddress(item.frameAddress, item.value), item);
            break;
        case Found::Kind::Srcset:
            for (const QString& address : srcsetAddresses(item.value)) {
                list.add(resolveAddress(item.frameAddress, address), item);
            }
            break;
        case Found::Kind::Css:
            for (const QString& address : cssUrls(item.value)) {
                list.add(resolveAddress(item.frameAddress, address), item);
            }
            break;
        case Found::Kind::Frame: {
            // Its size is the frame's, not its images': they stand unsized.
            Found inFrame = item;
            inFrame.width = 0;
            inFrame.height = 0;
            const QString frameOrigin =
                originOf(QUrl(resolveAddress(item.frameAddress, item.value)));
            for (std::size_t i = 0; i < requests.size(); ++i) {
                if (!placed[i] && originOf(requests[i].initiator) == frameOrigin) {
                    placed[i] = true;
                    list.add(resolveAddress({}, requests[i].address.toString(QUrl::FullyEncoded)),
                             inFrame);
                }
            }
            break;
        }
        }
    }
    const Found unnamed;
    for (std::size_t i = 0; i < requests.size(); ++i) {
        if (!placed[i]) {
            list.add(resolveAddress({}, requests[i].address.toString(QUrl::FullyEncoded)), unnamed);
        }
    }
    return list.take();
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
