// Map files come from outside: whatever the first bytes of a file hold, the
// registry's detectors must answer yes or no without reading outside the
// data.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/MapFormatRegistry.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 0xFFFFFFFFu) return 0;
    os::CMemoryInputStream stream(data, static_cast<std::uint32_t>(size));
    try {
        map::MapFormatRegistry::instance().findFormat(&stream);
        map::AtlasFormat::isContainer(&stream);
        map::AtlasIndex::isIndexStream(&stream);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
