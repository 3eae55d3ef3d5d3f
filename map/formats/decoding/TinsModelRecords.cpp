// The model record section of TINS data: per model its id, the ids shown at
// each level and its footprint polygons.
#include "base/streams/Stream.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

// Model coordinates are stored in units of 2^(32 - precision), unlike the
// rest of the data (2^(31 - p)).
std::int32_t scaled(std::int32_t value, std::uint32_t shift) {
    return shift >= 32 ? 0 : static_cast<std::int32_t>(static_cast<std::uint32_t>(value) << shift);
}

void align(os::BitReader& bits) {
    if (bits.bitPosition % 8) bits.skip(8 - bits.bitPosition % 8);
}

// Values of a zero-length code cost no bits, so counts are held to the bits
// of the section: a footprint or point per bit is more than any real
// section has.
void spend(std::uint64_t& budget, std::int64_t n) {
    if (n < 0 || static_cast<std::uint64_t>(n) > budget) throwTinsDataError();
    budget -= static_cast<std::uint64_t>(n);
}

}  // namespace

void TinsDataBlock::readModelRecords(std::vector<ModelRecord>& records) {
    if (modelPosition_ == 0 || !main_) return;
    PairCoder first, next;
    Int32Coder footprintCount, pointCount;
    main_->seek(static_cast<std::int64_t>(modelPosition_), os::kSeekBegin);
    os::BitReader bits(*main_, 0);
    for (FieldCoder* coder :
         {static_cast<FieldCoder*>(&first), static_cast<FieldCoder*>(&next),
          static_cast<FieldCoder*>(&footprintCount), static_cast<FieldCoder*>(&pointCount)}) {
        coder->readTables(bits, header_.encoding);
        align(bits);
    }
    const std::uint32_t shift = static_cast<std::uint32_t>(32 - modelPrecision_);
    const std::uint32_t n = bits.read(32);
    std::uint64_t budget = bitsLeft(bits);
    // Each record holds at least its id and level count.
    if (static_cast<std::uint64_t>(n) * 40 > budget) throwTinsDataError();
    records.resize(n);
    for (ModelRecord& record : records) {
        record.footprints.clear();
        record.levels.clear();
        record.bounds = os::Rect();
        record.modelId = static_cast<std::int32_t>(bits.read(32));
        const std::uint32_t m = bits.read(8);
        record.levels.resize(m);
        for (ModelLevelEntry& entry : record.levels) {
            const std::uint32_t level = bits.read(8);
            levelEntry(level, entry.first, entry.second);
            const std::uint32_t k = bits.read(16);
            if (static_cast<std::uint64_t>(k) * 32 > bitsLeft(bits)) throwTinsDataError();
            entry.ids.resize(k);
            for (std::int32_t& id : entry.ids) id = static_cast<std::int32_t>(bits.read(32));
        }
        const std::int32_t f = footprintCount.decode(bits);
        spend(budget, f);
        record.footprints.resize(static_cast<std::uint32_t>(f));
        for (ModelFootprint& footprint : record.footprints) {
            const std::int32_t q = pointCount.decode(bits);
            // Every footprint has its first point: a count of -1 would leave
            // no room for it.
            if (q < 0) throwTinsDataError();
            spend(budget, static_cast<std::int64_t>(q) + 1);
            footprint.points.resize(static_cast<std::uint32_t>(q) + 1);
            const auto start = first.decode(bits);
            os::Point p{scaled(start[0], shift), scaled(start[1], shift)};
            footprint.points[0] = p;
            footprint.bounds.extendByPoint(p);
            for (std::int32_t i = 1; i <= q; ++i) {
                const auto d = next.decode(bits);
                p.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.x) +
                                                static_cast<std::uint32_t>(scaled(d[0], shift)));
                p.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(p.y) +
                                                static_cast<std::uint32_t>(scaled(d[1], shift)));
                footprint.points[static_cast<std::uint32_t>(i)] = p;
                footprint.bounds.extendByPoint(p);
            }
            record.bounds.extendByRect(footprint.bounds);
        }
        align(bits);
    }
}

}  // namespace map
