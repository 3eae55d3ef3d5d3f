// Numbers and coordinates from exchange files and user input.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/text/NumberParse.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const char* first = reinterpret_cast<const char*>(data);
    const char* last = first + size;
    const char* end;
    std::uint32_t u;
    float f;
    double d;
    os::parseUIntAnsi(first, last, end, u);
    os::parseHexAnsi(first, last, end, u);
    os::parseFloatAnsi(first, last, end, f);
    os::parseDoubleAnsi(first, last, end, d);
    os::trimmedLengthAnsi(first, last);
    os::nextLineAnsi(first, last);
    // The extra byte keeps the buffer from being empty when size is 0 or 1.
    std::vector<std::uint8_t> bytes(size / 2 + 1);
    os::hexToBytesAnsi(first, last, bytes.data(), bytes.size());

    // One unit more than the input fills stays zero and ends the text for parseFloatPair, which is
    // given no end pointer. An input of 5 bytes gives 3 units: 4 bytes are copied, the odd one is
    // dropped and the last unit is 0.
    std::vector<char16_t> text(size / 2 + 1, 0);
    if (size >= 2) std::memcpy(text.data(), data, size / 2 * 2);
    const char16_t* wfirst = text.data();
    const char16_t* wlast = wfirst + size / 2;
    const char16_t* wend;
    os::parseCoordinate(wfirst, wlast, f, &wend);
    os::parseFloatPair(wfirst, f, f);
    os::parseUIntTerminated(wfirst, wend, u);
    os::parseDouble(wfirst, wlast, wend, d);
    return 0;
}
