// A road graph section that several route objects, and copies of one route,
// share: counted without a lock (a section belongs to one routing thread at
// a time), destroyed by the release that gives back its last reference.
#pragma once

#include <cstdint>

#include "map/sections/LocalTimeGraphSection.h"

namespace routing {

class SharedGraphSection : public map::LocalTimeGraphSection {
public:
    // One reference, the creator's.
    using map::LocalTimeGraphSection::LocalTimeGraphSection;

    void acquire() { ++refCount_; }
    // Gives back holder's reference, if it holds a section, destroying the
    // section with its last one; the holder is null afterwards.
    static void release(SharedGraphSection*& holder);

    std::int32_t refCount() const { return refCount_; }

protected:
    // Only release destroys a section.
    ~SharedGraphSection() override;

private:
    std::int32_t refCount_ = 1;
};

}  // namespace routing
