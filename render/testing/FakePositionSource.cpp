/*
 * Swaps the fake in and later restores whichever source was current before, so nested scopes must
 * end innermost first.
 */
#include "render/testing/FakePositionSource.h"

namespace render {

namespace testing {

ScopedPositionSource::ScopedPositionSource() : previous_(PositionSource::current()) {
    PositionSource::setCurrent(&source_);
}

ScopedPositionSource::~ScopedPositionSource() { PositionSource::setCurrent(previous_); }

}  // namespace testing

}  // namespace render
