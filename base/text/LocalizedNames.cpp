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

const String& LocalizedNames::find(std::uint16_t language) const {
    for (const LocalizedName& e : entries_) {
        if (e.language == language) return e.name.isEmpty() ? String::emptyString() : e.name;
    }
    return String::emptyString();
}

const String& LocalizedNames::firstNonEmpty() const {
    for (const LocalizedName& e : entries_) {
        if (!e.name.isEmpty()) return e.name;
    }
    return String::emptyString();
}

bool LocalizedNames::set(std::uint16_t language, const String& name) {
    for (std::uint32_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].language == language) {
            entries_[i].name = name;
            return true;
        }
    }
    return add(language, name);
}

int LocalizedNames::compare(const LocalizedNames& other) const {
    for (const LocalizedName& a : entries_) {
        if (a.name.isEmpty()) continue;
        for (const LocalizedName& b : other.entries_) {
            if (b.language != a.language || b.name.isEmpty()) continue;
            const int order = Locale::compareNoCase(a.name.c_str(), static_cast<std::int32_t>(a.name.length()),
                                                    b.name.c_str(), static_cast<std::int32_t>(b.name.length()));
            return order == 0 ? kEqual : (order < 0 ? kBefore : kAfter);
        }
    }
    return kNoCommonLanguage;
}

bool LocalizedNames::mergeFrom(const LocalizedNames& other) {
    if (entries_.isEmpty()) return false;
    const LocalizedName& first = entries_[0];
    const String& theirs = other.find(first.language);
    if (theirs.isEmpty()) return false;
    if (Locale::compareNoCase(first.name.c_str(), static_cast<std::int32_t>(first.name.length()), theirs.c_str(),
                              static_cast<std::int32_t>(theirs.length())) != 0) {
        return false;
    }
    for (const LocalizedName& e : other.entries_) {
        // An empty entry of ours in that language takes the text in place, so
        // that find sees it.
        if (e.name.isEmpty() || !find(e.language).isEmpty()) continue;
        if (!set(e.language, e.name)) return false;
    }
    return true;
}

}  // namespace os
