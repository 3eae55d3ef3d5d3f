// Opening a vector map and reading every object's name and point, for a map
// of 10,000 and one of 100,000 objects, in one run: the cost must grow with
// the number of objects and no faster.
//
//   BM_OpenAndReadObjects/N: a classic map written by the map file writer
//     into a temporary file (before the runs) with N streets in N / 50
//     cities, each street with a name of its own (8 to 30 characters, coded
//     with a prefix code over the characters used).  Each iteration opens the
//     file through the format registry, as the program opens maps, makes the
//     current map answer object details, obtains every street as a map
//     object of its city (with the street's point, as the name search hands
//     objects out), asks each for its details (name read from the map's
//     address directory and string section, label point from the object's
//     geometry), checks both, then closes the map and forgets the objects.
//
// After the runs it prints the objects per second of each size and the ratio
// of the two times (100,000 over 10,000; linear cost gives 10).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "bench/RatioReporter.h"
#include "map/formats/Map.h"
#include "map/formats/MapFileLocation.h"
#include "map/formats/VectorMapClasses.h"
#include "map/formats/objects/MapObject.h"
#include "mapwriter/VectorMapWriter.h"

namespace {

namespace w = map::writer;

constexpr std::uint16_t kGerman = 1031;
constexpr std::int32_t kStreetsPerCity = 50;

const char* const kStems[] = {"Linden",  "Ahorn",  "Birken", "Eichen", "Garten",  "Kirch",
                              "Markt",   "Mühlen", "Schul",  "Berg",   "Tal",     "Wiesen",
                              "Rosen",   "Sonnen", "Wald",   "Feld",   "Brunnen", "Schloss",
                              "Bahnhof", "Hafen",  "Königs", "Grafen", "Stern",   "Mond"};
const char* const kSuffixes[] = {"straße", "weg", "allee", "platz", "gasse", "ring", "steig", "damm"};

std::u16string utf16Of(const std::string& utf8) {
    const os::String text = os::fromUtf8(utf8.data(), utf8.size());
    return std::u16string(text.c_str(), text.length());
}

// A street name of its own for every index: two stems, a suffix and
// its number, so that names vary in length as real ones do.
std::u16string streetName(std::uint32_t i) {
    std::uint32_t h = i * 2654435761u;
    std::string name = kStems[h % 24];
    h /= 24;
    name += kStems[h % 24];
    name += kSuffixes[(h / 24) % 8];
    name += " " + std::to_string(i);
    return utf16Of(name);
}

struct WrittenMap {
    std::string path;
    std::vector<os::Point> points;  // by street record, from 0
    std::vector<std::u16string> names;
};

WrittenMap writeMap(std::int32_t streets, const std::string& folder) {
    const std::int32_t cities = streets / kStreetsPerCity;
    WrittenMap out;
    out.path = folder + "/objects-" + std::to_string(streets) + ".ym2";

    // Texts: 0 title, 1 country, 2 region, cities, then streets.
    std::vector<std::u16string> texts{u"Benchmark", u"Deutschland", u"Bayern"};
    for (std::int32_t c = 0; c < cities; ++c) texts.push_back(utf16Of("Stadt " + std::to_string(c)));
    const std::uint32_t firstStreet = static_cast<std::uint32_t>(texts.size());
    for (std::int32_t s = 0; s < streets; ++s) {
        out.names.push_back(streetName(static_cast<std::uint32_t>(s)));
        texts.push_back(out.names.back());
    }

    std::map<std::uint32_t, std::uint64_t> frequencies{{0, texts.size()}};
    for (const std::u16string& text : texts) {
        for (const char16_t c : text) ++frequencies[c];
    }
    w::VectorMapTexts mapTexts;
    mapTexts.code = w::PrefixCode::fromFrequencies(frequencies, 24, true);
    mapTexts.main.id = kGerman;
    // A classic map's texts lie in two block sets; all of these in the first.
    mapTexts.second = mapTexts.code;
    mapTexts.main.sets = {w::BlockSetTexts{{w::TextGroup{texts, 0}}}, w::BlockSetTexts{}};

    w::AddressDirectoryLayout layout;
    layout.nameWidth = w::bitWidth(static_cast<std::uint32_t>(texts.size()) - 1) + 1;
    layout.countries = std::vector<w::AddressEntry>{{1, 0, 0}};
    layout.regions = std::vector<w::AddressEntry>{{2, 0, 0}};
    layout.cities.emplace();
    for (std::int32_t c = 0; c < cities; ++c)
        layout.cities->push_back({3 + static_cast<std::uint32_t>(c), 0, static_cast<std::uint8_t>(c % 32)});
    layout.streets.emplace();
    for (std::int32_t s = 0; s < streets; ++s) {
        layout.streets->push_back(
            {firstStreet + static_cast<std::uint32_t>(s), static_cast<std::uint32_t>(s % cities), 0});
        // Points inside the map's bounds, spread over a grid.
        out.points.push_back({(s % 1000) * 4096 + 17, (s / 1000) * 4096 + 23});
    }

    w::VectorMapDescription d;
    d.header.version = 21;
    d.header.flags = w::kClassicLayoutFlag;
    d.header.minX = 0;
    d.header.minY = 0;
    d.header.maxX = 1 << 24;
    d.header.maxY = 1 << 24;
    d.header.level = 0x1218;
    d.header.titleRef = 0;
    d.header.descriptionRef = 0;
    d.header.language = kGerman;
    d.extension.tableEncoding = 2;
    d.texts = mapTexts;
    d.addressTables = std::move(layout);
    // A classic map names its object table in its first type record; the
    // streets live in the address directory, so the table is empty.
    d.objectTable = w::ObjectTableHeader{};
    const w::VectorMapFile file = w::writeVectorMap(d);
    std::ofstream stream(out.path, std::ios::binary);
    stream.write(reinterpret_cast<const char*>(file.bytes.data()),
                 static_cast<std::streamsize>(file.bytes.size()));
    if (!stream) throw std::runtime_error("cannot write " + out.path);
    return out;
}

struct Fixture {
    std::string folder;
    std::map<std::int32_t, WrittenMap> maps;

    Fixture() {
        char pattern[] = "/tmp/orvalis-map-objects-XXXXXX";
        if (!mkdtemp(pattern)) throw std::runtime_error("cannot make a temporary folder");
        folder = pattern;
        map::registerVectorMapClasses();
    }
    ~Fixture() {
        for (const auto& [count, written] : maps) std::remove(written.path.c_str());
        std::remove(folder.c_str());
    }
    const WrittenMap& get(std::int32_t streets) {
        auto it = maps.find(streets);
        if (it == maps.end()) it = maps.emplace(streets, writeMap(streets, folder)).first;
        return it->second;
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

bool sameText(const os::String& a, const std::u16string& b) {
    return a.length() == b.size() && std::char_traits<char16_t>::compare(a.c_str(), b.data(), b.size()) == 0;
}

// Objects are held in pages of pageSize: after each page the registry lets go
// of its objects, as a result list that pages through its hits does.  A page
// of the whole map keeps every object until the end.
void openAndRead(benchmark::State& state, std::int32_t pageSize) {
    const auto streets = static_cast<std::int32_t>(state.range(0));
    const WrittenMap& written = fixture().get(streets);
    const std::int32_t cities = streets / kStreetsPerCity;
    map::MapObjectRegistry& registry = map::MapObjectRegistry::instance();
    std::uint64_t checksum = 0;
    const std::u16string path(written.path.begin(), written.path.end());

    for (auto _ : state) {
        map::MapFileLocation location;
        location.path = os::String(path.c_str());
        std::unique_ptr<map::Map> opened(map::Map::open(location, 0x2C, kGerman, nullptr));
        if (!opened) {
            state.SkipWithError("the written map did not open");
            return;
        }
        map::Map::setCurrentMap(opened.get());
        bool failed = false;
        for (std::int32_t s = 0; s < streets && !failed; ++s) {
            if (s % pageSize == 0) registry.clear();
            const os::Point& at = written.points[static_cast<std::size_t>(s)];
            map::MapObject* city =
                registry.obtainTopLevel(map::MapObject::kCity, 1, static_cast<std::uint32_t>(s % cities),
                                        map::MapObject::kNoDataReference, nullptr, nullptr, kGerman, 0x1, 0,
                                        false);
            map::MapObject* street =
                registry.obtain(city, 1, static_cast<std::uint32_t>(s + 1), 0, &at, nullptr, kGerman, 0x5, 1,
                                map::MapObject::kStreet, false);
            const map::MapObjectDetails* details = street ? street->ensureDetails() : nullptr;
            failed = !details || !sameText(details->name, written.names[static_cast<std::size_t>(s)]) ||
                     details->labelPoint.x != at.x || details->labelPoint.y != at.y;
            if (!failed)
                checksum += details->name.length() + static_cast<std::uint32_t>(details->labelPoint.x);
        }
        map::Map::setCurrentMap(nullptr);
        opened.reset();
        registry.clear();
        if (failed) {
            state.SkipWithError("a street's name or point came back wrong");
            return;
        }
    }
    benchmark::DoNotOptimize(checksum);
    state.counters["objects/s"] =
        benchmark::Counter(static_cast<double>(streets), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_OpenAndReadObjects(benchmark::State& state) {
    openAndRead(state, static_cast<std::int32_t>(state.range(0)));
}
BENCHMARK(BM_OpenAndReadObjects)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_OpenAndReadObjectsPaged(benchmark::State& state) { openAndRead(state, 1000); }
BENCHMARK(BM_OpenAndReadObjectsPaged)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    RatioReporter reporter(40);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\ntime of 100,000 objects / time of 10,000   elapsed    CPU\n");
    for (const std::string name : {"BM_OpenAndReadObjects", "BM_OpenAndReadObjectsPaged"}) {
        reporter.printRatio(name.c_str(), {name + "/100000"}, {name + "/10000"});
        reporter.printRatio((name + ", medians").c_str(), {name + "/100000_median"},
                            {name + "/10000_median"});
    }
    benchmark::Shutdown();
    return 0;
}
