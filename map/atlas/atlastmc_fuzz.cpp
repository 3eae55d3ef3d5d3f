// The traffic location tables of an atlas's groups come with its index and
// with the sub-atlases that may arrive with downloaded atlases: whatever they
// hold, looking a location up must end in an answer or an os::Exception,
// never a crash, an endless walk, an unbounded list or a read outside a file,
// and it must give back every map it asked.
//
// An input is a 32-bit length L, then L bytes of the atlas's index (written
// as "Index.yti"), then the bytes of the sub-atlas index "sub\Index.yti" that
// the seeds' sub-atlas tables name.  Beside them lies the map "m0.ym2" that
// the seeds' entries name.  Each input runs a fixed round of look-ups.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/AtlasTmc.h"
#include "map/formats/Map.h"
#include "map/formats/VectorMapClasses.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "mapwriter/SmallMapWriter.h"

namespace {

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlastmc_fuzz"); }

// The small town that the seeds' entries name, with the stamp they give it.
bool prepared() {
    static const bool made = [] {
        map::testing::fuzzDeviceRoot("atlastmc_fuzz");
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        map::registerVectorMapClasses();
        map::registerAtlasClass();
        const os::Path folder(u"\\atlastmc_fuzz");
        os::File::createDirectory(folder.join(u"sub"), true);
        map::writer::SmallMapDescription d;
        d.country = u"Freedonia";
        d.cities = {u"Springfield"};
        d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
        const std::vector<std::uint8_t> town = map::writer::writeSmallMap(d).file.bytes;
        map::testing::writeFuzzFile(folder.join(u"m0.ym2"), town.data(), town.size());
        map::testing::writeFuzzFile(folder.join(u"sub\\m0.ym2"), town.data(), town.size());
        return true;
    }();
    return made;
}

template <class Step>
void ask(Step step) {
    try {
        step();
    } catch (const os::Exception&) {
    }
}

// The seeds' tables serve country 25 (E0/5) and location table 3; the codes
// are those of their roads, rings, linear locations and aliases.
void round(map::Atlas& atlas) {
    const std::uint32_t keys[] = {0x0003E005, 0x00030005, 0x0004E005, 0x0021E004};
    const std::uint32_t words[] = {10, 13, 20, 21, 30, 99, 100, 200, 201, 13 | 1u << 16, 101 | 1u << 16};
    const std::uint32_t extents[] = {0, 1, 0xFFFFFFFFu};
    for (std::uint32_t key : keys) {
        bool endToo = false;
        for (std::uint32_t word : words) {
            for (std::uint32_t extent : extents) {
                endToo = !endToo;
                ask([&] {
                    std::vector<std::uint16_t> out = {1, 2, 3};
                    const bool found = atlas.findTmcLocationByKey(word, key, extent, out, endToo);
                    // One walk takes at most one step per link record.
                    if (found != !out.empty() || out.size() > 0x10001) __builtin_trap();
                });
            }
        }
        ask([&] {
            map::TmcLocation out{1, 1};
            atlas.findTmcLocation({key, 0x1234}, out);
        });
    }
    for (std::uint32_t n = 0; n < atlas.mapCount(); ++n) {
        if (atlas.mapState(n).held()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 24) || !prepared()) return 0;
    const std::size_t length = data[0] | (data[1] << 8) | (data[2] << 16) | (std::size_t{data[3]} << 24);
    if (length > size - 4) return 0;
    const os::Path folder(u"\\atlastmc_fuzz");
    map::testing::writeFuzzFile(folder.join(u"Index.yti"), data + 4, length);
    map::testing::writeFuzzFile(folder.join(u"sub\\Index.yti"), data + 4 + length, size - 4 - length);
    map::MapFileLocation location;
    location.path = folder.join(u"Index.yti").text();
    try {
        std::unique_ptr<map::Map> opened(map::Map::open(location, 0, 1033, nullptr));
        auto* atlas = dynamic_cast<map::Atlas*>(opened.get());
        if (atlas) round(*atlas);
    } catch (const os::Exception&) {
    }
    return 0;
}
