#pragma once

// The smallest bodies that a picture's header makes: enough for the saver to take them as the
// kind of file they say and for the size reader to find their sides, nothing of a real picture.

#include <cstdint>
#include <initializer_list>
#include <string>

namespace shibei::testing {

inline std::string bytesOf(std::initializer_list<int> values) {
    std::string made;
    for (const int value : values) {
        made += static_cast<char>(value);
    }
    return made;
}

// A JPEG segment: marker, big-endian length (itself included), body.
inline std::string jpegSegment(int marker, const std::string& body) {
    const std::size_t length = body.size() + 2;
    return bytesOf({0xFF, marker, static_cast<int>(length >> 8), static_cast<int>(length & 0xFF)}) +
           body;
}

// A frame header (SOF0 unless told) of three components.
inline std::string jpegFrame(int width, int height, int marker = 0xC0) {
    return jpegSegment(marker,
                       bytesOf({8, height >> 8, height & 0xFF, width >> 8, width & 0xFF, 3}) +
                           std::string(9, '\x11'));
}

// SOI, a JFIF APP0, the frame header, then tail as the picture's data.
inline std::string jpegOf(int width, int height, const std::string& tail = "-JPEG") {
    return bytesOf({0xFF, 0xD8}) + jpegSegment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14)) +
           jpegFrame(width, height) + tail;
}

inline std::string pngOf(int width, int height) {
    const auto big = [](int value) {
        return bytesOf(
            {(value >> 24) & 0xFF, (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF});
    };
    return std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16) + big(width) + big(height) +
           bytesOf({8, 6, 0, 0, 0}) + "-PNG";
}

// An extended WebP (VP8X): its canvas.
inline std::string webpOf(int width, int height) {
    const auto side = [](int value) {
        return bytesOf({(value - 1) & 0xFF, ((value - 1) >> 8) & 0xFF, ((value - 1) >> 16) & 0xFF});
    };
    return std::string("RIFF\x40\0\0\0WEBPVP8X\x0a\0\0\0\x10\0\0\0", 24) + side(width) +
           side(height) + "-WEBP";
}

} // namespace shibei::testing
