// Harvest speed of findMatches with QuotedLinkPattern, beside a plain memchr/memmem scanner that
// makes the same matches and beside Boost searching the whole rest of the text each time. Texts:
// generated item pages of 5 MB (about 2,000 image links) and 10 MB, 10 MB of "http" with no
// closing byte (where Boost alone turns quadratic and gives up), and one match over 10 MB. Prints
// MB/s (10^6 bytes) and times, medians of several rounds of CPU time, and whether the targets are
// met: findMatches at least 0.8x the scanner's throughput on the 5 MB page, and the 10 MB of
// "http" within 2x findMatches' time on the ordinary page of the same size.

#include <algorithm>
#include <benchmark/benchmark.h>
#include <boost/regex.hpp>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/links.h"
#include "plain_match_loop.h"

namespace {

using Matches = std::vector<std::string>;

constexpr int Rounds = 15;

// An item page as the shops write them: markup, GBK text, many quoted attributes, links to other
// pages, and imageLinks image links spread evenly, until the page holds targetBytes.
std::string ordinaryPage(std::size_t targetBytes, int imageLinks) {
    std::mt19937 random(7);
    const std::size_t blocks = static_cast<std::size_t>(imageLinks);
    const std::string gbkTitle = "\xc9\xcc\xc6\xb7\xcf\xea\xc7\xe9"; // "商品详情"
    std::string page = "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html\">";
    page.reserve(targetBytes + 4096);
    const std::size_t blockBytes = targetBytes / blocks;
    for (std::size_t block = 0; block < blocks; ++block) {
        const std::size_t blockEnd = std::min(targetBytes, (block + 1) * blockBytes);
        const std::string id = std::to_string(random());
        // Links to other pages are protocol-relative, as on the shops' pages: only images match.
        page += "<li class=\"item\"><a href=\"//item.example.com/item.htm?id=" + id + "\">";
        page += "<img src=\"http://img.example.com/bao/uploaded/i" + std::to_string(block % 4) +
                "/" + id + ".jpg_60x60.jpg\" alt=\"" + gbkTitle + "\"></a>";
        while (page.size() < blockEnd) {
            // Plenty of "h" (href, height, shop, ...) and quotes.
            page += "<div class=\"desc\" style=\"width:750px;height:24px;line-height:24px\">"
                    "<a href=\"//shop.example.com/search.htm?cat=" +
                    std::to_string(random() % 1000) + "\" target=\"_blank\">";
            for (int i = 0; i < 6; ++i) {
                page += gbkTitle;
            }
            page += "</a><!-- shop widget: hot items --></div>\n";
        }
    }
    page.resize(targetBytes);
    return page;
}

std::string pathological(std::size_t bytes) {
    std::string text;
    text.reserve(bytes);
    while (text.size() + 4 <= bytes) {
        text += "http";
    }
    return text;
}

// The same matches as QuotedLinkPattern, without a regex engine.
Matches scanQuoted(const std::string& text) {
    Matches matches;
    const char* from = text.data();
    const char* const end = text.data() + text.size();
    while (from < end) {
        const auto* first =
            static_cast<const char*>(memmem(from, static_cast<std::size_t>(end - from), "http", 4));
        if (first == nullptr || first + 4 > end) {
            break;
        }
        const auto* quote = static_cast<const char*>(
            std::memchr(first + 4, '"', static_cast<std::size_t>(end - first - 4)));
        if (quote == nullptr) {
            break;
        }
        matches.emplace_back(first, quote + 1);
        from = quote + 1;
    }
    return matches;
}

struct Timing {
    double seconds = 0;
    std::size_t matches = 0;
    bool gaveUp = false;
};

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// CPU time of this thread: the builds and tests that share the machine slow the wall clock, not
// this.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Every timed run starts from the same cache state: the text just read once, as after its fetch.
// Without this the run that comes first in a round pays for bringing the text in.
template <typename Harvest>
double timeOnce(const std::string& text, Harvest harvest, Matches& result) {
    benchmark::DoNotOptimize(std::memchr(text.data(), '\x01', text.size()));
    const double start = threadSeconds();
    Matches matches = harvest();
    const double seconds = threadSeconds() - start;
    result = std::move(matches); // the previous result is freed outside the timing
    return seconds;
}

struct Runs {
    Timing engine;
    Timing scanner;
    Timing boost;
};

// The three take turns round by round, so a busy machine slows them alike.
Runs runAll(const std::string& text, const boost::regex& pattern, int boostRounds,
            bool& identical) {
    Matches engineMatches;
    Matches scannerMatches;
    Matches boostMatches;
    bool boostGaveUp = false;
    std::vector<double> engine;
    std::vector<double> scanner;
    std::vector<double> boost;
    for (int round = 0; round < Rounds; ++round) {
        engine.push_back(timeOnce(
            text, [&] { return shibei::engine::findMatches(text, pattern); }, engineMatches));
        scanner.push_back(timeOnce(
            text, [&] { return scanQuoted(text); }, scannerMatches));
        if (round < boostRounds) {
            boost.push_back(timeOnce(
                text,
                [&] {
                    auto plain = shibei::testing::plainMatchLoop(text, pattern);
                    boostGaveUp = plain.gaveUp;
                    return std::move(plain.matches);
                },
                boostMatches));
        }
    }
    identical = identical && engineMatches == scannerMatches &&
                (boostGaveUp || engineMatches == boostMatches);
    return {{median(engine), engineMatches.size(), false},
            {median(scanner), scannerMatches.size(), false},
            {median(boost), boostMatches.size(), boostGaveUp}};
}

void print(const char* name, const Timing& timing, std::size_t bytes) {
    std::printf("    %-12s %8.1f MB/s %9.2f ms  %5zu matches%s\n", name,
                static_cast<double>(bytes) / timing.seconds / 1e6, timing.seconds * 1e3,
                timing.matches, timing.gaveUp ? "  (Boost gave up: complexity error)" : "");
}

void printRuns(const char* title, const std::string& text, const Runs& runs) {
    std::printf("  %s, %zu bytes:\n", title, text.size());
    print("findMatches", runs.engine, text.size());
    print("scanner", runs.scanner, text.size());
    print("plain Boost", runs.boost, text.size());
}

} // namespace

int main() {
    const boost::regex pattern = shibei::engine::quotedLinkPattern();
    const std::string page5 = ordinaryPage(5'000'000, 2000);
    const std::string page10 = ordinaryPage(10'000'000, 4000);
    const std::string httpRun = pathological(10'000'000);
    // The other extreme of the windows: a single match over the whole text, which Boost walks
    // byte by byte.
    const std::string oneMatch = "http" + std::string(10'000'000 - 5, 'x') + "\"";

    bool identical = true;
    const Runs ordinary = runAll(page5, pattern, Rounds, identical);
    const Runs ordinary10 = runAll(page10, pattern, 5, identical);
    // Boost alone takes most of a second on these, and gives up on the first: one round.
    const Runs worst = runAll(httpRun, pattern, 1, identical);
    const Runs longest = runAll(oneMatch, pattern, 1, identical);

    std::printf("harvest_bench: findMatches(QuotedLinkPattern), CPU time, median of %d rounds\n",
                Rounds);
    printRuns("ordinary page", page5, ordinary);
    printRuns("ordinary page", page10, ordinary10);
    printRuns("\"http\" repeated, no closing byte", httpRun, worst);
    printRuns("one match over the whole text", oneMatch, longest);

    const double throughputRatio = ordinary.scanner.seconds / ordinary.engine.seconds;
    const double worstRatio = worst.engine.seconds / ordinary10.engine.seconds;
    std::printf("  findMatches / scanner throughput: %.2f (target >= 0.8): %s\n", throughputRatio,
                throughputRatio >= 0.8 ? "met" : "MISSED");
    std::printf("  \"http\" text / ordinary page time: %.2f (target <= 2): %s\n", worstRatio,
                worstRatio <= 2.0 ? "met" : "MISSED");
    if (!identical) {
        std::printf("  MATCHES DIFFER between findMatches, the scanner and plain Boost\n");
        return 1;
    }
    return 0;
}
