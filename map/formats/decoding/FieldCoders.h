// The coders of the fields of TINS drawing data.  A coder owns the prefix code
// tables and base values of one field (a kind, a count, a coordinate triple,
// a dictionary of values); its tables are read once from the code-table area
// and afterwards it decodes any number of values from the caller's bit
// reader.  A coder asked to read its tables a second time passes over their
// bits, so that the stream position stays in step when a map loads again.
//
// Every failure is os::IOException ("IO Exception", -1): decoding before the
// tables are loaded, a table in an unknown encoding, a dictionary count of 0
// or one whose entries cannot fit in the bits left in the stream.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "base/streams/BitReader.h"
#include "map/formats/decoding/PrefixCodeTable.h"

namespace map {

// The error every field coder and TINS table reader throws.
[[noreturn]] void throwTinsDataError();

class FieldCoder {
public:
    FieldCoder() = default;
    virtual ~FieldCoder();
    FieldCoder(const FieldCoder&) = delete;
    FieldCoder& operator=(const FieldCoder&) = delete;

    // Reads the tables, or passes over them when they are loaded already.
    virtual void readTables(os::BitReader& bits, int encoding) = 0;
    bool isLoaded() const { return loaded_; }

protected:
    void requireLoaded() const {
        if (!loaded_) throwTinsDataError();
    }
    bool loaded_ = false;
};

// A plain number of a stored width (0 to 32 bits) plus a base.
class FixedWidthCoder final : public FieldCoder {
public:
    void readTables(os::BitReader& bits, int encoding) override;
    std::int32_t decode(os::BitReader& bits) const;
    std::int32_t base() const { return base_; }
    std::uint8_t width() const { return width_; }

private:
    std::int32_t base_ = 0;
    std::uint8_t width_ = 0;
};

// One coded value plus a base, kept to the coder's width (8, 16 or 32 bits).
template <class Value, int BaseBits>
class ScalarCoder final : public FieldCoder {
public:
    void readTables(os::BitReader& bits, int encoding) override;
    // The table's value plus the base, wrapping at the width.
    Value decode(os::BitReader& bits) const;
    // The coded value alone, without the base: how a record passes over the
    // field.
    std::uint32_t readRaw(os::BitReader& bits) const {
        requireLoaded();
        return table_.decode(bits);
    }
    const PrefixCodeTable& table() const { return table_; }
    Value base() const { return base_; }

private:
    PrefixCodeTable table_;
    Value base_ = 0;
};

using Int8Coder = ScalarCoder<std::uint8_t, 8>;
using Int16Coder = ScalarCoder<std::int16_t, 16>;
using Int32Coder = ScalarCoder<std::int32_t, 32>;

// N components (two or three), each a 32-bit base and its own table.
template <int N>
class VectorCoder : public FieldCoder {
public:
    using Values = std::array<std::int32_t, N>;
    void readTables(os::BitReader& bits, int encoding) override;
    // Component i is its table's value plus base i; components that are not
    // stored decode as 0.
    Values decode(os::BitReader& bits) const;
    // Passes over one value: the stored components' codes are read and
    // dropped.
    void skip(os::BitReader& bits) const {
        requireLoaded();
        for (int i = 0; i < stored_; ++i) tables_[i].decode(bits);
    }
    const PrefixCodeTable& table(int i) const { return tables_[i]; }
    std::int32_t base(int i) const { return bases_[i]; }

protected:
    // The components stored (N, or 2 for a triple without heights).
    int stored_ = N;

private:
    std::array<PrefixCodeTable, N> tables_;
    std::array<std::int32_t, N> bases_{};
};

class PairCoder final : public VectorCoder<2> {};

class TripleCoder final : public VectorCoder<3> {
public:
    // Data without heights stores only x and y; set before the tables are
    // read.
    void setTwoTables(bool on) { stored_ = on ? 2 : 3; }
    bool twoTables() const { return stored_ == 2; }
};

// A dictionary of N-value entries and the code of an entry's index.
template <int N>
class DictionaryCoder final : public FieldCoder {
public:
    using Entry = std::array<std::int32_t, N>;
    void readTables(os::BitReader& bits, int encoding) override;
    // The entry of the next coded index; an index at or past the count
    // selects entry 0.
    const Entry& decode(os::BitReader& bits) const;
    // The coded index alone, not looked up: how a record passes over the
    // field.
    std::uint32_t readIndex(os::BitReader& bits) const {
        requireLoaded();
        return table_.decode(bits);
    }
    const Entry& entry(std::uint32_t index) const { return entries_[index < count_ ? index : 0]; }
    std::uint32_t count() const { return count_; }
    const PrefixCodeTable& table() const { return table_; }

private:
    std::vector<Entry> entries_;
    PrefixCodeTable table_;
    std::uint32_t count_ = 0;
};

using Int32DictionaryCoder = DictionaryCoder<1>;
using PairDictionaryCoder = DictionaryCoder<2>;
using TripleDictionaryCoder = DictionaryCoder<3>;

}  // namespace map
