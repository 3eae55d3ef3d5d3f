// The map's name index beside marisa-trie, and the prefix code decoder on its
// own, measured in one run.
//
//   BM_NameTrieExactLookup / BM_MarisaExactLookup: 100,000 distinct names
//     (3 to 30 characters: words of Latin letters, some accented, with
//     digits and single spaces between them) each looked up exactly once,
//     in one shuffled order shared by both.  Both tries are built before
//     the runs and read from memory: ours written by the map file writer and
//     opened over a memory stream, marisa's built, saved into a buffer and
//     mapped from it.  Each name must be found; a miss fails the run.
//   BM_PrefixDecode10M: 10,000,000 symbols of a 200-value code with
//     Zipf-like frequencies, decoded one at a time from a memory bit stream;
//     symbols per second are printed.
//
// After the runs the lookup ratio (ours over marisa) and the decoder's
// symbols per second are printed.
#include <benchmark/benchmark.h>
#include <marisa.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/streams/BitReader.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "map/formats/decoding/PrefixCodeTable.h"
#include "map/formats/indexes/MapContentReader.h"
#include "mapwriter/BitSink.h"
#include "mapwriter/PrefixCodeWriter.h"
#include "mapwriter/TrieWriter.h"

namespace {

constexpr std::size_t kNames = 100000;
constexpr std::uint32_t kSymbols = 10000000;
constexpr std::uint32_t kCodeValues = 200;
constexpr std::uint32_t kSeed = 27;

// --- Names -----------------------------------------------------------------

std::string utf8(const std::u16string& text) {
    std::string out;
    for (char16_t c : text) {
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// Words of letters, now and then a number, one space between words: place
// and street names as a map files them.
std::u16string randomName(std::mt19937& random) {
    static const std::u16string kLower = u"abcdefghijklmnopqrstuvwxyz";
    static const std::u16string kUpper = u"ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    static const std::u16string kAccented = u"äöüßéèêáàâíóôúñçøåčšžłęąőűÄÖÜÉÅŁŠŽ";
    static const std::u16string kDigits = u"0123456789";
    const std::size_t length = std::uniform_int_distribution<std::size_t>(3, 30)(random);
    std::u16string name;
    std::size_t wordLeft = 0;
    bool number = false;
    while (name.size() < length) {
        if (wordLeft == 0) {
            // A new word; never a space first, last or twice.
            if (!name.empty()) {
                if (name.size() + 2 > length) {
                    name += kLower[random() % kLower.size()];
                    continue;
                }
                name += u' ';
            }
            wordLeft = std::uniform_int_distribution<std::size_t>(2, 10)(random);
            number = random() % 8 == 0;
            name += number              ? kDigits[random() % kDigits.size()]
                    : random() % 6 == 0 ? kAccented[random() % kAccented.size()]
                                        : kUpper[random() % kUpper.size()];
            --wordLeft;
            continue;
        }
        if (number) {
            name += kDigits[random() % kDigits.size()];
        } else {
            name += random() % 10 == 0 ? kAccented[random() % kAccented.size()]
                                       : kLower[random() % kLower.size()];
        }
        --wordLeft;
    }
    return name;
}

struct Names {
    std::vector<std::uint8_t> ours;          // the written index
    std::vector<std::uint64_t> marisaImage;  // the saved trie, 8-byte aligned
    std::size_t marisaBytes = 0;
    // The lookup order, the same names for both sides.
    std::vector<os::String> queries;
    std::vector<std::string> queriesUtf8;
};

const Names& names() {
    static const Names n = [] {
        Names out;
        std::mt19937 random(kSeed);
        std::set<std::u16string> seen;
        std::vector<std::u16string> all;
        while (all.size() < kNames) {
            std::u16string name = randomName(random);
            if (seen.insert(name).second) all.push_back(std::move(name));
        }

        map::writer::TrieWriter writer;
        for (std::size_t i = 0; i < all.size(); ++i) writer.add(all[i], std::uint32_t(i));
        out.ours = writer.write(map::writer::TrieWriter::HeaderForm::Fixed);

        marisa::Keyset keys;
        for (const std::u16string& name : all) {
            const std::string text = utf8(name);
            keys.push_back(text.data(), text.size());
        }
        marisa::Trie built;
        built.build(keys);
        std::ostringstream saved;
        marisa::write(saved, built);
        const std::string image = saved.str();
        out.marisaBytes = image.size();
        out.marisaImage.resize((image.size() + 7) / 8);
        std::memcpy(out.marisaImage.data(), image.data(), image.size());

        std::shuffle(all.begin(), all.end(), random);
        for (const std::u16string& name : all) {
            out.queries.emplace_back(name.data(), std::uint32_t(name.size()));
            out.queriesUtf8.push_back(utf8(name));
        }
        return out;
    }();
    return n;
}

void BM_NameTrieExactLookup(benchmark::State& state) {
    const Names& n = names();
    os::CMemoryInputStream stream(n.ours.data(), std::uint32_t(n.ours.size()));
    map::MapContentReader reader;
    reader.open(stream, os::SearchPattern(false), false, map::MapContentReader::kFixedHeader);
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const os::String& name : n.queries) {
            std::uint32_t first = 0;
            std::uint32_t count = 0;
            if (reader.findExact(name, first, count)) ++found;
            benchmark::DoNotOptimize(first);
        }
    }
    reader.detach();
    if (found != n.queries.size()) state.SkipWithError("the name index missed names");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n.queries.size()));
    state.counters["index bytes"] = double(n.ours.size());
}
BENCHMARK(BM_NameTrieExactLookup)->Unit(benchmark::kMillisecond);

void BM_MarisaExactLookup(benchmark::State& state) {
    const Names& n = names();
    marisa::Trie trie;
    trie.map(n.marisaImage.data(), n.marisaBytes);
    marisa::Agent agent;
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& name : n.queriesUtf8) {
            agent.set_query(name.data(), name.size());
            if (trie.lookup(agent)) ++found;
            benchmark::DoNotOptimize(agent.key().id());
        }
    }
    if (found != n.queriesUtf8.size()) state.SkipWithError("marisa missed names");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n.queriesUtf8.size()));
    state.counters["index bytes"] = double(n.marisaBytes);
}
BENCHMARK(BM_MarisaExactLookup)->Unit(benchmark::kMillisecond);

// --- Prefix codes ----------------------------------------------------------

struct Coded {
    std::vector<std::uint8_t> table;    // the code in its canonical encoding
    std::vector<std::uint8_t> symbols;  // the coded symbols, zero words after
    std::uint64_t sum = 0;              // of the symbols' values
    std::uint32_t longest = 0;          // code length
};

const Coded& coded() {
    static const Coded c = [] {
        Coded out;
        // Value v is drawn with weight 1 / (v + 1)^1.7: the few common values
        // get codes of a bit or two, the rarest ones of 14.
        std::vector<double> weights;
        std::map<std::uint32_t, std::uint64_t> frequencies;
        for (std::uint32_t v = 0; v < kCodeValues; ++v) {
            weights.push_back(1.0 / std::pow(double(v + 1), 1.7));
            frequencies[v] = std::uint64_t(1e7 * weights.back()) + 1;
        }
        const map::writer::PrefixCode code = map::writer::PrefixCode::fromFrequencies(frequencies, 16);
        for (const map::writer::CodeLength& l : code.lengths()) out.longest = std::max(out.longest, l.length);

        map::writer::BitSink table;
        code.writeCanonical(table);
        table.put(0, 32);
        out.table = table.bytes();

        std::mt19937 random(kSeed);
        std::discrete_distribution<std::uint32_t> draw(weights.begin(), weights.end());
        map::writer::BitSink symbols;
        for (std::uint32_t i = 0; i < kSymbols; ++i) {
            const std::uint32_t v = draw(random);
            out.sum += v;
            code.encode(symbols, v);
        }
        symbols.put(0, 32);
        symbols.put(0, 32);
        out.symbols = symbols.bytes();
        return out;
    }();
    return c;
}

void BM_PrefixDecode10M(benchmark::State& state) {
    const Coded& c = coded();
    os::CMemoryInputStream tableStream(c.table.data(), std::uint32_t(c.table.size()));
    os::BitReader tableBits = os::BitReader::BitReaderAt(tableStream, 0, 0);
    map::PrefixCodeTable table;
    if (!table.read(tableBits, 2)) {
        state.SkipWithError("the code table was not read");
        return;
    }
    os::CMemoryInputStream stream(c.symbols.data(), std::uint32_t(c.symbols.size()));
    std::uint64_t sum = 0;
    for (auto _ : state) {
        os::BitReader bits = os::BitReader::BitReaderAt(stream, 0, 0);
        sum = 0;
        for (std::uint32_t i = 0; i < kSymbols; ++i) sum += table.decode(bits);
        benchmark::DoNotOptimize(sum);
    }
    if (sum != c.sum) state.SkipWithError("the decoded symbols differ from those written");
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kSymbols);
    state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(c.symbols.size()));
    state.counters["longest code"] = double(c.longest);
}
BENCHMARK(BM_PrefixDecode10M)->Unit(benchmark::kMillisecond);

// Keeps the decoder's symbols per second beside the times the ratio needs.
class Reporter : public RatioReporter {
public:
    Reporter() : RatioReporter(36) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
            if (run.benchmark_name().rfind("BM_PrefixDecode10M", 0) != 0 || run.error_occurred) continue;
            const auto it = run.counters.find("items_per_second");
            if (it != run.counters.end()) symbolsPerSecond_ = it->second.value;
        }
        RatioReporter::ReportRuns(runs);
    }

    double symbolsPerSecond() const { return symbolsPerSecond_; }

private:
    double symbolsPerSecond_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Reporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\nratios, ours / reference            elapsed    CPU\n");
    reporter.printRatio("name lookup ours/marisa", {"BM_NameTrieExactLookup"}, {"BM_MarisaExactLookup"});
    // With --benchmark_repetitions the medians are kept under names of their own.
    reporter.printRatio("name lookup ours/marisa, medians", {"BM_NameTrieExactLookup_median"},
                        {"BM_MarisaExactLookup_median"});
    if (reporter.symbolsPerSecond() > 0) {
        std::printf("prefix decode: %.1f million symbols/s\n", reporter.symbolsPerSecond() / 1e6);
    }
    benchmark::Shutdown();
    return 0;
}
