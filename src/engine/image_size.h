#pragma once

// A picture's own width and height, read from the header of its bytes: JPEG (its frame header,
// past the APPn segments before it), PNG (IHDR), GIF (the logical screen), WebP (VP8, VP8L,
// VP8X) and BMP (a top-down one's height too). Video, AVIF, HEIF and anything else have none.
// The item record writes it, so that it says what the file is, not how large a run of the page
// happened to show it.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/text.h"

namespace shibei::engine {

struct ImageSize {
    int width = 0;
    int height = 0;
    bool operator==(const ImageSize&) const = default;
};

// Reads the size as the bytes pass by, in the order of the file, piece by piece: the saver feeds
// it a download as the download streams to the disk, so the file is never read again. It holds
// a few dozen bytes at most; a JPEG's segments before its frame header are skipped by their
// lengths, never kept, so an EXIF or ICC segment of any size costs nothing but the bytes' passing.
// It gives up past MaxSizeScan bytes. Thread: one at a time.
class ImageSizeReader {
public:
    // How far into a file its frame header is looked for: a JPEG's metadata segments can run to
    // a few MiB (camera EXIF with previews, ICC profiles), never this far in a picture of a page.
    static constexpr std::uint64_t MaxSizeScan = std::uint64_t{16} * 1024 * 1024;

    void add(std::string_view piece);
    // True once more bytes change nothing: the size is known, or cannot be.
    bool done() const { return m_done; }
    // The size once known; nullopt while unknown and for what has none.
    std::optional<ImageSize> size() const { return m_size; }

private:
    // The next step wants count bytes at offset (never before the ones it has).
    void want(std::uint64_t offset, std::size_t count);
    void step();
    void sniff();
    void jpegMarker();
    void give(std::optional<ImageSize> size);

    enum class Stage { Sniff, Png, Gif, Bmp, Webp, JpegMarker, JpegLength, JpegFrame };
    Stage m_stage = Stage::Sniff;
    std::uint64_t m_seen = 0;   // bytes passed so far
    std::uint64_t m_wanted = 0; // where the bytes that the stage reads begin
    std::size_t m_count = 12;   // how many it reads: the sniff's first
    std::string m_held;         // the bytes from m_wanted on, as far as they came
    bool m_done = false;
    std::optional<ImageSize> m_size;
};

// The size from the first bytes of a file (or all of them).
std::optional<ImageSize> imageSizeOf(std::string_view head);
inline std::optional<ImageSize> imageSizeOf(const text::Bytes& head) {
    return imageSizeOf(std::string_view(head.data(), head.size()));
}

} // namespace shibei::engine
