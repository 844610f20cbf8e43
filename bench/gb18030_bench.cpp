// The GB18030 tables against the glibc iconv that the converter used before them, on the kind of
// text that goes through it: picture file names, mostly Chinese with some ASCII.

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/gb18030.h"

namespace {

// The conversion as the program made it with iconv: a descriptor per call, as its worker threads
// share none.
std::optional<std::string> iconvConvert(const char* to, const char* from, std::string_view input) {
    // iconv_open reports failure as (iconv_t)-1 rather than null, so an unknown charset pair
    // yields nullopt here.
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    // Twice the input plus 8 bytes leaves room for either direction on these names. If the room
    // runs out, iconv fails, ok turns false, and the call yields nullopt rather than a cut string.
    std::string output(input.size() * 2 + 8, '\0');
    char* in = const_cast<char*>(input.data());
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    // Success needs three things: no conversion error, all input consumed (inLeft 0), and the
    // closing call with null input, which writes out any pending state.
    const bool ok = iconv(cd, &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1) &&
                    inLeft == 0 &&
                    iconv(cd, nullptr, nullptr, &out, &outLeft) != static_cast<std::size_t>(-1);
    iconv_close(cd);
    if (!ok) {
        return std::nullopt;
    }
    // outLeft is the unused room at the end, so this trims the string to the bytes actually
    // written.
    output.resize(output.size() - outLeft);
    return output;
}

const std::vector<std::string>& utf8Names() {
    static const std::vector<std::string> names{
        "【正品保障】2024新款春秋季女装韩版宽松连衣裙 主图01.jpg",
        "颜色分类-雾霾蓝 XL码（建议120-140斤）.png",
        "宝贝详情_第12张.gif",
        "O1CN01a2b3c4d5e6F_!!2206534567890.jpg_q90.jpg",
        "𠀀𠂇 扩展字符 € ™ ½.jpg",
    };
    return names;
}

const std::vector<std::string>& gb18030Names() {
    // Each UTF-8 name is converted once, on first use, so the timed loops only read the result.
    // The dereference requires every name to convert.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const auto& name : utf8Names()) {
            out.push_back(*shibei::text::utf8ToGb18030(name));
        }
        return out;
    }();
    return names;
}

void tablesToUtf8(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : gb18030Names()) {
            benchmark::DoNotOptimize(shibei::text::gb18030ToUtf8(name));
        }
    }
    // Items are counted as names, e.g. 1,000 iterations make 5,000 items, so all four benchmarks
    // report names per second.
    state.SetItemsProcessed(state.iterations() * gb18030Names().size());
}
BENCHMARK(tablesToUtf8);

void iconvToUtf8(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : gb18030Names()) {
            // Unlike the tables, each name here also pays for an iconv_open and an iconv_close.
            benchmark::DoNotOptimize(iconvConvert("UTF-8", "GB18030", name));
        }
    }
    state.SetItemsProcessed(state.iterations() * gb18030Names().size());
}
BENCHMARK(iconvToUtf8);

void tablesToGb18030(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : utf8Names()) {
            benchmark::DoNotOptimize(shibei::text::utf8ToGb18030(name));
        }
    }
    state.SetItemsProcessed(state.iterations() * utf8Names().size());
}
BENCHMARK(tablesToGb18030);

void iconvToGb18030(benchmark::State& state) {
    for (auto _ : state) {
        for (const auto& name : utf8Names()) {
            benchmark::DoNotOptimize(iconvConvert("GB18030", "UTF-8", name));
        }
    }
    state.SetItemsProcessed(state.iterations() * utf8Names().size());
}
BENCHMARK(iconvToGb18030);

} // namespace

BENCHMARK_MAIN();
