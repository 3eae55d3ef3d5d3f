#include "base/text/LocalizedNames.h"

#include "base/text/Locale.h"

namespace os {

bool LocalizedNames::add(std::uint16_t language, const String& name) {
    LocalizedName entry;
    entry.language = language;
    entry.name = name;
    return entries_.pushBack(static_cast<LocalizedName&&>(entry));
}

void LocalizedNames::clear() { entries_.clearAndFree(); }

String LocalizedNames::get(std::uint16_t language) const {
    if (language == kCurrentLanguage) language = Locale::instance().langId();
    for (const LocalizedName& e : entries_) {
        if (e.language == language && !e.name.isEmpty()) return e.name;
    }
    for (const LocalizedName& e : entries_) {
        if (e.language == kFallbackLanguage && !e.name.isEmpty()) return e.name;
    }
    for (const LocalizedName& e : entries_) {
        if (!e.name.isEmpty()) return e.name;
    }
    return String();
}

}  // namespace os
