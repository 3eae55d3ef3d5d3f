// A program that names nothing but the list of registered images still gets
// every registration: the registrations must not depend on a program naming
// the images one by one, or the linker leaves some out.
#include <gtest/gtest.h>

#include "graphics/skin/ImageSpec.h"

namespace graphics {
namespace {

TEST(NamedImageList, HoldsEveryRegistrationInAProgramThatNamesOnlyTheList) {
    EXPECT_EQ(ImageSpec::ms_registeredImages.size(), 1661u);
}

}  // namespace
}  // namespace graphics
