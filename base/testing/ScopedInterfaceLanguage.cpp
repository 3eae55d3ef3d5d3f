/*
 * Reads the current language in the initialiser list, before the constructor body switches it, and
 * sets it again on destruction.
 */
#include "base/testing/ScopedInterfaceLanguage.h"

#include "base/text/Locale.h"

namespace os::testing {

ScopedInterfaceLanguage::ScopedInterfaceLanguage(std::uint16_t langId)
    : previous_(Locale::instance().langId()) {
    Locale::instance().setLanguage(langId);
}

ScopedInterfaceLanguage::~ScopedInterfaceLanguage() { Locale::instance().setLanguage(previous_); }

}  // namespace os::testing
