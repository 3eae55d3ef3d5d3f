// Name-prefix searches over a whole atlas, beside SQLite's full-text index
// (FTS5) answering prefix queries over the same names.
//
//   BM_AtlasNameSearch: 1,000 searches through Atlas::searchByText, each
//     reading its first 20 results (nearest first, merged across the maps).
//   BM_Fts5PrefixSearch: the same 1,000 prefixes as FTS5 prefix queries
//     ("pre"*) with LIMIT 20 over an in-memory table of the same names, with
//     FTS5's prefix indexes for two and three characters, as one sets it up
//     for prefix queries.
//
// The atlas: 64 classic maps on an 8 x 8 grid, 15,625 named points each
// (1,000,000 names of two words made of syllables), with the spatial, kind
// and name prefix indexes, and an index written by the map file writer.
// Both sides are built before the runs; each prefix is the beginning of a
// word of some name, and a run that finds nothing for a query fails.  After
// the runs the atlas's time over FTS5's is printed.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/text/SearchPattern.h"
#include "bench/RatioReporter.h"
#include "map/atlas/Atlas.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/FoundObject.h"
#include "map/testing/SearchAtlas.h"
#include "mapwriter/AtlasIndexWriter.h"

namespace {

namespace w = map::writer;
namespace t = map::testing;

// The 64 maps times the names per map give the 1,000,000 names, so a change to either constant
// also changes the size of the FTS5 table.
constexpr int kGrid = 8;
constexpr int kNamesPerMap = 15625;
constexpr int kQueries = 1000;
constexpr int kResults = 20;
// Each map covers a square of this many stored units.
constexpr std::int32_t kMapSide = 4000;
// Stored coordinates run from 100000 to 100000 + 8 * 4000 - 1 = 131999 on both axes.
constexpr std::int32_t kOrigin = 100000;

// Every syllable is lower-case ASCII of at least two letters. word() relies on this when it raises
// the first letter, and the prefixes rely on it because a word is then never shorter than four
// letters.
const char* const kSyllables[] = {"ka",  "lo",  "mi",  "ne",   "ro",  "sa",  "tu",  "va",
                                  "bel", "dor", "fen", "gar",  "hil", "jun", "kor", "lin",
                                  "mar", "nor", "pol", "quin", "ros", "sil", "tor", "ul",
                                  "ver", "win", "xan", "yor",  "zel", "am",  "en",  "is"};
constexpr std::uint32_t kSyllableCount = sizeof(kSyllables) / sizeof(kSyllables[0]);

// A small deterministic generator, the same on every machine.
struct Random {
    // The seed must not be zero, since shifts and XORs turn a zero state into zero again and each
    // draw would be 0.
    std::uint64_t state = 0x9E3779B97F4A7C15ull;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 11);
    }
    // n must be at least 1, because the remainder by zero is undefined.
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

// Joins two or three syllables and raises the first letter, so "mi" and "bel" give "Mibel".
std::string word(Random& random) {
    std::string w;
    const std::uint32_t parts = 2 + random.below(2);
    for (std::uint32_t i = 0; i < parts; ++i) w += kSyllables[random.below(kSyllableCount)];
    w[0] = static_cast<char>(w[0] - 'a' + 'A');
    return w;
}

// Everything both sides need for the whole process. The atlas is owned by its pointer, but db and
// query are plain handles with no destructor behind them, so removeData() has to release them.
struct Data {
    std::string hostRoot;
    std::vector<std::string> names;
    std::vector<std::string> prefixes;
    std::unique_ptr<map::Atlas> atlas;
    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
};

void writeHostFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) std::abort();
    std::fclose(file);
}

// Declared ahead because data() registers it as an exit step while its body calls data().
void removeData();

// Writes the map files, then the index that describes them, opens the atlas through that index and
// last draws the query prefixes. One generator serves names, positions and prefixes in turn, so an
// extra draw anywhere shifts all that follow.
void buildAtlas(Data& d) {
    d.hostRoot = "/tmp/atlas_name_search_bench_XXXXXX";
    // mkdtemp replaces the X's in place, so from here on hostRoot holds the real folder name.
    if (!mkdtemp(d.hostRoot.data())) std::abort();
    setenv("ORVALIS_ROOT", d.hostRoot.c_str(), 1);
    const std::string folder = d.hostRoot + "/maps";
    mkdir(folder.c_str(), 0755);
    map::registerVectorMapClasses();
    map::registerAtlasClass();

    Random random;
    w::AtlasIndexDescription index;
    index.tableA = {{1033}, {{{1033, u"Bench atlas"}}}};
    index.languageTable = {{}, 1, {0xFFFF}, {{}}};
    std::uint32_t firstId = 1;
    for (int gy = 0; gy < kGrid; ++gy) {
        for (int gx = 0; gx < kGrid; ++gx) {
            t::SearchMapDescription layout;
            layout.x0 = kOrigin + gx * kMapSide;
            layout.y0 = kOrigin + gy * kMapSide;
            // The far edges are inclusive: the first map spans 100000 to 103999 and its neighbour
            // starts at 104000, so no two maps overlap.
            layout.x1 = layout.x0 + kMapSide - 1;
            layout.y1 = layout.y0 + kMapSide - 1;
            for (int i = 0; i < kNamesPerMap; ++i) {
                std::string name = word(random) + " " + word(random);
                // The names are ASCII, so widening each char gives valid UTF-16. This copy has to
                // come before the name is moved into d.names.
                layout.places.push_back({std::u16string(name.begin(), name.end()),
                                         layout.x0 + static_cast<std::int32_t>(random.below(kMapSide)),
                                         layout.y0 + static_cast<std::int32_t>(random.below(kMapSide)),
                                         0x2A00});
                d.names.push_back(std::move(name));
            }
            const std::string name = "m" + std::to_string(gy * kGrid + gx) + ".ym2";
            const std::vector<std::uint8_t> bytes = t::searchMapBytes(layout);
            writeHostFile(folder + "/" + name, bytes);
            // The stamp is read from the finished bytes and goes into both the file record and the
            // map entry, so that the file and its two index records agree.
            const std::uint32_t stamp = t::mapStampOf(bytes);
            index.files.push_back(t::datedFileRecord(name, bytes.size(), stamp));
            w::IndexMapEntry e = t::datedMapEntry(name, stamp);
            // The index keeps bounds at twice the map resolution, hence the factor 2 that centre()
            // does not have.
            e.x0 = layout.x0 * t::kSearchUnit * 2;
            e.y0 = layout.y0 * t::kSearchUnit * 2;
            e.x1 = layout.x1 * t::kSearchUnit * 2;
            e.y1 = layout.y1 * t::kSearchUnit * 2;
            // Element numbers run on from map to map: the first map takes 1 to 15625, the second
            // starts at 15626.
            e.firstElement = firstId;
            e.elementCount = kNamesPerMap;
            firstId += kNamesPerMap;
            index.entries.push_back(e);
        }
    }
    writeHostFile(folder + "/Index.yti", w::writeAtlasIndex(index).bytes);

    map::MapFileLocation location;
    location.path = os::String(u"\\maps\\Index.yti");
    map::Map* opened = map::Map::open(location, 0, 1033, nullptr);
    // The cast gives null both when nothing was opened and when the opened map is not an atlas.
    d.atlas.reset(dynamic_cast<map::Atlas*>(opened));
    if (!d.atlas) std::abort();

    // Prefixes of three letters from words of the names, at random.
    for (int q = 0; q < kQueries; ++q) {
        const std::string& name = d.names[random.below(static_cast<std::uint32_t>(d.names.size()))];
        const std::size_t space = name.find(' ');
        // Picks the first or the second word. In "Mibel Torka" the space is at 5, so the prefix
        // starts at 0 ("Mib") or at 6 ("Tor"), and three letters never reach the space or the end.
        const std::size_t at = random.below(2) == 0 ? 0 : space + 1;
        d.prefixes.push_back(name.substr(at, 3));
    }
}

void buildFts(Data& d) {
    if (sqlite3_open(":memory:", &d.db) != SQLITE_OK) std::abort();
    char* error = nullptr;
    // The BEGIN puts all the inserts into one transaction, which the COMMIT below closes, instead
    // of one transaction for each row.
    if (sqlite3_exec(d.db, "CREATE VIRTUAL TABLE names USING fts5(name, prefix='2 3'); BEGIN;", nullptr,
                     nullptr, &error) != SQLITE_OK)
        std::abort();
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(d.db, "INSERT INTO names(name) VALUES (?)", -1, &insert, nullptr);
    for (const std::string& name : d.names) {
        // SQLITE_STATIC makes SQLite use the string's own memory without a copy. That holds
        // because d.names does not change while the rows are inserted.
        sqlite3_bind_text(insert, 1, name.c_str(), static_cast<int>(name.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) std::abort();
        // A stepped statement must be reset before it takes a new binding.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(d.db, "COMMIT;", nullptr, nullptr, &error) != SQLITE_OK) std::abort();
    // The limit is written into the SQL text and must be kept equal to kResults. The statement is
    // prepared once here, so parsing it is not part of the measured time.
    if (sqlite3_prepare_v2(d.db, "SELECT rowid FROM names WHERE names MATCH ? LIMIT 20", -1, &d.query,
                           nullptr) != SQLITE_OK)
        std::abort();
}

Data& data() {
    // Built on the first call and never deleted, so the object is still there when removeData()
    // runs at exit.
    static Data& made = *new Data([] {
        Data d;
        buildAtlas(d);
        buildFts(d);
        std::atexit(removeData);
        return d;
    }());
    return made;
}

// The atlas is released before its files are deleted. The statement is finalized before the close,
// since sqlite3_close refuses a connection that still has one, and rmdir needs the folder to be
// empty.
void removeData() {
    Data& d = data();
    d.atlas.reset();
    sqlite3_finalize(d.query);
    sqlite3_close(d.db);
    os::File::remove(os::Path(u"\\maps"), true);
    rmdir(d.hostRoot.c_str());
}

// The centre of the grid's middle map.
os::Point centre() {
    // With kGrid = 8 this takes column and row 4, counted from 0: 100000 + 16000 + 2000 = 118000
    // stored units.
    const std::int32_t c = kOrigin + (kGrid / 2) * kMapSide + kMapSide / 2;
    return os::Point{c * t::kSearchUnit, c * t::kSearchUnit};
}

void BM_AtlasNameSearch(benchmark::State& state) {
    Data& d = data();
    const os::Rect everywhere;
    std::int64_t found = 0;
    for (auto _ : state) {
        // Reset in each pass, so the counter reports the results of one pass, at most 1,000 * 20.
        found = 0;
        for (const std::string& prefix : d.prefixes) {
            const std::u16string text(prefix.begin(), prefix.end());
            std::unique_ptr<map::FoundObjectIterator> cursor(d.atlas->searchByText(
                centre(), everywhere, nullptr,
                os::SearchPattern(os::String(text.data(), static_cast<std::uint32_t>(text.size())), true),
                nullptr, 0));
            int n = 0;
            // A null cursor counts as no results. Otherwise current() gives the first result and
            // next() each later one.
            for (map::FoundObject* f = cursor ? cursor->current() : nullptr; f != nullptr && n < kResults;
                 f = cursor->next())
                ++n;
            if (n == 0) {
                state.SkipWithError(("nothing found for " + prefix).c_str());
                return;
            }
            found += n;
        }
    }
    state.counters["results"] = static_cast<double>(found);
}
// One iteration is 1,000 searches, so the milliseconds shown read as microseconds per search.
BENCHMARK(BM_AtlasNameSearch)->Unit(benchmark::kMillisecond);

void BM_Fts5PrefixSearch(benchmark::State& state) {
    Data& d = data();
    std::int64_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const std::string& prefix : d.prefixes) {
            // The quotes make the prefix an FTS5 string, and the star outside them asks for a
            // prefix match: "Mib"*. FTS5's default tokenizer folds case, so the capital does not
            // matter.
            const std::string match = "\"" + prefix + "\"*";
            // SQLITE_TRANSIENT has SQLite take its own copy of the query text, which is part of
            // the measured time.
            sqlite3_bind_text(d.query, 1, match.c_str(), static_cast<int>(match.size()), SQLITE_TRANSIENT);
            int n = 0;
            while (sqlite3_step(d.query) == SQLITE_ROW) ++n;
            sqlite3_reset(d.query);
            if (n == 0) {
                state.SkipWithError(("nothing found for " + prefix).c_str());
                return;
            }
            found += n;
        }
    }
    state.counters["results"] = static_cast<double>(found);
}
BENCHMARK(BM_Fts5PrefixSearch)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Builds both sides now, or the first benchmark would pay for it in its own time.
    data();
    RatioReporter reporter(34);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-34s %7s %7s\n", "ratio (atlas / FTS5)", "real", "cpu");
    reporter.printRatio("1,000 prefix searches, 20 results", {"BM_AtlasNameSearch"}, {"BM_Fts5PrefixSearch"});
    // The _median results exist only when the benchmarks are run with repetitions.
    reporter.printRatio("1,000 prefix searches, 20 results", {"BM_AtlasNameSearch_median"},
                        {"BM_Fts5PrefixSearch_median"});
    benchmark::Shutdown();
    return 0;
}
