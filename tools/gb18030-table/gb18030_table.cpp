// Writes src/text/gb18030_table.cpp, the tables of the GB18030 converter, from glibc's own
// GB18030 converter (iconv), to standard output. README.md here says how to run it.
//
// glibc is the authority: the names saved on Linux so far came from it, so the program's own
// converter gives glibc's answer for every sequence on every system. This program asks iconv
// about every 1-, 2- and 4-byte sequence and every Unicode scalar value and stops, with a message,
// where an answer does not fit the shape that src/text/gb18030.cpp reads; the exhaustive test in
// tests/text/gb18030_test.cpp then checks the converter against iconv again.

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <gnu/libc-version.h>
#include <iconv.h>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t NoCodePoint = 0xFFFFFFFF;
constexpr std::uint32_t FourByteCodes = 126 * 10 * 126 * 10;
constexpr std::size_t PageSize = 256;
constexpr std::size_t PageCount = 0x110000 / PageSize;

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "gb18030-table: %s\n", why.c_str());
    std::exit(1);
}

std::string hex(std::uint32_t value, int digits) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "0x%0*X", digits, value);
    return buffer;
}

class Converter {
public:
    Converter(const char* to, const char* from) : m_cd(iconv_open(to, from)) {
        if (m_cd == reinterpret_cast<iconv_t>(-1)) {
            fail(std::string("iconv cannot convert from ") + from + " to " + to);
        }
    }
    ~Converter() { iconv_close(m_cd); }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    // The whole output, or nothing when iconv refuses or leaves part of the input.
    bool convert(const void* input, std::size_t size, std::string& output) {
        iconv(m_cd, nullptr, nullptr, nullptr, nullptr);
        char* in = static_cast<char*>(const_cast<void*>(input));
        std::size_t inLeft = size;
        char buffer[64];
        char* out = buffer;
        std::size_t outLeft = sizeof buffer;
        if (iconv(m_cd, &in, &inLeft, &out, &outLeft) == static_cast<std::size_t>(-1) ||
            inLeft != 0 ||
            iconv(m_cd, nullptr, nullptr, &out, &outLeft) == static_cast<std::size_t>(-1)) {
            return false;
        }
        output.assign(buffer, out);
        return true;
    }

private:
    iconv_t m_cd;
};

// UCS-4 in the machine's order, so that one code point is one uint32.
class Decoder {
public:
    std::uint32_t decode(const unsigned char* bytes, std::size_t size) {
        std::string out;
        if (!m_converter.convert(bytes, size, out)) {
            return NoCodePoint;
        }
        if (out.size() != 4) {
            fail("a sequence of " + std::to_string(size) + " bytes that is not one character");
        }
        std::uint32_t codePoint;
        std::copy(out.begin(), out.end(), reinterpret_cast<char*>(&codePoint));
        if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint < 0xE000)) {
            fail("a sequence decoded to " + hex(codePoint, 4) + ", not a Unicode scalar value");
        }
        return codePoint;
    }

private:
    Converter m_converter{"WCHAR_T", "GB18030"};
};

struct Run {
    std::uint32_t index;
    std::uint32_t codePoint;
    std::uint32_t length;
};

std::uint32_t fourByteIndex(const unsigned char* b) {
    std::uint32_t index = b[0] - 0x81u;
    index = index * 10 + (b[1] - 0x30u);
    index = index * 126 + (b[2] - 0x81u);
    return index * 10 + (b[3] - 0x30u);
}

bool isTwoByteTrail(unsigned trail) {
    return (trail >= 0x40 && trail <= 0x7E) || (trail >= 0x80 && trail <= 0xFE);
}

std::size_t twoByteIndex(unsigned lead, unsigned trail) {
    return (lead - 0x81) * 190 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
}

// Adds the pair to the last run when it continues it, else starts a new one.
void extend(std::vector<Run>& runs, std::uint32_t index, std::uint32_t codePoint) {
    if (!runs.empty()) {
        Run& last = runs.back();
        if (last.index + last.length == index && last.codePoint + last.length == codePoint) {
            ++last.length;
            return;
        }
    }
    runs.push_back({index, codePoint, 1});
}

struct Tables {
    std::vector<std::uint16_t> twoByteCodePoints = std::vector<std::uint16_t>(126 * 190);
    std::vector<std::pair<std::uint16_t, std::uint32_t>> twoByteSupplementary;
    std::vector<Run> decodeRuns;
    std::vector<Run> encodeRuns;
    std::vector<std::uint8_t> pageOf = std::vector<std::uint8_t>(PageCount);
    std::vector<std::uint16_t> pages = std::vector<std::uint16_t>(PageSize); // page 0: no codes
};

void readDecoder(Tables& tables) {
    Decoder decoder;
    for (unsigned b = 0; b < 0x100; ++b) {
        const unsigned char byte = static_cast<unsigned char>(b);
        const std::uint32_t codePoint = decoder.decode(&byte, 1);
        if (b < 0x80 ? codePoint != b : codePoint != NoCodePoint) {
            fail("single byte " + hex(b, 2) + " is not decoded as ASCII alone would be");
        }
    }
    // A byte below 0x80 is a character of its own, so two-byte sequences start at 0x80.
    for (unsigned lead = 0x80; lead < 0x100; ++lead) {
        for (unsigned trail = 0; trail < 0x100; ++trail) {
            const unsigned char bytes[] = {static_cast<unsigned char>(lead),
                                           static_cast<unsigned char>(trail)};
            const std::uint32_t codePoint = decoder.decode(bytes, 2);
            if (codePoint == NoCodePoint) {
                continue;
            }
            if (lead == 0x80 || lead == 0xFF || !isTwoByteTrail(trail)) {
                fail("two-byte sequence " + hex(lead << 8 | trail, 4) + " decodes");
            }
            if (codePoint < 0x80) {
                fail("two-byte sequence " + hex(lead << 8 | trail, 4) + " decodes to ASCII");
            }
            if (codePoint > 0xFFFF) {
                tables.twoByteSupplementary.emplace_back(lead << 8 | trail, codePoint);
            } else {
                tables.twoByteCodePoints[twoByteIndex(lead, trail)] =
                    static_cast<std::uint16_t>(codePoint);
            }
        }
    }
    // Only the four-byte shape can decode: a lead byte, a digit, a lead byte, a digit. The test
    // tries the neighbouring invalid bytes too.
    for (unsigned char b0 = 0x81; b0 <= 0xFE; ++b0) {
        for (unsigned char b1 = 0x30; b1 <= 0x39; ++b1) {
            for (unsigned char b2 = 0x81; b2 <= 0xFE; ++b2) {
                for (unsigned char b3 = 0x30; b3 <= 0x39; ++b3) {
                    const unsigned char bytes[] = {b0, b1, b2, b3};
                    const std::uint32_t codePoint = decoder.decode(bytes, 4);
                    if (codePoint != NoCodePoint) {
                        extend(tables.decodeRuns, fourByteIndex(bytes), codePoint);
                    }
                }
            }
        }
    }
}

void readEncoder(Tables& tables) {
    Converter encoder("GB18030", "WCHAR_T");
    std::vector<std::vector<std::uint16_t>> pages(PageCount);
    std::string out;
    for (std::uint32_t codePoint = 0; codePoint <= 0x10FFFF; ++codePoint) {
        if (codePoint >= 0xD800 && codePoint < 0xE000) {
            continue;
        }
        const wchar_t wide = static_cast<wchar_t>(codePoint);
        if (!encoder.convert(&wide, sizeof wide, out)) {
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(out.data());
        if (codePoint < 0x80) {
            if (out.size() != 1 || bytes[0] != codePoint) {
                fail("ASCII " + hex(codePoint, 2) + " is not encoded as itself");
            }
        } else if (out.size() == 2 && bytes[0] >= 0x81 && bytes[0] <= 0xFE &&
                   isTwoByteTrail(bytes[1])) {
            auto& page = pages[codePoint / PageSize];
            page.resize(PageSize);
            page[codePoint % PageSize] = static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
        } else if (out.size() == 4 && bytes[0] >= 0x81 && bytes[0] <= 0xFE && bytes[1] >= 0x30 &&
                   bytes[1] <= 0x39 && bytes[2] >= 0x81 && bytes[2] <= 0xFE && bytes[3] >= 0x30 &&
                   bytes[3] <= 0x39) {
            // Made in code point order, as the converter searches them.
            extend(tables.encodeRuns, fourByteIndex(bytes), codePoint);
        } else {
            fail(hex(codePoint, 4) + " is encoded in a form that is not GB18030's");
        }
    }
    // Pages are shared where equal; page 0 is the empty one that most code points look up.
    std::vector<std::vector<std::uint16_t>> distinct{std::vector<std::uint16_t>(PageSize)};
    for (std::size_t p = 0; p < PageCount; ++p) {
        if (pages[p].empty()) {
            continue;
        }
        const auto found = std::find(distinct.begin(), distinct.end(), pages[p]);
        tables.pageOf[p] = static_cast<std::uint8_t>(found - distinct.begin());
        if (found == distinct.end()) {
            if (distinct.size() > 0xFF) {
                fail("more two-byte pages than a byte can number");
            }
            distinct.push_back(pages[p]);
        }
    }
    tables.pages.clear();
    for (const auto& page : distinct) {
        tables.pages.insert(tables.pages.end(), page.begin(), page.end());
    }
}

// Fixed-width hexadecimal, as many a line as clang-format would put there, so that the file
// comes out already formatted.
template <class T> void writeNumbers(const std::vector<T>& values, int digits) {
    const std::size_t perLine = 96 / (digits + 4);
    for (std::size_t i = 0; i < values.size(); i += perLine) {
        std::printf("   ");
        for (std::size_t j = i; j < std::min(values.size(), i + perLine); ++j) {
            std::printf(" %s,", hex(values[j], digits).c_str());
        }
        std::printf("\n");
    }
}

std::string fourByteCode(std::uint32_t index) {
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%02X %02X %02X %02X", 0x81 + index / 12600,
                  0x30 + index / 1260 % 10, 0x81 + index / 10 % 126, 0x30 + index % 10);
    return buffer;
}

// One run a line, its first four-byte code in a comment; the comments lined up as clang-format
// lines them up.
void writeRuns(const char* name, const std::vector<Run>& runs) {
    std::vector<std::string> lines;
    std::size_t width = 0;
    for (const Run& run : runs) {
        lines.push_back("    {" + hex(run.index, 6) + ", " + hex(run.codePoint, 6) + ", " +
                        std::to_string(run.length) + "},");
        width = std::max(width, lines.back().size());
    }
    std::printf("const FourByteRun %s[] = {\n", name);
    for (std::size_t i = 0; i < runs.size(); ++i) {
        std::printf("%-*s // %s\n", static_cast<int>(width), lines[i].c_str(),
                    fourByteCode(runs[i].index).c_str());
    }
    std::printf("};\nconst std::size_t %sCount = std::size(%s);\n\n", name, name);
}

void write(const Tables& tables) {
    std::printf(
        "// Generated by tools/gb18030-table from the GB18030 converter of glibc %s; do not "
        "edit.\n\n",
        gnu_get_libc_version());
    std::printf("#include \"text/gb18030_table.h\"\n\n#include <iterator>\n\n");
    std::printf("namespace shibei::text::gb18030 {\n\n");
    std::printf("const std::uint16_t TwoByteCodePoints[TwoByteCodes] = {\n");
    writeNumbers(tables.twoByteCodePoints, 4);
    std::printf("};\n\n");
    std::printf("const TwoByteSupplementary TwoByteSupplementaryCodes[] = {\n");
    // The four-byte code of the same code point decodes too; encoding gives the two-byte one.
    for (const auto& [code, codePoint] : tables.twoByteSupplementary) {
        std::string alsoDecoded;
        for (const Run& run : tables.decodeRuns) {
            if (codePoint >= run.codePoint && codePoint - run.codePoint < run.length) {
                alsoDecoded = " // and " + fourByteCode(run.index + (codePoint - run.codePoint));
            }
        }
        std::printf("    {%s, %s},%s\n", hex(code, 4).c_str(), hex(codePoint, 5).c_str(),
                    alsoDecoded.c_str());
    }
    std::printf("};\nconst std::size_t TwoByteSupplementaryCount = "
                "std::size(TwoByteSupplementaryCodes);\n\n");
    writeRuns("FourByteDecodeRuns", tables.decodeRuns);
    writeRuns("FourByteEncodeRuns", tables.encodeRuns);
    std::printf("const std::uint8_t EncodePageOf[CodePointPages] = {\n");
    writeNumbers(tables.pageOf, 2);
    std::printf("};\n\n");
    std::printf("const std::uint16_t EncodePages[] = {\n");
    writeNumbers(tables.pages, 4);
    std::printf("};\n\n} // namespace shibei::text::gb18030\n");
}

} // namespace

int main() {
    Tables tables;
    readDecoder(tables);
    readEncoder(tables);
    write(tables);
    return 0;
}
