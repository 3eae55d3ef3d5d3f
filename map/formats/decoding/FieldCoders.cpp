/*
 * Loads the base values, code tables and dictionary entries of drawing data fields, then turns
 * codes from the caller's reader into values. The first successful readTables stores what it reads
 * and sets loaded_ as its last step, so a call that throws leaves the coder unloaded. Later calls
 * only advance the reader across the same layout. Decoding throws until loaded_ is set. The
 * explicit instantiations supply the template bodies to code that sees only the header.
 */
#include "map/formats/decoding/FieldCoders.h"

#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

void throwTinsDataError() { throw os::IOException(u"IO Exception", -1); }

namespace {

void readTable(PrefixCodeTable& table, os::BitReader& bits, int encoding) {
    if (!table.read(bits, encoding)) throwTinsDataError();
}

}  // namespace

FieldCoder::~FieldCoder() = default;

void FixedWidthCoder::readTables(os::BitReader& bits, int) {
    if (loaded_) {
        // The 8-bit width and the 32-bit base; the encoding has no effect on this layout.
        bits.skip(40);
        return;
    }
    const std::uint32_t width = bits.read(8);
    // Wider fields cannot be read in one go; nothing stores them.
    if (width > 32) throwTinsDataError();
    width_ = static_cast<std::uint8_t>(width);
    base_ = static_cast<std::int32_t>(bits.read(32));
    loaded_ = true;
}

std::int32_t FixedWidthCoder::decode(os::BitReader& bits) const {
    requireLoaded();
    // Unsigned addition wraps instead of overflowing: base -50 and a stored 127 give 77. At width
    // 0 the result is the base.
    return static_cast<std::int32_t>(bits.read(width_) + static_cast<std::uint32_t>(base_));
}

template <class Value, int BaseBits>
void ScalarCoder<Value, BaseBits>::readTables(os::BitReader& bits, int encoding) {
    if (loaded_) {
        bits.skip(BaseBits);
        PrefixCodeTable::skip(bits, encoding);
        return;
    }
    base_ = static_cast<Value>(bits.read(BaseBits));
    readTable(table_, bits, encoding);
    loaded_ = true;
}

template <class Value, int BaseBits>
Value ScalarCoder<Value, BaseBits>::decode(os::BitReader& bits) const {
    requireLoaded();
    // Unsigned addition: the value wraps at the coder's width.
    return static_cast<Value>(table_.decode(bits) + static_cast<std::uint32_t>(base_));
}

template class ScalarCoder<std::uint8_t, 8>;
template class ScalarCoder<std::int16_t, 16>;
template class ScalarCoder<std::int32_t, 32>;

template <int N>
void VectorCoder<N>::readTables(os::BitReader& bits, int encoding) {
    if (loaded_) {
        // Bases and tables alternate in the stream, so stored_ must still be what it was at the
        // first load.
        for (int i = 0; i < stored_; ++i) {
            bits.skip(32);
            PrefixCodeTable::skip(bits, encoding);
        }
        return;
    }
    for (int i = 0; i < stored_; ++i) {
        bases_[i] = static_cast<std::int32_t>(bits.read(32));
        readTable(tables_[i], bits, encoding);
    }
    loaded_ = true;
}

template <int N>
typename VectorCoder<N>::Values VectorCoder<N>::decode(os::BitReader& bits) const {
    requireLoaded();
    // Zeroed first, so a component at or past stored_ comes out as 0.
    Values out{};
    for (int i = 0; i < stored_; ++i)
        out[i] = static_cast<std::int32_t>(tables_[i].decode(bits) + static_cast<std::uint32_t>(bases_[i]));
    return out;
}

template class VectorCoder<2>;
template class VectorCoder<3>;

template <int N>
void DictionaryCoder<N>::readTables(os::BitReader& bits, int encoding) {
    if (loaded_) {
        // The remembered count, so the position stays in step.
        if (count_ == 0) throwTinsDataError();
        bits.skip(32);
        for (std::uint32_t i = 0; i < count_; ++i) bits.skip(32 * N);
        PrefixCodeTable::skip(bits, encoding);
        return;
    }
    const std::uint32_t count = bits.read(32);
    // Entries that cannot be in the data are damage, not a reason to ask
    // for gigabytes.
    if (count == 0 || static_cast<std::uint64_t>(count) * 32 * N > bitsLeft(bits)) throwTinsDataError();
    // Allocated only once the count is known to fit: a triple takes 96 bits, so 100 bits left
    // admit one entry but not two.
    std::vector<Entry> entries(count);
    for (Entry& e : entries)
        for (std::int32_t& v : e) v = static_cast<std::int32_t>(bits.read(32));
    readTable(table_, bits, encoding);
    // Taken over only after the index table has loaded, so a failure there leaves entries_ and
    // count_ unchanged.
    entries_ = std::move(entries);
    count_ = count;
    loaded_ = true;
}

template <int N>
const typename DictionaryCoder<N>::Entry& DictionaryCoder<N>::decode(os::BitReader& bits) const {
    requireLoaded();
    return entry(table_.decode(bits));
}

template class DictionaryCoder<1>;
template class DictionaryCoder<2>;
template class DictionaryCoder<3>;

}  // namespace map
