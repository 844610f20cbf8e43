/*
 * Reads a picture's width and height from its bytes as they stream past, holding only the few
 * bytes the current stage needs. add skips bytes before m_wanted, gathers m_count bytes from there
 * into m_held, and calls step once they are all present. step either ends with give or asks,
 * through want, for a later window under a new stage. sniff picks the format from the first 12
 * bytes. PNG, GIF, BMP and WebP need one fixed header window, while JPEG walks from marker to
 * marker, skipping each segment by its length until it reaches a frame header.
 */
#include "engine/image_size.h"

#include <algorithm>
#include <limits>

namespace shibei::engine {

namespace {

unsigned byteAt(std::string_view bytes, std::size_t at) {
    return static_cast<unsigned char>(bytes[at]);
}

// Example: bytes 00 00 01 E0 with count 4 read as 480.
std::uint32_t bigEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        value = (value << 8) | byteAt(bytes, at + i);
    }
    return value;
}

// Reads from the last byte back: E0 01 with count 2 reads as 0x01E0, which is 480.
std::uint32_t littleEndian(std::string_view bytes, std::size_t at, std::size_t count) {
    std::uint32_t value = 0;
    for (std::size_t i = count; i > 0; --i) {
        value = (value << 8) | byteAt(bytes, at + i - 1);
    }
    return value;
}

// Takes int64 so that a negated 32-bit height or a 24-bit side plus one is checked before it is
// narrowed; a zero or negative side means no size.
std::optional<ImageSize> sizeOf(std::int64_t width, std::int64_t height) {
    constexpr std::int64_t Largest = std::numeric_limits<int>::max();
    if (width <= 0 || height <= 0 || width > Largest || height > Largest) {
        return std::nullopt;
    }
    return ImageSize{static_cast<int>(width), static_cast<int>(height)};
}

// substr clamps, so bytes shorter than the prefix compare unequal.
bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

// Markers that stand alone, without a length: TEM, RST0..7, SOI.
bool standaloneMarker(unsigned marker) {
    return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
}

// SOF0..SOF15 but DHT (C4), JPG (C8) and DAC (CC), which share the range.
bool frameMarker(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

// The window is 24 bytes: an 8-byte signature and a 4-byte chunk length, then "IHDR" at 12, width
// at 16 and height at 20.
std::optional<ImageSize> pngSize(std::string_view header) {
    if (header.substr(12, 4) != "IHDR") {
        return std::nullopt;
    }
    return sizeOf(bigEndian(header, 16, 4), bigEndian(header, 20, 4));
}

// The window is 26 bytes: the DIB header size at 14, then the sides from 18.
std::optional<ImageSize> bmpSize(std::string_view header) {
    // The OS/2 core header has 16-bit sides; every later one 32-bit signed, a negative height
    // for the rows stored top-down.
    if (littleEndian(header, 14, 4) == 12) {
        return sizeOf(littleEndian(header, 18, 2), littleEndian(header, 20, 2));
    }
    const auto width = static_cast<std::int32_t>(littleEndian(header, 18, 4));
    const auto height = static_cast<std::int32_t>(littleEndian(header, 22, 4));
    // A top-down height of -600 gives 600; negating in int64 keeps INT32_MIN from overflowing, and
    // sizeOf then rejects it.
    return sizeOf(width, height < 0 ? -std::int64_t{height} : height);
}

// The window is 30 bytes with the chunk tag at 12. VP8 sides are masked to 14 bits. VP8L and VP8X
// store each side minus one: VP8L low bits of 799 give a width of 800.
std::optional<ImageSize> webpSize(std::string_view header) {
    const std::string_view chunk = header.substr(12, 4);
    if (chunk == "VP8 ") {
        if (header.substr(23, 3) != "\x9d\x01\x2a") {
            return std::nullopt;
        }
        return sizeOf(littleEndian(header, 26, 2) & 0x3FFF, littleEndian(header, 28, 2) & 0x3FFF);
    }
    if (chunk == "VP8L") {
        if (byteAt(header, 20) != 0x2F) {
            return std::nullopt;
        }
        const std::uint32_t bits = littleEndian(header, 21, 4);
        return sizeOf((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
    }
    if (chunk == "VP8X") {
        return sizeOf(std::int64_t{littleEndian(header, 24, 3)} + 1,
                      std::int64_t{littleEndian(header, 27, 3)} + 1);
    }
    return std::nullopt;
}

} // namespace

// Example with m_wanted 100, m_count 4, m_seen 90 and a 20-byte piece: 10 bytes are dropped, 4 are
// held, step runs, and the last 6 go round the loop for the next window. A piece ending before
// m_wanted only advances m_seen.
void ImageSizeReader::add(std::string_view piece) {
    while (!m_done && !piece.empty()) {
        const std::uint64_t end = m_seen + piece.size();
        if (end <= m_wanted) {
            m_seen = end;
            return;
        }
        if (m_seen < m_wanted) {
            piece.remove_prefix(static_cast<std::size_t>(m_wanted - m_seen));
            m_seen = m_wanted;
        }
        const std::size_t taken = std::min(m_count - m_held.size(), piece.size());
        m_held.append(piece.substr(0, taken));
        piece.remove_prefix(taken);
        m_seen += taken;
        // A step may ask for a window that is already held, such as JpegMarker to JpegFrame at the
        // same offset, so it can run again without new bytes.
        while (!m_done && m_held.size() >= m_count) {
            step();
        }
    }
}

// When the new window starts inside the held bytes, only the bytes before it are erased; otherwise
// add skips ahead to offset. Past MaxSizeScan the reading gives up with nullopt.
void ImageSizeReader::want(std::uint64_t offset, std::size_t count) {
    if (offset > MaxSizeScan) {
        give(std::nullopt);
        return;
    }
    // Forward only: what is held from offset on serves the next step.
    if (offset < m_wanted + m_held.size()) {
        m_held.erase(0, static_cast<std::size_t>(offset - m_wanted));
    } else {
        m_held.clear();
    }
    m_wanted = offset;
    m_count = count;
}

void ImageSizeReader::give(std::optional<ImageSize> size) {
    m_done = true;
    m_size = size;
    m_held.clear();
}

void ImageSizeReader::step() {
    // Only this window's m_count bytes are read, even if more are held.
    const std::string_view held = std::string_view(m_held).substr(0, m_count);
    switch (m_stage) {
    case Stage::Sniff:
        sniff();
        return;
    case Stage::Png:
        give(pngSize(held));
        return;
    case Stage::Gif:
        give(sizeOf(littleEndian(held, 6, 2), littleEndian(held, 8, 2)));
        return;
    case Stage::Bmp:
        give(bmpSize(held));
        return;
    case Stage::Webp:
        give(webpSize(held));
        return;
    case Stage::JpegMarker:
        jpegMarker();
        return;
    case Stage::JpegLength: {
        // The segment length counts itself but not the marker: an APP0 at offset 2 with length 16
        // puts the next marker at 20.
        const std::uint32_t length = bigEndian(held, 2, 2);
        if (length < 2) {
            give(std::nullopt);
            return;
        }
        m_stage = Stage::JpegMarker;
        want(m_wanted + 2 + length, 2);
        return;
    }
    case Stage::JpegFrame:
        // The SOF layout has height at 5 and width at 7, while sizeOf takes the width first.
        give(sizeOf(bigEndian(held, 7, 2), bigEndian(held, 5, 2)));
        return;
    }
}

// Twelve bytes cover both the PNG signature and "RIFF....WEBP"; the JPEG walk starts at offset 2,
// right after SOI.
void ImageSizeReader::sniff() {
    const std::string_view held = m_held;
    if (startsWith(held, "\xff\xd8")) {
        m_stage = Stage::JpegMarker;
        want(2, 2);
    } else if (startsWith(held, "\x89PNG\r\n\x1a\n")) {
        m_stage = Stage::Png;
        want(0, 24);
    } else if (startsWith(held, "GIF87a") || startsWith(held, "GIF89a")) {
        m_stage = Stage::Gif;
        want(0, 10);
    } else if (startsWith(held, "BM")) {
        m_stage = Stage::Bmp;
        want(0, 26);
    } else if (startsWith(held, "RIFF") && held.substr(8, 4) == "WEBP") {
        m_stage = Stage::Webp;
        want(0, 30);
    } else {
        give(std::nullopt);
    }
}

// At a marker: FF, then its code. Fill bytes (more FFs) may come before the code.
void ImageSizeReader::jpegMarker() {
    if (byteAt(m_held, 0) != 0xFF) {
        give(std::nullopt);
        return;
    }
    const unsigned marker = byteAt(m_held, 1);
    if (marker == 0xFF) {
        // A fill byte: step one byte ahead so the next pair starts at the following FF.
        want(m_wanted + 1, 2);
    } else if (standaloneMarker(marker)) {
        want(m_wanted + 2, 2);
    } else if (marker == 0xD9 || marker == 0xDA) {
        // The image ended, or its scan began, with no frame header before.
        give(std::nullopt);
    } else if (frameMarker(marker)) {
        // FF Cn, length, precision, height, width.
        m_stage = Stage::JpegFrame;
        // Same offset with a longer window: the 2 bytes held are kept and 7 more are awaited.
        want(m_wanted, 9);
    } else {
        m_stage = Stage::JpegLength;
        want(m_wanted, 4);
    }
}

// A head that is shorter than the window its format needs yields nullopt.
std::optional<ImageSize> imageSizeOf(std::string_view head) {
    ImageSizeReader reader;
    reader.add(head);
    return reader.size();
}

} // namespace shibei::engine
