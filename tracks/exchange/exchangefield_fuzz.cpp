// Exchange-file fields fed with arbitrary bytes: every field of the input is
// read as text and written back, in a table code page or the system one as
// the first byte chooses, and the raw bytes of the input are written again as
// numbers, NaN and infinities included.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "tracks/exchange/ExchangeField.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    static const std::uint16_t kLanguages[] = {1033, 1049, 1055};
    os::Locale::instance().setLanguage(kLanguages[data[0] % 3]);
    const std::int32_t decimals = static_cast<std::int8_t>(data[0]) / 16;

    const char* position = reinterpret_cast<const char*>(data) + 1;
    const char* end = reinterpret_cast<const char*>(data) + size;
    os::CBufferOutputStream stream(256);
    os::DataWriter writer(stream);
    while (position < end) {
        const char* after = tracks::ExchangeField::next(position, end);
        if (after <= position || after > end) {
            __builtin_trap();  // no progress would loop forever
        }
        os::String text;
        tracks::ExchangeField::read(position, after, text);
        tracks::ExchangeField::writeText(writer, text, static_cast<std::uint32_t>(after - position));
        writer.writeBytes(",", 1);
        position = after;
    }

    for (std::size_t i = 1; i + sizeof(double) <= size; i += sizeof(double)) {
        float f;
        double d;
        std::uint32_t u;
        std::memcpy(&f, data + i, sizeof f);
        std::memcpy(&d, data + i, sizeof d);
        std::memcpy(&u, data + i, sizeof u);
        tracks::ExchangeField::writeFloat(writer, f, decimals);
        tracks::ExchangeField::writeDouble(writer, d, decimals);
        tracks::ExchangeField::writeUnsigned(writer, u);
    }
    os::Locale::instance().setLanguage(1033);
    return 0;
}
