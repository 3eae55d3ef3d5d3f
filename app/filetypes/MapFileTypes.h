// The map files the program opens from the device's file explorer.  At
// every start the program names itself as their opener in the registry
// under HKEY_CLASSES_ROOT; a type that another program already claims keeps
// its owner (see os::FileAssociations::registerFileType).
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/text/String.h"

namespace app {

struct MapFileType {
    const char16_t* extension;  // without the dot
    const char16_t* className;
    const char16_t* description;
};

// The types in registration order: img, ym2, ym3, ym7, ytx.
extern const MapFileType kMapFileTypes[5];

// Registers every type with programPath as its open command and icon file
// (icon index 0).  A row whose keys cannot be made, or whose extension
// names a class that cannot be read in full or holds a backslash, is
// skipped; nothing is shown or logged, and the shell is not told.
void registerMapFileTypes(const os::String& programPath);

}  // namespace app
