#include "skin/testing/DefaultSkinServices.h"

#include "base/system/Exception.h"

namespace skin::testing {

DefaultSkinServices::DefaultSkinServices(const os::String& packagePath,
                                         const graphics::ScreenTriple& screen) {
    const int slash = packagePath.findLast(u'\\');
    resources().setCacheFolder(slash > 0 ? packagePath.substr(0, static_cast<std::uint32_t>(slash))
                                         : os::String(u"\\"));
    const int result = switchSkin(packagePath, screen, false);
    rethrowLoadFailure();
    if (result != 2 || !isFullyLoaded())
        throw os::IOException(os::String::format(u"The skin package %ls did not load", packagePath));
}

}  // namespace skin::testing
