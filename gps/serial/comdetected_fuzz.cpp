// Whatever the stored list of detected sources holds for a serial receiver:
// the whole text and every ";" item of it are read back as the source reads
// its entries.  Reading must keep to the record: the protocol name stays
// terminated inside its field, the kind and the protocol key stay the
// caller's, and an entry that reads can be described again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "app/modules/GpsReceiverSettings.h"
#include "base/text/Encoding.h"
#include "gps/serial/ComGpsSource.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

void readEntry(gps::ComGpsSource& source, const os::String& text) {
    gps::GpsSourceConfig config;
    config.kind = 77;
    config.protocolKey[0] = u'k';
    config.protocolName[gps::GpsSourceConfig::kProtocolNameSize - 1] = u'x';
    const bool read = source.parseDetected(text, config);
    fuzzCheck(config.kind == 77);
    fuzzCheck(config.protocolKey[0] == u'k' && config.protocolKey[1] == 0);
    if (!read) return;
    fuzzCheck(config.protocolName[gps::GpsSourceConfig::kProtocolNameSize - 1] == 0);
    fuzzCheck(config.aggressive <= 1);
    const os::String line = source.describe(config, false);
    fuzzCheck(line.startsWith(os::String(u"COM ports: COM")));
    source.describe(config, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    static app::GpsReceiverSettings settings;
    static gps::ComGpsSource source(settings);
    const os::String text = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    readEntry(source, text);
    for (std::uint32_t start = 0; start <= text.length();) {
        int end = text.find(u';', start);
        if (end < 0) end = static_cast<int>(text.length());
        readEntry(source, text.substr(start, static_cast<std::uint32_t>(end) - start));
        start = static_cast<std::uint32_t>(end) + 1;
    }
    return 0;
}
