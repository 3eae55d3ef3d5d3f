/*
 * Holds one process-wide pointer that setCurrent replaces and current reads; the replaced source
 * is never deleted here.
 */
#include "render/view/PositionSource.h"

namespace render {

namespace {

PositionSource*& installed() {
    static PositionSource* source = nullptr;
    return source;
}

}  // namespace

PositionSource* PositionSource::current() { return installed(); }

void PositionSource::setCurrent(PositionSource* source) { installed() = source; }

}  // namespace render
