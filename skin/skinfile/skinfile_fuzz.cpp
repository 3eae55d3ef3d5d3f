// The skin file tokenizer and parser fed with arbitrary bytes: every fault
// must end in the parser's exception family, never in a crash, a hang or an
// allocation the file size does not justify.
#include <cstddef>
#include <cstdint>

#include "base/collections/Vector.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinData.h"
#include "skin/skinfile/SkinFileParser.h"

namespace {
const os::Vector<std::int32_t>& iconNumbers() {
    static const os::Vector<std::int32_t> numbers = [] {
        os::Vector<std::int32_t> out;
        for (const std::int32_t n : {3, 5, 9}) out.pushBack(n);
        return out;
    }();
    return numbers;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    os::CMemoryInputStream input(data, static_cast<std::uint32_t>(size));
    try {
        skin::SkinFileParser parser(input, iconNumbers());
        graphics::SkinData out;
        parser.parseInto(out);
    } catch (const os::Exception&) {
    }
    return 0;
}
