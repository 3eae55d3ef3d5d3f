// Atlas containers come from outside, with downloaded atlases: whatever a
// container holds, taking its maps must end in entries whose headers read,
// a refusal or the program's stream error, never a crash, a read outside the
// data or a walk through a map table that the file does not hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasContent.h"
#include "map/testing/BorrowedSource.h"
#include "map/testing/FuzzDeviceRoot.h"

namespace {

// The device root of this process, removed at exit.
const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("atlascontent_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlas"); }

// An empty atlas folder: collecting it finds nothing, so each input starts
// from an empty content.
const map::AtlasLocation& location() {
    static const map::AtlasLocation* atlas = [] {
        deviceRoot();
        std::atexit(removeDeviceRoot);
        os::File::createDirectory(os::Path(u"\\atlas"), true);
        return new map::AtlasLocation(os::String(u"\\atlas"), true);
    }();
    return *atlas;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    map::AtlasContent content(location());
    map::testing::BorrowedSource source(data, size);
    const map::MapFileRef ref{os::String(u"\\atlas"), os::String(u"\\atlas\\world.ym7")};
    try {
        content.addContainer(ref, source);
    } catch (const os::IOException&) {
        return 0;
    }
    content.resolveParts();
    content.sortEntries();
    std::vector<map::AtlasMapKey> keys;
    content.sortedKeys(keys);
    if (keys.size() != content.entries().size()) __builtin_trap();
    for (const map::AtlasMapEntry& entry : content.entries()) {
        // Every map taken lies behind the container header and has a header
        // of a known kind.
        if (entry.offset() < 12 || entry.offset() >= size || !entry.header().hasKnownMagic())
            __builtin_trap();
    }
    return 0;
}
