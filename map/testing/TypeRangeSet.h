// A type set for tests: a list of type-code ranges (half-open, in ascending
// (kind, low) order as the caller gives them) or a flag that admits every
// type.  As an object selection, a code range of kind k is the key range
// [{k, low, 0}, {k, high, 0}), a high of 0x10000 reaching {k + 1, 0, 0}.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "map/formats/indexes/ObjectTypeSet.h"

namespace map::testing {

class TypeRangeSet final : public ObjectTypeSet {
public:
    TypeRangeSet() = default;
    explicit TypeRangeSet(std::vector<CodeRange> ranges) : ranges_(std::move(ranges)) {}
    static TypeRangeSet all() {
        TypeRangeSet set;
        set.all_ = true;
        return set;
    }

    bool isAll() const override { return all_ && ranges_.empty(); }
    bool hasKind(std::int32_t kind) const override {
        if (all_) return true;
        for (const CodeRange& r : ranges_)
            if (r.kind == kind) return true;
        return false;
    }
    bool firstCodeRange(CodeRange& out) override {
        at_ = 0;
        return nextCodeRange(out);
    }
    bool nextCodeRange(CodeRange& out) override {
        if (at_ >= ranges_.size()) return false;
        out = ranges_[at_++];
        return true;
    }
    bool firstRange(ObjectKey& low, ObjectKey& high) override {
        keyAt_ = 0;
        return nextRange(low, high);
    }
    bool nextRange(ObjectKey& low, ObjectKey& high) override {
        if (keyAt_ >= ranges_.size()) return false;
        const CodeRange& r = ranges_[keyAt_++];
        low = ObjectKey{r.kind, static_cast<std::uint16_t>(r.low), 0};
        high = r.high >= 0x10000 ? ObjectKey{r.kind + 1, 0, 0}
                                 : ObjectKey{r.kind, static_cast<std::uint16_t>(r.high), 0};
        return true;
    }

private:
    std::vector<CodeRange> ranges_;
    bool all_ = false;
    std::size_t at_ = 0;
    std::size_t keyAt_ = 0;
};

}  // namespace map::testing
