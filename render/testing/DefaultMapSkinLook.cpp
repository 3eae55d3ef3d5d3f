/*
 * Fixture hooks that build the default skin before a test body runs and count pixels by handing
 * over to the skin tests' helper.
 */
#include "render/testing/DefaultMapSkinLook.h"

#include "base/system/Exception.h"
#include "skin/testing/DefaultSkinLook.h"

namespace render::testing {

void DefaultMapSkinLook::SetUp() {
    root_.makeFolder("Program");
    try {
        // FAIL returns from SetUp with skin_ still empty, so the test body is skipped and TearDown
        // resets nothing.
        skin_.emplace(packagePath_, graphics::ScreenTriple{width_, height_, 32});
    } catch (const os::Exception&) {
        FAIL() << "the default skin did not load from " << packagePath_;
    }
}

std::int32_t DefaultMapSkinLook::pixelsOtherThan(const graphics::Painter& page, const graphics::Rect& r,
                                                 graphics::Color colour) {
    return skin::testing::pixelsOtherThan(page, r, colour);
}

}  // namespace render::testing
