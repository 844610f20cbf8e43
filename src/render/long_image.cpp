#include "long_image.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

#include "engine/files.h"
#include "engine/native_path.h"
#include "text/gb18030.h"

namespace shibei::render {

namespace {

constexpr int JpegQuality = 90;
// JPEG counts its sides in 16 bits; libjpeg refuses a little less than that.
constexpr int MaxJpegSide = 65500;
// One part is painted whole in memory before it is encoded: this bounds that buffer (256 MB at
// four bytes a pixel), which for pictures of a usual description width is far above the height
// bound.
constexpr std::int64_t MaxPartPixels = std::int64_t{64} * 1024 * 1024;

struct Picture {
    QString path;
    QSize size; // as read, orientation applied
};

std::optional<QString> nativeName(const text::Text& path) {
    const std::optional<std::string> native = engine::nativePathOf(path);
    if (!native) {
        return std::nullopt;
    }
    return QString::fromStdString(*native);
}

QImage readPicture(const QString& path) {
    QImageReader reader(path);
    // As the page showed it.
    reader.setAutoTransform(true);
    return reader.read();
}

// The width that most pictures have; among widths as common as each other, the widest, so that
// fewer pictures lose detail to the scaling.
int commonWidth(const std::vector<Picture>& pictures) {
    std::map<int, int> counts;
    for (const Picture& picture : pictures) {
        ++counts[picture.size.width()];
    }
    int width = 0;
    int most = 0;
    for (const auto& [candidate, count] : counts) {
        if (count >= most) {
            width = candidate;
            most = count;
        }
    }
    return width;
}

int scaledHeight(QSize size, int width) {
    if (size.width() == width) {
        return size.height();
    }
    const std::int64_t height =
        (std::int64_t{size.height()} * width + size.width() / 2) / size.width();
    return static_cast<int>(std::clamp<std::int64_t>(height, 1, std::int64_t{MaxJpegSide} + 1));
}

text::Text gb18030(const char* utf8) {
    return text::utf8ToGb18030(utf8).value_or(text::Text());
}

std::optional<QByteArray> encodeJpeg(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpg");
    writer.setQuality(JpegQuality);
    if (!writer.write(image)) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace

LongImage writeLongImage(const std::vector<text::Text>& pictures, const text::Text& folder) {
    LongImage result;

    std::vector<Picture> readable;
    for (const text::Text& path : pictures) {
        const std::optional<QString> name = nativeName(path);
        if (!name) {
            continue;
        }
        const QImage image = readPicture(*name);
        if (!image.isNull() && image.width() > MaxSpacerSide && image.height() > MaxSpacerSide) {
            readable.push_back({*name, image.size()});
        }
    }
    const int width = commonWidth(readable);
    const std::int64_t partBound =
        std::min<std::int64_t>(MaxLongImageHeight, width > 0 ? MaxPartPixels / width : 0);

    // Parts as runs of pictures, each picture with its height at the common width. A picture that
    // the bounds refuse even on its own is left out like an unreadable one.
    struct Placed {
        std::size_t picture;
        int height;
    };
    std::vector<std::vector<Placed>> parts;
    std::vector<int> heights;
    for (std::size_t i = 0; i < readable.size(); ++i) {
        const int height = scaledHeight(readable[i].size, width);
        if (height > MaxJpegSide || std::int64_t{height} * width > MaxPartPixels) {
            continue;
        }
        if (parts.empty() || std::int64_t{heights.back()} + height > partBound) {
            parts.emplace_back();
            heights.push_back(0);
        }
        parts.back().push_back({i, height});
        heights.back() += height;
    }
    if (parts.empty()) {
        result.error = "no description picture could be read";
        return result;
    }

    const text::Text base = engine::folderWithSeparator(folder) + gb18030("长图");
    const text::Text jpg = gb18030(".jpg");
    std::vector<text::Text> names;
    if (parts.size() == 1) {
        names.push_back(base + jpg);
    } else {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            names.push_back(base + "-" + text::numberToText(static_cast<std::int32_t>(i + 1)) +
                            jpg);
        }
    }
    // An earlier run's picture stands in either form: this run leaves every part of it alone.
    std::vector<text::Text> taken = names;
    taken.push_back(base + jpg);
    taken.push_back(base + "-1" + jpg);
    for (const text::Text& name : taken) {
        if (engine::fileExists(name)) {
            result.alreadyThere = true;
            result.standing = engine::standingLongPicture(folder);
            return result;
        }
    }

    // Every part is encoded before the first is written, so that a picture that has gone or
    // changed since it was measured leaves no half set of parts behind.
    std::vector<QByteArray> encoded;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        QImage canvas(width, heights[p], QImage::Format_RGB32);
        if (canvas.isNull()) {
            result.error = "not enough memory for the long picture";
            return result;
        }
        // Transparent pictures stand on white, as the page showed them.
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        int top = 0;
        for (const Placed& placed : parts[p]) {
            QImage image = readPicture(readable[placed.picture].path);
            if (image.size() != readable[placed.picture].size) {
                result.error = "a description picture changed while it was read";
                return result;
            }
            if (image.width() != width) {
                image = image.scaled(width, placed.height, Qt::IgnoreAspectRatio,
                                     Qt::SmoothTransformation);
            }
            painter.drawImage(0, top, image);
            top += placed.height;
        }
        painter.end();
        std::optional<QByteArray> jpeg = encodeJpeg(canvas);
        if (!jpeg) {
            result.error = "the long picture could not be encoded as JPEG";
            return result;
        }
        encoded.push_back(std::move(*jpeg));
    }

    for (std::size_t p = 0; p < encoded.size(); ++p) {
        const text::Bytes body(encoded[p].cbegin(), encoded[p].cend());
        if (!engine::writeWholeFile(names[p], body)) {
            // Nothing half done: the parts already written go again.
            for (std::size_t q = 0; q < p; ++q) {
                if (const std::optional<std::string> native = engine::nativePathOf(names[q])) {
                    std::remove(native->c_str());
                }
            }
            result.error = "the long picture could not be written into the folder";
            return result;
        }
    }
    result.written = names;
    result.standing = names;
    result.width = width;
    result.heights = heights;
    return result;
}

} // namespace shibei::render
