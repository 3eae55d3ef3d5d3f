// The default package as the look fixtures install it: written into the
// device's "\Program" folder, which also takes the package's index cache.
//
// Indexing every image of the package is most of a look test's time under
// the sanitizers.  The first load in a process leaves its index cache; later
// installs of the same package for the same screen write that cache beside
// the package, with the package's time, which the cache is checked against,
// so that their loads read the index as the program does on every start
// after its first.
#pragma once

#include <string>

#include "graphics/skin/SkinProvider.h"

namespace skin::testing {

inline constexpr const char16_t* kDefaultPackageDevicePath = u"\\Program\\Orvalis.ys2";

// Writes the package of the host file to kDefaultPackageDevicePath, with the
// index kept for that screen if there is one; false when the host file is
// missing or empty.
bool writeDefaultPackage(const std::string& hostPackage, const graphics::ScreenTriple& screen);

// After a load of the written package for the screen succeeded: keeps the
// index cache that load left, for the next write.
void keepDefaultPackageIndex(const std::string& hostPackage, const graphics::ScreenTriple& screen);

}  // namespace skin::testing
