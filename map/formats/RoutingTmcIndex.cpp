/*
 * Opens the traffic location block inside a routing map file and answers look-ups in both
 * directions between road elements and location codes. openBlock checks the 12-byte header, clones
 * the source and gives the table a window that starts at its own first byte. Look-ups by element
 * go to the table each time, while look-ups by location use a sorted list that the first of them
 * makes and later ones reuse. Both kinds take the same lock, since both may read through the
 * table's one stream.
 */
#include "map/formats/RoutingTmcIndex.h"

#include <algorithm>
#include <cstring>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"

namespace map {

namespace {

constexpr char kMagic[4] = {'T', 'M', 'C', 'L'};

// The table's bytes inside the map file, as a source of their own.
class WindowSource final : public os::StreamSource {
public:
    WindowSource(std::unique_ptr<os::StreamSource> parent, std::uint64_t base, std::uint32_t length)
        : parent_(std::move(parent)), base_(base), length_(length) {}

    os::InputStream* openStream(std::uint64_t offset, std::uint32_t length) override {
        // An offset past the window is pulled back to its end, so the unsigned subtraction below
        // cannot wrap.
        if (offset > length_) offset = length_;
        const std::uint64_t left = length_ - offset;
        // A length of 0 asks for the rest, and a longer one is cut to it: with length_ 100 and
        // offset 90, asking for 20 gives 10.
        const std::uint32_t count = length == 0 || length > left ? static_cast<std::uint32_t>(left) : length;
        // The parent reads a length of 0 as "to the end of the file".
        if (count == 0) return parent_->openStream(base_ + offset, 0);
        return parent_->openStream(base_ + offset, count);
    }
    os::StreamSource* clone() override {
        std::unique_ptr<os::StreamSource> copy(parent_->clone());
        if (copy == nullptr) return nullptr;
        return new WindowSource(std::move(copy), base_, length_);
    }
    std::uint64_t size() override { return length_; }
    const os::String& name() const override { return parent_->name(); }

private:
    std::unique_ptr<os::StreamSource> parent_;
    std::uint64_t base_;
    std::uint32_t length_;
};

}  // namespace

RoutingTmcIndex::RoutingTmcIndex(const TmcTableService& service, os::RefPtr<TmcLocationTable> table)
    : service_(service), table_(std::move(table)) {}

RoutingTmcIndex::~RoutingTmcIndex() = default;

std::unique_ptr<RoutingTmcIndex> RoutingTmcIndex::openBlock(os::StreamSource& source,
                                                            std::uint32_t position) {
    if (position == 0) return nullptr;
    const std::uint64_t size = source.size();
    // The order matters: size - position is unsigned and holds only once position is known not to
    // exceed size.
    if (position > size || size - position < kBlockHeaderBytes) return nullptr;
    std::uint8_t head[kBlockHeaderBytes] = {};
    {
        std::unique_ptr<os::InputStream> stream(source.openStream(position, kBlockHeaderBytes));
        if (stream == nullptr || stream->read(head, kBlockHeaderBytes) != kBlockHeaderBytes) return nullptr;
    }
    if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || head[7] != 0) return nullptr;
    // Lowest byte first: 2C 01 00 00 gives 300. Each byte is widened before its shift, so the top
    // one cannot run into an int's sign bit.
    const std::uint32_t length =
        head[8] | std::uint32_t{head[9]} << 8 | std::uint32_t{head[10]} << 16 | std::uint32_t{head[11]} << 24;
    // The check above leaves at least the header's 12 bytes, so this cannot wrap. A table that
    // ends exactly at the end of the file is accepted.
    if (length == 0 || size - position - kBlockHeaderBytes < length) return nullptr;

    std::unique_ptr<os::StreamSource> own(source.clone());
    if (own == nullptr) return nullptr;
    auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    try {
        table->open(std::make_unique<WindowSource>(std::move(own), position + kBlockHeaderBytes, length));
    } catch (const MapFormatException&) {
        // Only a format error means "no table" here; other exceptions reach the caller.
        return nullptr;
    }
    const TmcTableService service{head[4], head[5], head[6]};
    return std::unique_ptr<RoutingTmcIndex>(new RoutingTmcIndex(service, std::move(table)));
}

std::uint32_t RoutingTmcIndex::locationsOfElement(std::uint32_t element, std::vector<TmcCode>& out) {
    const std::lock_guard<std::mutex> held(lock_);
    const std::int32_t leading = table_->findLinkedCodes(element, out);
    return leading > 0 ? static_cast<std::uint32_t>(leading) : 0;
}

void RoutingTmcIndex::buildReverse() {
    // Set before the reading, so a table that fails with an IOException is not tried again: the
    // list stays empty.
    reverseBuilt_ = true;
    std::vector<Reverse> made;
    made.reserve(table_->mainCount());
    std::uint32_t key = 0;
    TmcCode code;
    try {
        for (std::uint32_t i = 0; table_->mainRecord(i, key, code); ++i)
            made.push_back({code.number | std::uint32_t{code.flag} << 16, key});
    } catch (const os::IOException&) {
        // A table that cannot be read whole leads to no element.
        made.clear();
    }
    // unique drops only neighbours, and the binary search in elementsOfLocation needs this same
    // order.
    std::sort(made.begin(), made.end());
    made.erase(std::unique(made.begin(), made.end(),
                           [](const Reverse& a, const Reverse& b) {
                               return a.code == b.code && a.element == b.element;
                           }),
               made.end());
    reverse_ = std::move(made);
}

void RoutingTmcIndex::elementsOfLocation(std::uint16_t location, std::uint32_t direction,
                                         std::vector<std::uint32_t>& out) {
    const std::lock_guard<std::mutex> held(lock_);
    if (!reverseBuilt_) buildReverse();
    const std::uint32_t code = location | (direction != 0 ? 1u : 0u) << 16;
    // Element 0 is the lowest possible, so the search lands on the first entry of the code.
    // Location 302 in direction 1 is looked up as 302 + 65536 = 65838.
    auto it = std::lower_bound(reverse_.begin(), reverse_.end(), Reverse{code, 0});
    for (; it != reverse_.end() && it->code == code; ++it) out.push_back(it->element);
}

}  // namespace map
