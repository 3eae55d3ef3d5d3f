// SVG skin pictures may come from outside: any bytes must give an image, an
// empty image or the XML reader's exception, never a crash, a hang or an
// unbounded allocation.  The header pass reads the same bytes.
#include <cstddef>
#include <cstdint>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/codecs/VectorImage.h"

using namespace graphics;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 65536) return 0;
    {
        os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
        VectorImage image;
        try {
            VectorImage::parseSvg(image, input);
        } catch (const os::Exception&) {
        }
    }
    {
        os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
        VectorImageHeader header;
        try {
            VectorImage::parseSvgHeader(input, header);
        } catch (const os::Exception&) {
        }
    }
    return 0;
}
