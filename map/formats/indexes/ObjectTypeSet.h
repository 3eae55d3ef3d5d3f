// The set of object types the program hands around wherever object types
// are chosen: category filters, searches, the map screen's shown objects,
// the readers' type selections and the decoder's per-object test.
//
// A set is a default (all types or no types) plus a sorted list of
// exceptions kept in normal form: a whole-code entry (subtype 0) only where
// its value differs from the default, a subtype entry only where its value
// differs from its code's.  Kind 3 is kind 2 for every operation except
// setTypes, whose lists hold kinds 0 to 2.
//
// A (kind, code) query is answered from a bit table of every code, built on
// the first query that needs it and dropped by every update; the decoder
// asks it for every object it reads.  Iteration yields the member keys in
// ascending order, a whole code as its subtype-0 key; walking by runs gives
// the same members as half-open key ranges, which is what the map readers
// take as an ObjectSelection.
#pragma once

#include <cstdint>

#include "base/collections/BitSet.h"
#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "map/formats/indexes/ObjectSelection.h"

namespace map {

class ObjectTypeSet final : public ObjectSelection {
public:
    struct Entry {
        ObjectKey key{4, 0xFFFF, 0xFFFF};
        std::uint8_t value = 0;  // 1 included, 0 excluded

        friend bool operator<(const Entry& a, const Entry& b) { return a.key < b.key; }
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // No types.
    ObjectTypeSet();
    ObjectTypeSet(const ObjectTypeSet& other);
    // Throws std::bad_alloc when the entries cannot be copied, rather than
    // leave a set that answers differently.
    ObjectTypeSet& operator=(const ObjectTypeSet& other);
    ~ObjectTypeSet() override;

    // No types.
    void clear();
    // All types.
    void setAll();

    // All types and no exception.
    bool isAll() const override;
    // Whether the kind has any member; folded gets the kind with 3 taken as 2.
    bool hasKind(std::int32_t kind, std::int32_t* folded = nullptr) const;
    // 0, 1 or 2 for none, one or more: what is counted are the included
    // entries under the no-types default; every kind counts as many under
    // the all-types default.
    int kindCountClass(std::int32_t kind) const;
    int totalCountClass() const;

    // Whether the code or any subtype of it is a member.  An all-types set
    // without exceptions leaves out codes 74 and 75 of kind 2.
    bool contains(std::int32_t kind, std::uint16_t code) const;
    // Whether the key is a member; subtype 0 asks for the code as a whole.
    bool containsRange(const ObjectKey& key) const;

    // Each update answers false when the key was not taken: a kind outside
    // 0 to 2 (after folding), code 0xFFFF, which names no type, or memory
    // that ran out; the set then stays as it was for that key.
    bool setType(std::int32_t kind, std::uint16_t code, std::uint16_t subtype, bool included);
    bool add(std::int32_t kind, std::uint16_t code, std::uint16_t subtype);
    // Sets every key of the list to one value in one pass.  The list is
    // sorted and taken over: it is left empty.
    bool setTypes(os::Vector<ObjectKey>& list, bool included);
    // The five fixed point types of kind 0 (codes 256 to 1280, subtype
    // 0xFFFF) and nothing else.
    bool initFixedPointTypes();

    // Iteration over the member keys; false when there is none (left).
    bool first(ObjectKey& key);
    bool next(ObjectKey& key);
    // Iteration by runs [key, runEnd) of member keys.
    bool firstRun(ObjectKey& key, ObjectKey& runEnd);
    bool nextRun(ObjectKey& key, ObjectKey& runEnd);

    bool firstRange(ObjectKey& low, ObjectKey& high) override { return firstRun(low, high); }
    bool nextRange(ObjectKey& low, ObjectKey& high) override { return nextRun(low, high); }

    // The exceptions, ascending.
    const os::Vector<Entry>& entries() const { return entries_; }

private:
    struct Run {
        ObjectKey from;
        ObjectKey to;
    };
    struct Tally;

    static std::int32_t fold(std::int32_t kind) { return kind == 3 ? 2 : kind; }
    static bool validKind(std::int32_t kind) { return kind >= 0 && kind <= 2; }

    // The entries [from, to) of the key's kind and code, some of them
    // possibly already removed.
    void apply(const ObjectKey& key, bool included, std::uint32_t from, std::uint32_t to, Tally& tally);
    void compact(const Tally& tally);
    void equalRange(std::int32_t kind, std::uint16_t code, std::uint32_t& from, std::uint32_t& to) const;
    void buildTable() const;
    bool takeRun();
    ObjectKey extendRun(ObjectKey last, bool included);
    void resetIteration();

    std::int32_t counts_[3] = {0, 0, 0};
    mutable os::BitSet table_;
    std::uint32_t cursor_ = 0;
    ObjectKey current_ = kEndKey;
    ObjectKey runEnd_ = kEndKey;
    os::List<Run> pending_;
    os::Vector<Entry> entries_;
    bool allTypes_ = false;
};

}  // namespace map
