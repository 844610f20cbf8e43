/*
 * Checks that the image size reader gets a picture's width and height from its first bytes, both
 * when it is given the whole head at once and when it is fed one byte or one piece at a time. Byte
 * heads are built for JPEG, PNG, GIF, WebP and BMP, along with non-images that must give no size.
 * A table of cases drives one loop over both entry points. Further tests cover large JPEG segments
 * up to the reader's MaxSizeScan bound and real sample files read from disk.
 */
#include "engine/image_size.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "picture_bytes.h"

namespace shibei::engine {

// GoogleTest finds this printer by argument-dependent lookup, so it must live in ImageSize's own
// namespace and not the anonymous one. A failed comparison then shows "750 x 400" rather than raw
// bytes.
void PrintTo(const ImageSize& size, std::ostream* out) {
    *out << size.width << " x " << size.height;
}

namespace {

using testing::bytesOf;
using testing::jpegSegment;

// Puts the marker first so the table rows read in marker order; jpegFrame itself takes the sides
// first.
std::string frame(int marker, int width, int height) {
    return testing::jpegFrame(width, height, marker);
}

const std::string Soi = bytesOf({0xFF, 0xD8});
// The length 14 is given explicitly because the literal holds NUL bytes, and the string would
// otherwise stop at the first one.
const std::string App0 = jpegSegment(0xE0, std::string("JFIF\0\1\1\0\0\1\0\1\0\0", 14));
const std::string Dqt = jpegSegment(0xDB, std::string(65, '\x02'));
const std::string Dht =
    jpegSegment(0xC4, bytesOf({0x00, 0x00, 0x00, 0x40, 0x00}) + std::string(12, 0));
// The text after the scan segment stands for entropy-coded data. A case with the scan before any
// frame expects no size, so the reader must not look past it for a frame.
const std::string Sos = jpegSegment(0xDA, std::string(10, '\x00')) + "scan data";

// Takes a 64-bit value so negative heights and full 32-bit words both fit. The cast wraps modulo
// 2^32: -480 becomes 0xFFFFFE20, written as 20 FE FF FF, lowest byte first.
std::string le32(std::int64_t value) {
    const auto word = static_cast<std::uint32_t>(value);
    return bytesOf({static_cast<int>(word & 0xFF), static_cast<int>((word >> 8) & 0xFF),
                    static_cast<int>((word >> 16) & 0xFF), static_cast<int>(word >> 24)});
}

// Lays out the "BM" file header of three little-endian words, then the DIB header size and the
// sides. The 28 zero bytes pad the head so the reader has the rest of a header to read.
std::string bitmap(std::uint32_t dibSize, const std::string& sides) {
    return "BM" + le32(1000) + le32(0) + le32(54) + le32(dibSize) + sides + std::string(28, 0);
}

// head holds the first bytes of a file. size is the expected result, or nullopt where the reader
// must report no size.
struct SizeCase {
    const char* name;
    std::string head;
    std::optional<ImageSize> size;
};

// Each case is checked both whole and byte by byte, so a head that is cut short or invalid has to
// give the same nullopt either way.
const SizeCase SizeCases[] = {
    {"jpeg baseline after APP0 and DQT", Soi + App0 + Dqt + frame(0xC0, 750, 400) + Sos,
     ImageSize{750, 400}},
    {"jpeg progressive", Soi + App0 + frame(0xC2, 37, 23) + Sos, ImageSize{37, 23}},
    {"jpeg lossless SOF15", Soi + frame(0xCF, 640, 480), ImageSize{640, 480}},
    // DHT shares the SOF range: its bytes are no size.
    {"jpeg DHT before its frame", Soi + Dht + frame(0xC1, 1920, 1080), ImageSize{1920, 1080}},
    {"jpeg fill bytes before a marker",
     Soi + bytesOf({0xFF, 0xFF}) + App0 + bytesOf({0xFF}) + frame(0xC0, 5, 6), ImageSize{5, 6}},
    {"jpeg restart marker stands alone", Soi + bytesOf({0xFF, 0xD0}) + frame(0xC0, 8, 9),
     ImageSize{8, 9}},
    {"jpeg scan before any frame", Soi + App0 + Sos + frame(0xC0, 5, 6), std::nullopt},
    {"jpeg cut before its frame", Soi + App0 + Dqt.substr(0, 20), std::nullopt},
    {"jpeg zero height (DNL)", Soi + frame(0xC0, 100, 0), std::nullopt},
    {"jpeg bad segment length", Soi + bytesOf({0xFF, 0xE1, 0x00, 0x01}) + frame(0xC0, 5, 6),
     std::nullopt},
    {"png", bytesOf({0x89, 'P', 'N', 'G',  0x0D, 0x0A, 0x1A, 0x0A, 0,    0, 0, 13, 'I', 'H', 'D',
                     'R',  0,   0,   0x03, 0x20, 0,    1,    0x00, 0x2C, 8, 6, 0,  0,   0}),
     ImageSize{800, 65580}},
    {"png without IHDR first",
     bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0,    13,
              'I',  'D', 'A', 'T', 0,    0,    0x03, 0x20, 0, 0, 0x01, 0x2C}),
     std::nullopt},
    {"png cut", bytesOf({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D'}),
     std::nullopt},
    {"gif89a", "GIF89a" + bytesOf({0x2C, 0x01, 0xC8, 0x00, 0xF7, 0, 0}), ImageSize{300, 200}},
    {"gif87a", "GIF87a" + bytesOf({1, 0, 1, 0, 0, 0, 0}), ImageSize{1, 1}},
    // The headers below are the first bytes of files that ImageMagick wrote, 37 x 23.
    {"webp lossy", bytesOf({0x52, 0x49, 0x46, 0x46, 0x88, 0x00, 0x00, 0x00, 0x57, 0x45,
                            0x42, 0x50, 0x56, 0x50, 0x38, 0x20, 0x7c, 0x00, 0x00, 0x00,
                            0x30, 0x05, 0x00, 0x9d, 0x01, 0x2a, 0x25, 0x00, 0x17, 0x00}),
     ImageSize{37, 23}},
    {"webp lossless", bytesOf({0x52, 0x49, 0x46, 0x46, 0x52, 0x00, 0x00, 0x00, 0x57, 0x45,
                               0x42, 0x50, 0x56, 0x50, 0x38, 0x4c, 0x46, 0x00, 0x00, 0x00,
                               0x2f, 0x24, 0x80, 0x05, 0x00, 0x99, 0x8c, 0xe8, 0x7f, 0x6c}),
     ImageSize{37, 23}},
    {"webp extended", bytesOf({0x52, 0x49, 0x46, 0x46, 0xa2, 0x00, 0x00, 0x00, 0x57, 0x45,
                               0x42, 0x50, 0x56, 0x50, 0x38, 0x58, 0x0a, 0x00, 0x00, 0x00,
                               0x10, 0x00, 0x00, 0x00, 0x24, 0x00, 0x00, 0x16, 0x00, 0x00}),
     ImageSize{37, 23}},
    {"bmp bottom-up",
     bytesOf({0x42, 0x4d, 0x46, 0x0a, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x36, 0x00, 0x00,
              0x00, 0x28, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x17, 0x00, 0x00, 0x00}),
     ImageSize{37, 23}},
    {"bmp top-down", bitmap(40, le32(640) + le32(-480)), ImageSize{640, 480}},
    {"bmp v5 header", bitmap(124, le32(3) + le32(2)), ImageSize{3, 2}},
    {"bmp OS/2 core header", bitmap(12, bytesOf({0x20, 0x03, 0x58, 0x02})), ImageSize{800, 600}},
    {"bmp height of the lowest int", bitmap(40, le32(1) + le32(INT32_MIN)), std::nullopt},
    {"mp4",
     std::string("\0\0\0\x18"
                 "ftypisom\0\0\2\0isomiso2mp41",
                 28),
     std::nullopt},
    {"avif",
     std::string("\0\0\0\x1c"
                 "ftypavif\0\0\0\0avifmif1miaf",
                 28),
     std::nullopt},
    {"html", "<!DOCTYPE html><html><body>no picture</body></html>", std::nullopt},
    {"empty", "", std::nullopt},
};

// Whole, and fed a byte at a time as a download arrives: the same size.
TEST(ImageSizeTest, ReadsTheSizeFromTheHeader) {
    // The row's name is streamed into each expectation, so a failure names its case.
    for (const SizeCase& c : SizeCases) {
        EXPECT_EQ(imageSizeOf(c.head), c.size) << c.name;
        ImageSizeReader reader;
        // One-byte pieces split every marker, length field and side across add calls. The reader
        // must keep its place between calls and reach the same answer as imageSizeOf.
        for (const char byte : c.head) {
            reader.add(std::string_view(&byte, 1));
        }
        EXPECT_EQ(reader.size(), c.size) << c.name << " byte by byte";
    }
}

// A camera's JPEG carries EXIF with previews and an ICC profile before its frame header: the
// segments are passed over by their lengths, as far as the reader's bound and no further.
TEST(ImageSizeTest, PassesOverLargeSegmentsWithinItsBound) {
    // With a 65533-byte payload plus its two-byte length field, each segment is as long as a
    // 16-bit JPEG length allows.
    const std::string app1 = jpegSegment(0xE1, std::string(65533, 'x'));
    const auto feed = [&](std::size_t segments, std::size_t pieceBytes) {
        ImageSizeReader reader;
        reader.add(Soi);
        for (std::size_t i = 0; i < segments; ++i) {
            // Pieces of 1000 bytes make segment boundaries fall in the middle of add calls. The
            // 65536-byte run checks the larger-piece path.
            for (std::size_t at = 0; at < app1.size(); at += pieceBytes) {
                reader.add(std::string_view(app1).substr(at, pieceBytes));
            }
        }
        reader.add(frame(0xC0, 4032, 3024) + Sos);
        return reader.size();
    };
    EXPECT_EQ(feed(8, 1000), (ImageSize{4032, 3024})); // about 512 KiB of metadata
    EXPECT_EQ(feed(8, 65536), (ImageSize{4032, 3024}));
    // Integer division rounds down, so one more segment than MaxSizeScan / app1.size() makes the
    // metadata alone longer than MaxSizeScan. The frame header then begins past the bound.
    const std::size_t past = ImageSizeReader::MaxSizeScan / app1.size() + 1;
    // The reader gives up at its bound even though a valid frame follows later.
    EXPECT_EQ(feed(past, 65536), std::nullopt);
}

// Files as an encoder wrote them, with the sides that ImageMagick's identify reads.
TEST(ImageSizeTest, ReadsTheSampleSitesPictures) {
    const struct {
        const char* file;
        std::optional<ImageSize> size;
    } files[] = {
        {"main_1.jpg", ImageSize{400, 400}},  {"desc_1.jpg", ImageSize{750, 400}},
        {"icon_cart.png", ImageSize{16, 16}}, {"logo.png", ImageSize{80, 30}},
        {"spacer.gif", ImageSize{1, 1}},      {"item_video.mp4", std::nullopt},
    };
    for (const auto& [file, size] : files) {
        // The two string literals join at compile time into a path relative to the test data
        // folder.
        std::ifstream in(std::string(SHIBEI_TEST_DATA_DIR "/../../samples/today/img/") + file,
                         std::ios::binary);
        // The assertion ends the whole test on a missing sample, so an empty body is never
        // compared.
        ASSERT_TRUE(in) << file;
        // Reads the file in binary mode so every byte reaches imageSizeOf unchanged.
        const std::string body(std::istreambuf_iterator<char>(in), {});
        EXPECT_EQ(imageSizeOf(body), size) << file;
    }
}

} // namespace
} // namespace shibei::engine
