// Sub-atlas indexes arrive with downloaded atlases: whatever an index holds,
// reading it must end in a record or an os::IOException, never a crash, an
// endless loop or a read outside the file.  Each input is written as an
// index file beside two real maps, so entries can match the content; an
// input that starts with a container header is read behind it.  The same
// file then goes through the freshness checks that run at every start: the
// full check of the folder against its file table, and the quick check's
// sub-atlas table and trailer against a folder of one container.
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
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexFreshness.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace {

// The device root of this process, removed at exit.
const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("subatlas_fuzz"); }

void removeDeviceRoot() {
    os::File::remove(os::Path(u"\\subatlas_fuzz_set"), true);
    map::testing::removeFuzzDeviceRoot(u"\\subatlas_fuzz");
}

struct Content {
    std::vector<map::AtlasMapEntry> entries;
    std::vector<map::AtlasMapKey> keys;
    // A folder apart holding one container with an index of its own, for
    // the quick check's comparisons.
    std::unique_ptr<map::SubAtlasSet> containers;
};

// Two maps the seeds name: "a.ym2" with a stamp, "deep\b.ym2" without.
const Content& content() {
    static const Content made = [] {
        deviceRoot();
        // The block cache must outlive the handler, whose removal forgets
        // the files' blocks: made before the handler, it is destroyed after.
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        const os::Path base(u"\\subatlas_fuzz");
        os::File::createDirectory(base.join(u"deep"), true);
        map::testing::writeFuzzFile(base.join(u"a.ym2"), map::testing::classicVectorMap(0xA1, 1));
        map::testing::writeFuzzFile(base.join(u"deep\\b.ym2"), map::testing::classicVectorMap(0, 2));
        const map::AtlasContent collected(map::AtlasLocation(base.text(), true));
        Content c;
        c.entries = collected.entries();
        collected.sortedKeys(c.keys);

        const os::Path set(u"\\subatlas_fuzz_set");
        os::File::createDirectory(set, true);
        map::writer::IndexContainer pack;
        pack.version = 0;
        pack.index = map::writer::writeAtlasIndex(map::testing::oneMapIndex()).bytes;
        pack.maps = {map::testing::classicVectorMap(0xB2, 4)};
        map::testing::writeFuzzFile(set.join(u"pack.ym7"), map::writer::writeIndexContainer(pack).bytes);
        c.containers = std::make_unique<map::SubAtlasSet>(map::AtlasLocation(set.text(), false));
        return c;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24)) return 0;
    const Content& c = content();
    const os::Path file(u"\\subatlas_fuzz\\Index.yti");
    map::testing::writeFuzzFile(file, std::vector<std::uint8_t>(data, data + size));
    // "GYM3": the index lies behind the 12- or 24-byte container header.
    std::uint32_t offset = 0;
    if (size >= 12 && data[0] == 'G' && data[1] == 'Y' && data[2] == 'M' && data[3] == '3')
        offset = (data[4] | data[5] | data[6] | data[7]) != 0 ? 24 : 12;
    map::SubAtlasRecord record;
    try {
        record.load(file.text(), offset, c.keys, c.entries);
        if (record.mapNumbers.size() != record.header.mapCount) __builtin_trap();
        for (const map::SubAtlasMapRecord& map : record.maps) {
            if (map.contentPosition >= c.entries.size() || map.number >= record.mapNumbers.size())
                __builtin_trap();
        }
    } catch (const os::IOException&) {
    }

    // The checks answer out of date for what they cannot read; they never
    // throw for it.
    std::int32_t mapCount = 0;
    map::AtlasIndex::fullCheck(map::AtlasLocation(os::Path(u"\\subatlas_fuzz").text(), false), &mapCount);
    try {
        os::FileStreamSource source(file.text());
        map::AtlasIndexFile index(source, map::AtlasIndexFile::Window{});
        c.containers->tableDiffers(index);
        c.containers->trailerDiffers(index);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
