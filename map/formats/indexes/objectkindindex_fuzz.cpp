// Object kind indexes come from map files: any bytes must give records,
// false or a format error, never a read outside the data, a write outside
// the bit set or an endless pass.
//
// Input: a header of kHeader bytes, then the data the index is read from.
//   byte 0   settings: bit 0 typed, bits 1-2 default kind, bit 3 a selection,
//            bit 4 a second pass attached to a shorter copy of the data,
//            bit 5 records that carry a subtype
//   byte 1   offset of the index within the data
//   byte 2   how many bytes the shorter copy lacks
//   byte 3   number of selection ranges (0 to 3)
//   then 3 ranges of 6 bytes: low kind, low type code (u16), high kind,
//   high type code (u16); ranges may be empty, and one that does not
//   ascend from the one before is left out.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/collections/BitSet.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/MapExceptions.h"
#include "map/formats/indexes/ObjectKindIndex.h"

namespace {

class Source : public os::StreamSource {
public:
    Source(const std::uint8_t* data, std::size_t size)
        : data_(data), size_(static_cast<std::uint32_t>(size)) {}
    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        const std::uint32_t at = static_cast<std::uint32_t>(std::min<std::uint64_t>(offset, size_));
        const std::uint32_t rest = size_ - at;
        return new os::CMemoryInputStream(data_ + at, length == 0 ? rest : std::min(length, rest));
    }
    os::StreamSource* clone() override { return new Source(data_, size_); }
    std::uint64_t size() override { return size_; }
    const os::String& name() const override { return name_; }

private:
    const std::uint8_t* data_;
    std::uint32_t size_;
    os::String name_{u"fuzz"};
};

constexpr std::size_t kRanges = 3;
constexpr std::size_t kHeader = 4 + 6 * kRanges;

class Selection : public map::ObjectSelection {
public:
    explicit Selection(const std::uint8_t* b) {
        const std::size_t wanted = b[0] % (kRanges + 1);
        const std::uint8_t* r = b + 1;
        for (std::size_t i = 0; i < wanted; ++i, r += 6) {
            const map::ObjectKey low{r[0] % 5, static_cast<std::uint16_t>(r[1] | r[2] << 8), 0};
            const map::ObjectKey high{r[3] % 5, static_cast<std::uint16_t>(r[4] | r[5] << 8), 0};
            if (high < low || (count_ > 0 && low < high_[count_ - 1])) continue;
            low_[count_] = low;
            high_[count_] = high;
            ++count_;
        }
    }
    bool isAll() const override { return false; }
    bool firstRange(map::ObjectKey& low, map::ObjectKey& high) override {
        at_ = 0;
        return give(low, high);
    }
    bool nextRange(map::ObjectKey& low, map::ObjectKey& high) override {
        ++at_;
        return give(low, high);
    }

private:
    bool give(map::ObjectKey& low, map::ObjectKey& high) {
        if (at_ >= count_) return false;
        low = low_[at_];
        high = high_[at_];
        return true;
    }
    map::ObjectKey low_[kRanges];
    map::ObjectKey high_[kRanges];
    std::size_t count_ = 0;
    std::size_t at_ = 0;
};

// One pass with the selection (or none), then every run into a bit set,
// then the cursor.
void walk(map::ObjectKindIndex& index, map::ObjectSelection* selection) {
    index.reset(selection);
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    map::ObjectKey key;
    while (index.nextRun(first, count)) index.currentKey(key);

    os::BitSet bits = os::BitSet::create(std::min<std::uint32_t>(index.objectCount(), 1u << 16));
    index.reset(nullptr);
    index.markAll(bits);

    std::unique_ptr<map::ObjectKindCursor> cursor(index.createCursor());
    if (cursor == nullptr) return;
    for (const map::ObjectKey* k = cursor->current(); k != nullptr; k = cursor->next()) {
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < kHeader) return 0;
    const std::uint8_t settings = data[0];
    const std::uint64_t offset = data[1];
    Selection selection(data + 3);
    map::ObjectSelection* chosen = (settings & 8) != 0 ? &selection : nullptr;
    const std::size_t rest = size - kHeader;
    Source source(data + kHeader, rest);
    Source shorter(data + kHeader, rest - std::min<std::size_t>(data[2], rest));
    map::ObjectKindIndex index;
    index.setDefaultKind((settings >> 1) & 3);
    index.setCarriesSubtype((settings & 32) != 0);
    try {
        index.open(&source, offset, (settings & 1) != 0);
        walk(index, chosen);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    if ((settings & 16) == 0) return 0;
    // Whatever open made of the data, a later pass over a shorter copy must
    // be refused or stay within it.
    try {
        index.close();
        index.attach(&shorter, offset);
        walk(index, chosen);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    // A refused attach leaves the index closed: a pass finds nothing.
    try {
        walk(index, chosen);
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
