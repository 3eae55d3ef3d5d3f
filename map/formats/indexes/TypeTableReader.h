// The object type tables of maps and atlases, read one entry at a time.  A
// map numbers its types 1, 2, 3 ... in the order of its own table; a reader
// hands the entries out in ascending name order (os::String::compareRange,
// which tells upper from lower case), as the atlas merge relies on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/text/LocalizedNames.h"
#include "base/text/String.h"

namespace map {

struct TypeTableEntry {
    os::String name;
    os::LocalizedNames names;
    std::uint16_t number = 0;
};

// The type table a map keeps: its entries in the map's own order.
class TypeTable {
public:
    std::vector<TypeTableEntry> entries;
};

// A cursor over type table entries; owned by whoever asked for it and valid
// only while the table it reads lives.
class TypeTableReader {
public:
    virtual ~TypeTableReader() = default;
    // The entry at the cursor, or null at the end.
    virtual const TypeTableEntry* current() = 0;
    // Moves to the next entry (never past the end) and returns current().
    virtual const TypeTableEntry* advance() = 0;

protected:
    TypeTableReader() = default;
};

// A cursor over entries held in a vector, in the vector's order (which must
// be name order); the vector must outlive it.
class TypeEntryCursor : public TypeTableReader {
public:
    explicit TypeEntryCursor(const std::vector<TypeTableEntry>& entries) : entries_(&entries) {}
    const TypeTableEntry* current() override { return at_ < entries_->size() ? &(*entries_)[at_] : nullptr; }
    const TypeTableEntry* advance() override {
        if (at_ < entries_->size()) ++at_;
        return current();
    }

private:
    const std::vector<TypeTableEntry>* entries_;
    std::size_t at_ = 0;
};

}  // namespace map
