// Map list files come from outside: whatever the lines hold, reading them
// must end in a list of files or the missing-file error, never a crash or a
// read outside the data.  The lines are resolved against a folder with a few
// real files in it, so that lines naming them take the accepting path.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/atlas/MapDiscovery.h"
#include "map/testing/FuzzDeviceRoot.h"

namespace {

// The device root of this process, removed at exit.
const std::string& deviceRoot() { return map::testing::fuzzDeviceRoot("maplist_fuzz"); }

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\maplist_fuzz"); }

const os::String& baseFolder() {
    static const os::String folder = [] {
        deviceRoot();
        std::atexit(removeDeviceRoot);
        const os::Path base(u"\\maplist_fuzz");
        os::File::createDirectory(base.join(u"sub"), true);
        for (const char16_t* name : {u"a.ym2", u"B.YM7", u"sub\\c.ym3"})
            os::File::createEmpty(base.join(name), true);
        return base.text();
    }();
    return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    std::vector<os::String> files;
    try {
        map::MapListSource::readList(stream, baseFolder(), files);
    } catch (const os::FileNotFoundException&) {
    }
    for (const os::String& file : files) {
        if (!os::File::isFile(os::Path(file))) __builtin_trap();
    }
    return 0;
}
