// The product's package skin services loaded once, for look tests and
// benches of the widgets: the default package for one screen, and a failure
// to load is an exception.
//
// Compiled by path into the benches as well, so it needs nothing of the test
// framework.
#pragma once

#include "base/text/String.h"
#include "graphics/skin/SkinProvider.h"
#include "skin/package/PackageSkinServices.h"

namespace skin::testing {

class DefaultSkinServices final : public PackageSkinServices {
public:
    // packagePath: the package's device path; its folder also takes the
    // index cache file.  Throws os::IOException when the package does not
    // load for the screen or has no day skin file, the parser's exception
    // when that file is bad.
    DefaultSkinServices(const os::String& packagePath, const graphics::ScreenTriple& screen);
};

}  // namespace skin::testing
