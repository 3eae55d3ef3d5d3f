// Object kind indexes come from map files: any bytes must give records,
// false or a format error, never a read outside the data, a write outside
// the bit set or an endless pass.
//
// Input: one byte of settings (bit 0 typed, bits 1-2 default kind, bit 3 a
// selection), four bytes of selection ranges, then the index.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "base/collections/BitSet.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "map/formats/indexes/ObjectKindIndex.h"

namespace {

class Source : public os::StreamSource {
public:
    Source(const std::uint8_t* data, std::size_t size) : data_(data), size_(static_cast<std::uint32_t>(size)) {}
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

// Two ranges, each from a kind and a type code byte to one kind further.
class Selection : public map::ObjectSelection {
public:
    explicit Selection(const std::uint8_t* b) {
        for (int i = 0; i < 2; ++i) {
            const auto kind = static_cast<std::int32_t>(b[2 * i] % 4);
            low_[i] = map::ObjectKey{kind, static_cast<std::uint16_t>(b[2 * i + 1] << 8), 0};
            high_[i] = map::ObjectKey{kind + 1, 0, 0};
        }
        // Ranges must ascend: an overlapping second one is left out.
        if (low_[1] < high_[0]) count_ = 1;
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
    map::ObjectKey low_[2];
    map::ObjectKey high_[2];
    int count_ = 2;
    int at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 5) return 0;
    const std::uint8_t settings = data[0];
    Selection selection(data + 1);
    Source source(data + 5, size - 5);
    map::ObjectKindIndex index;
    index.setDefaultKind((settings >> 1) & 3);
    try {
        index.open(&source, 0, (settings & 1) != 0);
        index.reset((settings & 8) != 0 ? &selection : nullptr);
        std::uint32_t first = 0;
        std::uint32_t count = 0;
        map::ObjectKey key;
        while (index.nextRun(first, count)) index.currentKey(key);

        os::BitSet bits = os::BitSet::create(std::min<std::uint32_t>(index.objectCount(), 1u << 16));
        index.reset(nullptr);
        index.markAll(bits);

        std::unique_ptr<map::ObjectKindCursor> cursor(index.createCursor());
        for (const map::ObjectKey* k = cursor->current(); k != nullptr; k = cursor->next()) {
        }
    } catch (const os::IOException&) {
    } catch (const map::MapFormatException&) {
    }
    return 0;
}
