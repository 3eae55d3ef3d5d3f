// Typed-name search over the benchmark region, beside marisa-trie answering
// word-start prefixes and SQLite's full-text index (FTS5, trigram tokenizer)
// on the same names:
//
//   BM_NameIndexTyping: the region's classic maps written with their
//     name-search sections, the index of their folder created with the
//     search index builder installed (as the program and make_demo_atlas
//     create it), and the index's merged section (header word 88) read
//     through the file layer.  Words of the maps' names are typed
//     character by character from a word start: every keystroke of three
//     characters or more asks NameSearchIndex::find for the entries and for
//     the characters the keyboard may offer next, so that each keystroke
//     continues from the postings the one before left in the cache.
//   BM_MarisaTyping: the same keystrokes as predictive searches in a marisa
//     trie holding a key per word start of every name (the name from there
//     on), each key's names looked up in a table beside it and the next
//     characters taken from the keys found.
//   BM_Fts5Typing: the same keystrokes as FTS5 MATCH queries on a trigram
//     table of the same names, every row checked for the typed text at a
//     word start (the trigram tokenizer also finds it inside words) and the
//     next characters taken from the rows' names.
//   BM_NameIndexShort / BM_MarisaShort: the first one and two characters of
//     each typed word, which ask for no next characters.  FTS5's trigram
//     index answers no text of fewer than three characters (SQLite scans
//     the table for them), so it is left out of these.
//
// The names are those the region's maps carry as their sections hold them:
// lower-cased, padded with blanks to three characters, the street markers
// U+001E and U+001F kept.  A word starts at a name's start and after a
// separator, where three characters are left.  Before the runs every
// keystroke is answered by all three sides and the names they find (each
// map's object, once per name) and the next characters are compared; any
// difference is printed and ends the bench.  After the runs the ratios, ours
// over each reference, are printed.
//
//   typed_name_search_bench [benchmark flags] [--size N]
//
// --size N writes a region of N x N towns instead of the benchmark region's
// 33 x 33.
#include <benchmark/benchmark.h>
#include <marisa.h>
#include <sqlite3.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "base/streams/BlockCache.h"
#include "base/streams/StreamSource.h"
#include "base/text/Encoding.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "bench/RatioReporter.h"
#include "bench/RegionSizeArgument.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/IndexTextTables.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/indexwriter/AtlasCreation.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "map/formats/VectorMapClasses.h"
#include "mapwriter/NameSearchSectionWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "platform/FileSystem.h"
#include "search/indexbuild/SearchIndexFactory.h"
#include "search/nameindex/NameSearchIndex.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DemoAtlas.h"
#include "tools/demoatlas/TownGenerator.h"
#include "tools/demoatlas/TownModel.h"

namespace {

namespace fs = std::filesystem;
namespace w = map::writer;

constexpr std::uint32_t kSeed = 1;
constexpr std::uint32_t kTypedWords = 400;
// A user stops typing a word long before its end; this also keeps a long
// street name from weighing as much as ten short ones.
constexpr std::size_t kLongestTyped = 12;
constexpr const char* kFolder = "classic";
std::uint32_t gRegionSize = map::demo::kBenchmarkRegionSize;

// What a found name stands for: the map's object (its town, kind, record
// and type, where it lies).  An object named in two languages is found once
// per name that matches.
using ObjectKey =
    std::tuple<std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t, std::int32_t, std::int32_t>;

struct NameRecord {
    std::u16string name;  // as the section holds it
    std::string utf8;
    ObjectKey object;
};

// What a reference hands out for a name found: what an entry of the section
// tells (the object, its position and type, its map's number), so that
// both sides give the same, and the record's number for the check.
struct FoundName {
    std::uint32_t record = 0;
    std::uint32_t id = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint32_t code = 0;
    std::uint32_t group = 0;
    std::uint16_t mapNumber = 0;
};

// One typed word: its texts of 1, 2, 3 ... characters.
struct TypedWord {
    std::vector<std::u16string> texts;
    std::vector<os::SearchPattern> patterns;
    std::vector<std::string> utf8;
    // The FTS5 MATCH string of each text: a quoted phrase.
    std::vector<std::string> match;
};

std::string utf8Of(const std::u16string& text) { return os::toUtf8String(os::String(text.c_str())); }

// The character whose UTF-8 form starts at text[at]; 0 at the end.  The
// names hold only characters of the basic plane.
char16_t charAtUtf8(const char* text, std::size_t length, std::size_t at) {
    if (at >= length) return 0;
    const auto b = static_cast<unsigned char>(text[at]);
    if (b < 0x80) return b;
    if (b < 0xE0 && at + 1 < length) return static_cast<char16_t>(((b & 0x1F) << 6) | (text[at + 1] & 0x3F));
    if (at + 2 < length)
        return static_cast<char16_t>(((b & 0x0F) << 12) | ((text[at + 1] & 0x3F) << 6) |
                                     (text[at + 2] & 0x3F));
    return 0;
}

bool isWordStart(const std::u16string& name, std::size_t at) {
    return at + 3 <= name.size() &&
           (at == 0 || (w::isNameSeparator(name[at - 1]) && !w::isNameSeparator(name[at])));
}

// The same on UTF-8 text: separators are ASCII, so a byte before a word
// start is one, and no byte of a longer character is.
bool isWordStartUtf8(const char* text, std::size_t at) {
    return at == 0 || (text[at - 1] >= 0 && w::isNameSeparator(static_cast<char16_t>(text[at - 1])) &&
                       !(text[at] >= 0 && w::isNameSeparator(static_cast<char16_t>(text[at]))));
}

void sortDistinct(std::vector<char16_t>& chars) {
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
}

struct Region {
    std::string root;
    std::vector<NameRecord> records;
    // Per record, what the references hand out.
    std::vector<FoundName> found;
    std::vector<TypedWord> words;
    std::size_t keystrokes = 0;  // of three characters or more
    std::size_t shortKeystrokes = 0;
    std::uint64_t indexBytes = 0;

    std::unique_ptr<os::FileStreamSource> indexSource;
    std::uint64_t section = 0;
    std::uint32_t mapCount = 0;
    std::vector<std::uint32_t> townOfMap;
    search::NameSearchIndex index;

    marisa::Trie trie;
    std::size_t marisaKeys = 0;
    // The names of key k: keyRecords[keyFirst[k]] .. keyRecords[keyFirst[k + 1] - 1].
    std::vector<std::uint32_t> keyFirst;
    std::vector<std::uint32_t> keyRecords;

    sqlite3* db = nullptr;
    sqlite3_stmt* query = nullptr;
};

Region* gRegion = nullptr;

void removeRegion() {
    if (!gRegion) return;
    sqlite3_finalize(gRegion->query);
    sqlite3_close(gRegion->db);
    gRegion->index.clear();
    gRegion->indexSource.reset();
    if (!gRegion->root.empty()) fs::remove_all(gRegion->root);
}

[[noreturn]] void fail(const std::string& why) {
    std::fprintf(stderr, "typed_name_search_bench: %s\n", why.c_str());
    std::exit(1);
}

void writeFile(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file || std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size() || std::fclose(file) != 0)
        fail("cannot write " + path.string());
}

// The classic maps into the folder, their names kept; the index created
// with the name-search builder installed.
void writeMapsAndIndex(Region& r) {
    const map::demo::Model model = map::demo::generateRegion(kSeed, gRegionSize);
    const std::vector<map::demo::TownFeatures> features = map::demo::featuresByTown(model);
    const std::size_t towns = model.towns.size();
    const fs::path folder = fs::path(r.root) / kFolder;
    fs::create_directory(folder);
    std::map<std::string, std::uint32_t> townOfFile;
    for (std::uint32_t t = 0; t < towns; ++t) {
        const w::SmallMapFile written =
            w::writeSmallMap(map::demo::classicMapDescription(model, features, t));
        const std::string name = map::demo::classicMapFileName(t, towns);
        writeFile(folder / name, written.file.bytes);
        townOfFile[name] = t;
        for (const w::NameSearchName& n : written.nameSearch) {
            NameRecord record;
            record.name = w::foldName(n.name);
            if (record.name.size() < 3) record.name.resize(3, u' ');
            record.utf8 = utf8Of(record.name);
            record.object = {t, n.entry.typeGroup, n.entry.objectId, n.entry.typeCode, n.entry.x, n.entry.y};
            r.records.push_back(std::move(record));
        }
    }

    map::TextSearchIndexFactory* previous = map::TextSearchIndexFactory::installed();
    map::TextSearchIndexFactory::install(&search::SearchIndexFactory::instance());
    std::string device = std::string("\\") + kFolder;
    try {
        const map::AtlasLocation location =
            map::AtlasScan::collectAtlases(os::fromUtf8(device.data(), device.size()), true);
        const map::AtlasContent content(location);
        os::Progress progress(os::String(), os::String(), 0, 100);
        if (map::CreateAtlas(content, progress) != static_cast<std::int32_t>(towns))
            fail("the index does not list every map");
    } catch (const os::Exception& e) {
        fail("the index was refused: " + os::toUtf8String(e.messageText()));
    }
    map::TextSearchIndexFactory::install(previous);

    const fs::path indexPath = folder / os::toUtf8String(map::AtlasLocation::indexName(true));
    r.indexBytes = fs::file_size(indexPath);
    // Read through the file layer and its block cache, as the program reads
    // an atlas's index.
    const std::string indexDevicePath = device + "\\" + indexPath.filename().string();
    r.indexSource =
        std::make_unique<os::FileStreamSource>(os::fromUtf8(indexDevicePath.data(), indexDevicePath.size()));
    map::AtlasIndexFile file(*r.indexSource, map::AtlasIndexFile::locate(*r.indexSource));
    const map::AtlasIndexHeader& header = file.header();
    if (header.nameSearchData == 0) fail("the index carries no merged name-search section");
    r.section = header.nameSearchData;
    r.mapCount = header.mapCount;
    // An entry's extra value is the map's number in the index.
    const std::vector<map::AtlasIndexEntry> entries = file.readEntries();
    const std::unique_ptr<map::NameStoreReader> store = file.openNameStore();
    for (const map::AtlasIndexEntry& entry : entries) {
        std::string name = os::toUtf8String(file.readName(*store, entry.name));
        name = name.substr(name.find_last_of("\\/") + 1);
        const auto at = townOfFile.find(name);
        if (at == townOfFile.end()) fail("the index lists a map not written: " + name);
        r.townOfMap.push_back(at->second);
    }
    std::vector<std::uint16_t> mapOfTown(towns, 0);
    for (std::size_t m = 0; m < r.townOfMap.size(); ++m)
        mapOfTown[r.townOfMap[m]] = static_cast<std::uint16_t>(m);
    for (std::uint32_t i = 0; i < r.records.size(); ++i) {
        const auto& [town, group, id, code, x, y] = r.records[i].object;
        r.found.push_back({i, id, x, y, code, group, mapOfTown[town]});
    }
    r.index.open(*r.indexSource, r.section, r.mapCount);
    if (r.index.entryCount() != r.records.size())
        fail("the merged section has " + std::to_string(r.index.entryCount()) + " entries, the maps " +
             std::to_string(r.records.size()) + " names");
}

// Words of random names typed from a word start.
void chooseWords(Region& r) {
    std::mt19937 random(kSeed);
    while (r.words.size() < kTypedWords) {
        const NameRecord& record = r.records[random() % r.records.size()];
        std::vector<std::size_t> starts;
        for (std::size_t at = 0; at < record.name.size(); ++at)
            if (isWordStart(record.name, at)) starts.push_back(at);
        const std::size_t start = starts[random() % starts.size()];
        std::size_t end = start;
        while (end < record.name.size() && !w::isNameSeparator(record.name[end])) ++end;
        end = std::min(std::max(end, start + 3), std::min(record.name.size(), start + kLongestTyped));
        TypedWord word;
        for (std::size_t n = 1; start + n <= end; ++n) {
            const std::u16string text = record.name.substr(start, n);
            word.texts.push_back(text);
            word.patterns.emplace_back(os::String(text.c_str()), true);
            word.utf8.push_back(utf8Of(text));
            std::string match = "\"";
            for (const char c : word.utf8.back()) match += c == '"' ? std::string("\"\"") : std::string(1, c);
            word.match.push_back(match + "\"");
        }
        r.keystrokes += word.texts.size() - 2;
        r.shortKeystrokes += 2;
        r.words.push_back(std::move(word));
    }
}

void buildMarisa(Region& r) {
    marisa::Keyset keys;
    std::vector<std::uint32_t> recordOfKey;
    for (std::uint32_t i = 0; i < r.records.size(); ++i) {
        const NameRecord& record = r.records[i];
        for (std::size_t at = 0; at < record.name.size(); ++at) {
            if (!isWordStart(record.name, at)) continue;
            const std::string key = utf8Of(record.name.substr(at));
            keys.push_back(key.data(), key.size());
            recordOfKey.push_back(i);
        }
    }
    r.trie.build(keys);
    r.marisaKeys = r.trie.num_keys();
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;  // key id, record
    for (std::size_t k = 0; k < keys.size(); ++k)
        pairs.emplace_back(static_cast<std::uint32_t>(keys[k].id()), recordOfKey[k]);
    std::sort(pairs.begin(), pairs.end());
    pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
    r.keyFirst.assign(r.marisaKeys + 1, 0);
    for (const auto& p : pairs) ++r.keyFirst[p.first + 1];
    for (std::size_t k = 0; k < r.marisaKeys; ++k) r.keyFirst[k + 1] += r.keyFirst[k];
    for (const auto& p : pairs) r.keyRecords.push_back(p.second);
}

void buildFts(Region& r) {
    if (sqlite3_open(":memory:", &r.db) != SQLITE_OK) fail("sqlite3_open");
    char* error = nullptr;
    // The names come folded already, as the section holds them.
    if (sqlite3_exec(r.db,
                     "CREATE VIRTUAL TABLE names USING fts5(name, tokenize = 'trigram case_sensitive 1'); "
                     "BEGIN;",
                     nullptr, nullptr, &error) != SQLITE_OK)
        fail(std::string("FTS5: ") + (error ? error : "?"));
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(r.db, "INSERT INTO names(rowid, name) VALUES (?, ?)", -1, &insert, nullptr);
    for (std::size_t i = 0; i < r.records.size(); ++i) {
        sqlite3_bind_int64(insert, 1, static_cast<sqlite3_int64>(i));
        sqlite3_bind_text(insert, 2, r.records[i].utf8.data(), static_cast<int>(r.records[i].utf8.size()),
                          SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE) fail("FTS5: a name was refused");
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    if (sqlite3_exec(r.db, "COMMIT;", nullptr, nullptr, &error) != SQLITE_OK) fail("FTS5: commit");
    if (sqlite3_prepare_v2(r.db, "SELECT rowid, name FROM names WHERE names MATCH ?", -1, &r.query,
                           nullptr) != SQLITE_OK)
        fail("FTS5: the query was refused");
}

// --- One keystroke on each side -------------------------------------------

void oursAsk(Region& r, const os::SearchPattern& pattern, std::vector<search::NameIndexEntry>& found,
             std::vector<char16_t>* next) {
    found.clear();
    if (next) next->clear();
    r.index.find(pattern, nullptr, found, next, nullptr, 0, 0);
}

void marisaAsk(Region& r, marisa::Agent& agent, const std::string& text, std::vector<FoundName>& found,
               std::vector<char16_t>* next) {
    found.clear();
    if (next) next->clear();
    agent.set_query(text.data(), text.size());
    while (r.trie.predictive_search(agent)) {
        const std::size_t id = agent.key().id();
        for (std::uint32_t k = r.keyFirst[id]; k < r.keyFirst[id + 1]; ++k)
            found.push_back(r.found[r.keyRecords[k]]);
        if (next) next->push_back(charAtUtf8(agent.key().ptr(), agent.key().length(), text.size()));
    }
    if (next) sortDistinct(*next);
}

void ftsAsk(Region& r, const std::string& match, const std::string& text, std::vector<FoundName>& found,
            std::vector<char16_t>& next) {
    found.clear();
    next.clear();
    sqlite3_bind_text(r.query, 1, match.data(), static_cast<int>(match.size()), SQLITE_STATIC);
    while (sqlite3_step(r.query) == SQLITE_ROW) {
        const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(r.query, 1));
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(r.query, 1));
        const std::string_view view(name, length);
        bool atWordStart = false;
        for (std::size_t at = view.find(text); at != std::string_view::npos; at = view.find(text, at + 1)) {
            if (!isWordStartUtf8(name, at)) continue;
            atWordStart = true;
            next.push_back(charAtUtf8(name, length, at + text.size()));
        }
        if (atWordStart) found.push_back(r.found[static_cast<std::size_t>(sqlite3_column_int64(r.query, 0))]);
    }
    sqlite3_reset(r.query);
    sortDistinct(next);
}

// --- The check before the runs ----------------------------------------------

using Objects = std::vector<ObjectKey>;

Objects objectsOfRecords(const Region& r, const std::vector<FoundName>& found) {
    std::vector<std::uint32_t> records;
    for (const FoundName& f : found) records.push_back(f.record);
    std::sort(records.begin(), records.end());
    records.erase(std::unique(records.begin(), records.end()), records.end());
    Objects out;
    for (const std::uint32_t i : records) out.push_back(r.records[i].object);
    std::sort(out.begin(), out.end());
    return out;
}

Objects objectsOfEntries(const Region& r, const std::vector<search::NameIndexEntry>& entries) {
    std::vector<const search::NameIndexEntry*> distinct;
    for (const search::NameIndexEntry& e : entries) distinct.push_back(&e);
    std::sort(distinct.begin(), distinct.end(), [](auto* a, auto* b) { return a->index < b->index; });
    distinct.erase(std::unique(distinct.begin(), distinct.end(),
                               [](auto* a, auto* b) { return a->index == b->index; }),
                   distinct.end());
    Objects out;
    for (const search::NameIndexEntry* e : distinct) {
        const std::uint32_t town = e->extra < r.townOfMap.size() ? r.townOfMap[e->extra] : ~0u;
        out.emplace_back(town, e->group, e->id, e->code, e->x, e->y);
    }
    std::sort(out.begin(), out.end());
    return out;
}

struct CheckTotals {
    std::uint64_t names = 0;  // found over every keystroke of three characters or more
    std::uint64_t shortNames = 0;
    std::uint64_t ftsRowsInsideWords = 0;
    std::size_t differences = 0;
};

void report(CheckTotals& totals, const std::string& text, const char* what, std::size_t ours,
            std::size_t theirs) {
    if (++totals.differences <= 10)
        std::printf("  differs at \"%s\": %s, ours %zu, reference %zu\n", text.c_str(), what, ours, theirs);
}

CheckTotals checkSidesAgree(Region& r) {
    CheckTotals totals;
    std::vector<search::NameIndexEntry> ours;
    std::vector<FoundName> marisaFound, ftsFound;
    std::vector<char16_t> oursNext, marisaNext, ftsNext;
    marisa::Agent agent;
    for (const TypedWord& word : r.words) {
        for (std::size_t k = 0; k < word.texts.size(); ++k) {
            const bool full = k >= 2;
            oursAsk(r, word.patterns[k], ours, full ? &oursNext : nullptr);
            marisaAsk(r, agent, word.utf8[k], marisaFound, full ? &marisaNext : nullptr);
            const Objects o = objectsOfEntries(r, ours);
            const Objects m = objectsOfRecords(r, marisaFound);
            // Every text typed is the start of a word of some name.
            if (o.empty()) report(totals, word.utf8[k], "nothing found", 0, m.size());
            if (o != m) report(totals, word.utf8[k], "names, marisa", o.size(), m.size());
            (full ? totals.names : totals.shortNames) += o.size();
            if (!full) continue;
            if (oursNext != marisaNext)
                report(totals, word.utf8[k], "next characters, marisa", oursNext.size(), marisaNext.size());
            ftsAsk(r, word.match[k], word.utf8[k], ftsFound, ftsNext);
            const Objects f = objectsOfRecords(r, ftsFound);
            if (o != f) report(totals, word.utf8[k], "names, FTS5", o.size(), f.size());
            if (oursNext != ftsNext)
                report(totals, word.utf8[k], "next characters, FTS5", oursNext.size(), ftsNext.size());
            // The rows the trigram index gave that hold the text only inside
            // words, which the word-start check then drops.
            int rows = 0;
            sqlite3_bind_text(r.query, 1, word.match[k].data(), static_cast<int>(word.match[k].size()),
                              SQLITE_STATIC);
            while (sqlite3_step(r.query) == SQLITE_ROW) ++rows;
            sqlite3_reset(r.query);
            totals.ftsRowsInsideWords += static_cast<std::uint64_t>(rows) - ftsFound.size();
        }
    }
    return totals;
}

// --- The runs ---------------------------------------------------------------

// Types every word's keystrokes from..end (end 0: the word's last) through
// ask, which answers one keystroke with the number of names it found.
template <class Ask>
void typeWords(benchmark::State& state, std::size_t from, std::size_t end, std::size_t keystrokes, Ask ask) {
    Region& r = *gRegion;
    std::uint64_t names = 0;
    for (auto _ : state) {
        names = 0;
        for (const TypedWord& word : r.words) {
            const std::size_t last = end != 0 ? end : word.utf8.size();
            for (std::size_t k = from; k < last; ++k) names += ask(word, k);
        }
        benchmark::DoNotOptimize(names);
    }
    state.counters["found"] = static_cast<double>(names);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * keystrokes));
}

void BM_NameIndexTyping(benchmark::State& state) {
    std::vector<search::NameIndexEntry> found;
    std::vector<char16_t> next;
    typeWords(state, 2, 0, gRegion->keystrokes, [&](const TypedWord& word, std::size_t k) {
        oursAsk(*gRegion, word.patterns[k], found, &next);
        return found.size();
    });
}
BENCHMARK(BM_NameIndexTyping)->Unit(benchmark::kMillisecond);

void BM_MarisaTyping(benchmark::State& state) {
    marisa::Agent agent;
    std::vector<FoundName> found;
    std::vector<char16_t> next;
    typeWords(state, 2, 0, gRegion->keystrokes, [&](const TypedWord& word, std::size_t k) {
        marisaAsk(*gRegion, agent, word.utf8[k], found, &next);
        return found.size();
    });
}
BENCHMARK(BM_MarisaTyping)->Unit(benchmark::kMillisecond);

void BM_Fts5Typing(benchmark::State& state) {
    std::vector<FoundName> found;
    std::vector<char16_t> next;
    typeWords(state, 2, 0, gRegion->keystrokes, [&](const TypedWord& word, std::size_t k) {
        ftsAsk(*gRegion, word.match[k], word.utf8[k], found, next);
        return found.size();
    });
}
BENCHMARK(BM_Fts5Typing)->Unit(benchmark::kMillisecond);

void BM_NameIndexShort(benchmark::State& state) {
    std::vector<search::NameIndexEntry> found;
    typeWords(state, 0, 2, gRegion->shortKeystrokes, [&](const TypedWord& word, std::size_t k) {
        oursAsk(*gRegion, word.patterns[k], found, nullptr);
        return found.size();
    });
}
BENCHMARK(BM_NameIndexShort)->Unit(benchmark::kMillisecond);

void BM_MarisaShort(benchmark::State& state) {
    marisa::Agent agent;
    std::vector<FoundName> found;
    typeWords(state, 0, 2, gRegion->shortKeystrokes, [&](const TypedWord& word, std::size_t k) {
        marisaAsk(*gRegion, agent, word.utf8[k], found, nullptr);
        return found.size();
    });
}
BENCHMARK(BM_MarisaShort)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (!initRegionBench(argc, argv, "typed_name_search_bench", gRegionSize)) return 2;
    // The block cache must outlive the file layer's handler and the index's
    // source: made first, it is destroyed last.
    os::Cache::instance();
    static Region region;
    gRegion = &region;
    region.root = (fs::temp_directory_path() / "typed_name_search_bench_XXXXXX").string();
    if (!mkdtemp(region.root.data())) fail("no temporary folder");
    std::atexit(removeRegion);
    platform::setDeviceRoot(region.root.c_str());
    map::registerVectorMapClasses();
    map::registerAtlasClass();

    writeMapsAndIndex(region);
    chooseWords(region);
    buildMarisa(region);
    buildFts(region);
    std::vector<std::string> texts;
    for (const NameRecord& record : region.records) texts.push_back(record.utf8);
    std::sort(texts.begin(), texts.end());
    const auto distinct = static_cast<std::size_t>(std::unique(texts.begin(), texts.end()) - texts.begin());
    std::printf(
        "region: %u x %u towns, %zu names in the merged section (%zu distinct; index %.1f MB), %zu marisa "
        "keys\n",
        gRegionSize, gRegionSize, region.records.size(), distinct,
        static_cast<double>(region.indexBytes) / 1e6, region.marisaKeys);
    std::printf("typing: %zu words, %zu keystrokes of 3 or more characters, %zu of 1 or 2\n",
                region.words.size(), region.keystrokes, region.shortKeystrokes);

    const CheckTotals check = checkSidesAgree(region);
    std::printf(
        "check: names found over the keystrokes of 3 or more characters %llu on every side, of 1 or 2 "
        "%llu (ours and marisa); FTS5 rows dropped as inside words %llu; differences %zu\n",
        static_cast<unsigned long long>(check.names), static_cast<unsigned long long>(check.shortNames),
        static_cast<unsigned long long>(check.ftsRowsInsideWords), check.differences);
    if (check.differences != 0) return 1;
    std::fflush(stdout);

    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %7s %7s\n", "ratio, ours / reference", "real", "cpu");
    for (const char* suffix : {"", "_median"}) {
        const std::string s = suffix;
        reporter.printPair("typing, 3+ chars: ours / marisa", "BM_NameIndexTyping", "BM_MarisaTyping", s);
        reporter.printPair("typing, 3+ chars: ours / FTS5", "BM_NameIndexTyping", "BM_Fts5Typing", s);
        reporter.printPair("first 1-2 chars: ours / marisa", "BM_NameIndexShort", "BM_MarisaShort", s);
    }
    // FTS5 is the slower side by far, which two decimals of ours / FTS5 hide.
    const double ours = reporter.medianSeconds("BM_NameIndexTyping");
    const double fts = reporter.medianSeconds("BM_Fts5Typing");
    if (ours > 0 && fts > 0)
        std::printf("%-40s %7.1f\n", "typing, 3+ chars: FTS5 / ours, medians", fts / ours);
    benchmark::Shutdown();
    return 0;
}
