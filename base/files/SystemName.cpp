#include "base/files/SystemName.h"

#include <cstring>

#include "base/memory/Memory.h"
#include "base/text/Encoding.h"
#include "base/text/Locale.h"
#include "base/text/String.h"
#include "platform/FileSystem.h"

namespace os {

namespace {

// The device's file system ignores case the way the program's own case
// mapping does; the platform's lookup learns it before the first path.
void installNameFolding() {
    static const bool installed = [] {
        platform::setNameFolding(&Locale::toLower);
        return true;
    }();
    (void)installed;
}

}  // namespace

SystemName::SystemName(const String& text) : data_(small_) {
    installNameFolding();
    const std::size_t needed = std::size_t(text.length()) * 4 + 1;
    if (needed > sizeof small_) data_ = static_cast<char*>(Memory::allocate(needed));
    toUtf8(text, data_, needed);
}

SystemName::~SystemName() {
    if (data_ != small_) Memory::free(data_);
}

String fromSystemName(const char* name) { return fromUtf8(name, std::strlen(name)); }

}  // namespace os
