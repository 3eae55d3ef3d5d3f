// A position source for tests of the map view's position questions: every
// answer is a plain field.  ScopedPositionSource installs one for a scope.
#pragma once

#include <cstdint>

#include "render/view/PositionSource.h"

namespace render {

namespace testing {

class FakePositionSource : public PositionSource {
public:
    MatchedFix latestMatchedFix() const override { return fix; }
    os::Point lastKnownPosition() const override { return lastKnown; }
    std::int32_t fixProcessorMode() const override { return mode; }
    std::uint32_t currentFixFlags() const override { return currentFlags; }

    MatchedFix fix;
    os::Point lastKnown{0, 0};
    std::int32_t mode = 0;
    std::uint32_t currentFlags = 0;
};

class ScopedPositionSource {
public:
    ScopedPositionSource();
    ~ScopedPositionSource();
    ScopedPositionSource(const ScopedPositionSource&) = delete;
    ScopedPositionSource& operator=(const ScopedPositionSource&) = delete;
    FakePositionSource& source() { return source_; }

private:
    PositionSource* previous_;
    FakePositionSource source_;
};

}  // namespace testing

}  // namespace render
