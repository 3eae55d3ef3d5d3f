/*
 * Keeps one counted reference to the installed skin in a function-local static, which current
 * copies out and setCurrent replaces.
 */
#include "graphics/skin/SkinServices.h"

namespace graphics {

namespace {

os::RefPtr<SkinServices>& installed() {
    static os::RefPtr<SkinServices> skin;
    return skin;
}

}  // namespace

SkinServices::~SkinServices() = default;

os::RefPtr<SkinServices> SkinServices::current() { return installed(); }

void SkinServices::setCurrent(SkinServices* skin) { installed().copy(skin); }

}  // namespace graphics
