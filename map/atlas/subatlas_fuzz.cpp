// Sub-atlas indexes arrive with downloaded atlases: whatever an index holds,
// reading it must end in a record or an os::IOException, never a crash, an
// endless loop or a read outside the file.  Each input is written as an
// index file beside two real maps, so entries can match the content; an
// input that starts with a container header is read behind it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasContent.h"
#include "map/atlas/MapDiscovery.h"
#include "map/atlas/SubAtlasIndex.h"
#include "map/testing/AtlasFixtures.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "tools/mapwriter/MapHeaderWriter.h"

namespace {

// The device root of this process, removed at exit.
const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("subatlas_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\subatlas_fuzz"); }

void writeFile(const os::Path& path, const std::vector<std::uint8_t>& bytes) {
    os::FileOutputStream out(path.text(), true);
    os::OutputStream::writeAll(out, bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    out.close();
}

struct Content {
    std::vector<map::AtlasMapEntry> entries;
    std::vector<map::AtlasMapKey> keys;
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
        writeFile(base.join(u"a.ym2"), map::testing::classicVectorMap(0xA1, 1));
        writeFile(base.join(u"deep\\b.ym2"), map::testing::classicVectorMap(0, 2));
        const map::AtlasContent collected(map::AtlasLocation(base.text(), true));
        Content c;
        c.entries = collected.entries();
        collected.sortedKeys(c.keys);
        return c;
    }();
    return made;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 24)) return 0;
    const Content& c = content();
    const os::Path file(u"\\subatlas_fuzz\\Index.yti");
    writeFile(file, std::vector<std::uint8_t>(data, data + size));
    // "GYM3": the index lies behind the 12- or 24-byte container header.
    std::uint32_t offset = 0;
    if (size >= 12 && data[0] == 'G' && data[1] == 'Y' && data[2] == 'M' && data[3] == '3')
        offset = (data[4] | data[5] | data[6] | data[7]) != 0 ? 24 : 12;
    map::SubAtlasRecord record;
    try {
        record.load(file.text(), offset, c.keys, c.entries);
    } catch (const os::IOException&) {
        return 0;
    }
    if (record.mapNumbers.size() != record.header.mapCount) __builtin_trap();
    for (const map::SubAtlasMapRecord& map : record.maps) {
        if (map.contentPosition >= c.entries.size() || map.number >= record.mapNumbers.size())
            __builtin_trap();
    }
    return 0;
}
