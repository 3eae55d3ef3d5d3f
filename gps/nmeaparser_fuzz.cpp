// Whatever a serial port delivers, in pieces of any size.  The first byte
// chooses lenient reading (bit 0) and how the rest is cut into chunks (the
// other bits seed the cuts).  Every chunk must give a feed result of 0, 1 or
// 2, the same with and without a handler, and so must the count of
// sentences with a wrong checksum; the pending tail must stay a sentence
// start within its buffer; records must keep to their limits; and no more
// sentences may be dispatched or counted as damaged than start characters
// were sent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/streams/MemoryStreams.h"
#include "gps/NmeaParser.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

void checkFuzzTalker(const gps::GpsFixedText& talker, bool proprietary) {
    fuzzCheck(proprietary ? talker.length == 0 : talker.length == 2);
}

class FuzzNmeaHandler : public gps::NmeaSentenceHandler {
public:
    void onGga(const gps::NmeaGga& r) override {
        count(r.talker);
        fuzzCheck(r.quality >= 0 && r.quality <= 8);
        fuzzCheck(r.hasLatitude ? r.latitude >= -102 && r.latitude <= 102 : r.latitude == 0);
        fuzzCheck(r.hasLongitude ? r.longitude >= -1002 && r.longitude <= 1002 : r.longitude == 0);
        fuzzCheck(r.hasTime || (r.time.hour == 0 && r.time.minute == 0 && r.time.seconds == 0));
        fuzzCheck(r.time.hour <= 99 && r.time.minute <= 99 && r.time.seconds <= 100);
    }
    void onGll(const gps::NmeaGll& r) override { count(r.talker), fuzzCheck(r.mode != 0); }
    void onGsa(const gps::NmeaGsa& r) override {
        count(r.talker);
        fuzzCheck(r.satelliteCount <= gps::NmeaGsa::kMaxSatellites);
        fuzzCheck(r.fixType == -1 || (r.fixType >= 1 && r.fixType <= 3));
    }
    void onGst(const gps::NmeaGst& r) override { count(r.talker); }
    void onGsv(const gps::NmeaGsv& r) override {
        count(r.talker);
        fuzzCheck(r.entryCount <= gps::NmeaGsv::kMaxEntries);
        for (std::uint32_t i = r.entryCount; i < gps::NmeaGsv::kMaxEntries; ++i)
            fuzzCheck(!r.entries[i].hasPrn);
    }
    void onRmc(const gps::NmeaRmc& r) override {
        count(r.talker);
        fuzzCheck(r.year < 100 && r.month < 100);
        fuzzCheck(r.hasDate || (r.day == 0 && r.month == 0 && r.year == 0));
    }
    void onVtg(const gps::NmeaVtg& r) override { count(r.talker); }
    void onZcd(const gps::NmeaZcd& r) override { count(r.talker); }
    void onZda(const gps::NmeaZda& r) override {
        count(r.talker);
        fuzzCheck(r.year >= -9999 && r.year <= 9999);
    }
    void onHdg(const gps::NmeaHdg& r) override { count(r.talker); }
    void onMmf(const gps::NmeaMmf& r) override {
        count(r.talker);
        fuzzCheck(r.talker.text[0] == 'R' && r.talker.text[1] == 'T');
    }
    void onDpt(const gps::NmeaDpt& r) override { count(r.talker); }
    void onDbt(const gps::NmeaDbt& r) override { count(r.talker); }
    void onMtw(const gps::NmeaMtw& r) override { count(r.talker); }
    void onGarminAltitude(const gps::NmeaGarminAltitude& r) override {
        count(r.talker, true);
        fuzzCheck(r.fixDimension == -1 || (r.fixDimension >= 1 && r.fixDimension <= 3));
    }
    void onGarminErrors(const gps::NmeaGarminErrors& r) override { count(r.talker, true); }
    void onGarminDatum(const gps::NmeaGarminDatum& r) override {
        count(r.talker, true);
        fuzzCheck(r.datum.length <= gps::GpsFixedText::kCapacity);
    }

    std::size_t sentences = 0;

private:
    void count(const gps::GpsFixedText& talker, bool proprietary = false) {
        checkFuzzTalker(talker, proprietary);
        ++sentences;
    }
};

void checkFuzzPending(const gps::NmeaPendingBuffer& pending) {
    fuzzCheck(pending.count <= gps::NmeaPendingBuffer::kCapacity);
    if (pending.count > 0) fuzzCheck(pending.bytes[0] == '$' || pending.bytes[0] == '!');
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1u << 16) return 0;
    const bool lenient = (data[0] & 1) != 0;
    std::uint32_t cuts = data[0] >> 1;
    const std::uint8_t* bytes = data + 1;
    const std::size_t length = size - 1;

    FuzzNmeaHandler handler;
    gps::NmeaPendingBuffer withHandler;
    gps::NmeaPendingBuffer validateOnly;
    std::uint32_t damaged = 0;
    std::uint32_t damagedValidating = 0;
    std::size_t offset = 0;
    while (offset < length || offset == 0) {
        // Chunks of 1 to 64 bytes, or the whole rest when cuts is 0.
        cuts = cuts * 1103515245u + 12345u;
        const std::size_t piece = data[0] >> 1 == 0 ? length : 1 + (cuts >> 16) % 64;
        const std::size_t chunk = piece < length - offset ? piece : length - offset;
        os::CMemoryInputStream a(bytes + offset, static_cast<std::uint32_t>(chunk));
        os::CMemoryInputStream b(bytes + offset, static_cast<std::uint32_t>(chunk));
        const std::int32_t result = gps::NmeaParser::feed(&handler, a, withHandler, lenient, &damaged);
        fuzzCheck(result >= 0 && result <= 2);
        fuzzCheck(a.atEnd());
        fuzzCheck(gps::NmeaParser::feed(nullptr, b, validateOnly, lenient, &damagedValidating) == result);
        fuzzCheck(damaged == damagedValidating);
        fuzzCheck(withHandler.count == validateOnly.count &&
                  std::memcmp(withHandler.bytes, validateOnly.bytes, withHandler.count) == 0);
        checkFuzzPending(withHandler);
        offset += chunk;
        if (length == 0) break;
    }
    std::size_t starts = 0;
    std::size_t anyStarts = 0;
    for (std::size_t i = 0; i < length; ++i) {
        starts += bytes[i] == '$';
        anyStarts += bytes[i] == '$' || bytes[i] == '!';
    }
    fuzzCheck(handler.sentences <= starts);
    fuzzCheck(damaged <= anyStarts);

    // Validation and dispatch straight on the input, from any start.
    for (std::size_t i = 0; i < length && i < 512; ++i) {
        if (bytes[i] != '$' && bytes[i] != '!') continue;
        os::CMemoryInputStream in(bytes + i, static_cast<std::uint32_t>(length - i));
        const std::uint32_t sentence = gps::NmeaParser::validate(in);
        fuzzCheck(sentence <= 256 && sentence <= length - i);
        if (sentence > 0) {
            fuzzCheck(in.tell() == 0);
            gps::NmeaParser::dispatch(handler, in, !lenient);
        }
    }
    return 0;
}
