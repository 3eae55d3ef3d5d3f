/*
 * Looks up skin files by image id and flag numbers by code in the maps the test filled.
 */
#include "graphics/testing/SkinFileServer.h"

#include "base/streams/MemoryStreams.h"

namespace graphics {

namespace testing {

os::InputStream* SkinFileServer::openFile(std::int32_t imageId) {
    // Counted before the lookup, so attempts to open an absent id count too.
    ++opens;
    const auto it = files_.find(imageId);
    if (it == files_.end()) return nullptr;
    return new os::CMemoryInputStream(it->second.data(), static_cast<std::uint32_t>(it->second.size()));
}

std::int32_t SkinFileServer::findFlag(const os::String& code) {
    const auto it = flags_.find(std::u16string(code.c_str()));
    return it == flags_.end() ? -1 : it->second;
}

}  // namespace testing

}  // namespace graphics
