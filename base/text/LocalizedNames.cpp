#include "base/text/LocalizedNames.h"

#include "base/text/Locale.h"

namespace os {

bool LocalizedNames::add(std::uint16_t language, const String& name) {
    LocalizedName entry;
    entry.language = language;
    entry.name = name;
    return entries_.pushBack(static_cast<LocalizedName&&>(entry));
}

bool LocalizedNames::add(std::uint16_t language, String&& name) {
    LocalizedName entry;
    entry.language = language;
    entry.name = static_cast<String&&>(name);
    if (entries_.pushBack(static_cast<LocalizedName&&>(entry))) return true;
    name = static_cast<String&&>(entry.name);
    return false;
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
    // Which languages lack a text is decided on this list as it was, so
    // that several entries of other in one missing language all come over.
    const std::uint32_t ownCount = entries_.size();
    auto hadText = [this, ownCount](std::uint16_t language) {
        for (std::uint32_t i = 0; i < ownCount; ++i) {
            if (entries_[i].language == language && !entries_[i].name.isEmpty()) return true;
        }
        return false;
    };
    // Empty entries of other bring nothing and, appended, would hide a
    // later text of theirs in that language from find.
    Vector<LocalizedName> taken;
    for (const LocalizedName& e : other.entries_) {
        if (!e.name.isEmpty() && !hadText(e.language) && !taken.pushBack(e)) return false;
    }
    for (const LocalizedName& e : taken) {
        // find answers from the first entry of a language; an empty entry of
        // ours would hide an appended text, so the first text taken in that
        // language fills it in place and the rest are appended.
        bool filled = false;
        for (std::uint32_t i = 0; i < ownCount; ++i) {
            if (entries_[i].language != e.language) continue;
            if (entries_[i].name.isEmpty()) {
                entries_[i].name = e.name;
                filled = true;
            }
            break;
        }
        if (!filled && !add(e.language, e.name)) return false;
    }
    return true;
}

}  // namespace os
