#include "base/text/LocalizedNames.h"

#include "base/text/Locale.h"

namespace os {

LocalizedNames::LocalizedNames(LocalizedNames&& other) noexcept
    : single_(static_cast<LocalizedName&&>(other.single_)),
      hasSingle_(other.hasSingle_),
      entries_(static_cast<Vector<LocalizedName>&&>(other.entries_)) {
    other.hasSingle_ = false;
}

LocalizedNames& LocalizedNames::operator=(LocalizedNames&& other) noexcept {
    if (this != &other) {
        single_ = static_cast<LocalizedName&&>(other.single_);
        hasSingle_ = other.hasSingle_;
        entries_ = static_cast<Vector<LocalizedName>&&>(other.entries_);
        other.hasSingle_ = false;
    }
    return *this;
}

bool LocalizedNames::append(LocalizedName&& entry) {
    // An empty list with no room reserved takes its first name in place.
    if (!hasSingle_ && entries_.isEmpty() && entries_.capacity() == 0) {
        single_ = static_cast<LocalizedName&&>(entry);
        hasSingle_ = true;
        return true;
    }
    if (hasSingle_) {
        if (!entries_.reserve(2)) return false;
        entries_.pushBack(static_cast<LocalizedName&&>(single_));
        single_ = LocalizedName();
        hasSingle_ = false;
    }
    return entries_.pushBack(static_cast<LocalizedName&&>(entry));
}

bool LocalizedNames::add(std::uint16_t language, const String& name) {
    LocalizedName entry;
    entry.language = language;
    entry.name = name;
    return append(static_cast<LocalizedName&&>(entry));
}

bool LocalizedNames::add(std::uint16_t language, String&& name) {
    LocalizedName entry;
    entry.language = language;
    entry.name = static_cast<String&&>(name);
    if (append(static_cast<LocalizedName&&>(entry))) return true;
    name = static_cast<String&&>(entry.name);
    return false;
}

void LocalizedNames::clear() {
    single_ = LocalizedName();
    hasSingle_ = false;
    entries_.clearAndFree();
}

String LocalizedNames::get(std::uint16_t language) const {
    if (language == kCurrentLanguage) language = Locale::instance().langId();
    for (const LocalizedName& e : *this) {
        if (e.language == language && !e.name.isEmpty()) return e.name;
    }
    for (const LocalizedName& e : *this) {
        if (e.language == kFallbackLanguage && !e.name.isEmpty()) return e.name;
    }
    for (const LocalizedName& e : *this) {
        if (!e.name.isEmpty()) return e.name;
    }
    return String();
}

const String& LocalizedNames::find(std::uint16_t language) const {
    for (const LocalizedName& e : *this) {
        if (e.language == language) return e.name.isEmpty() ? String::emptyString() : e.name;
    }
    return String::emptyString();
}

const String& LocalizedNames::firstNonEmpty() const {
    for (const LocalizedName& e : *this) {
        if (!e.name.isEmpty()) return e.name;
    }
    return String::emptyString();
}

bool LocalizedNames::set(std::uint16_t language, const String& name) {
    for (std::uint32_t i = 0; i < size(); ++i) {
        if (entries()[i].language == language) {
            entries()[i].name = name;
            return true;
        }
    }
    return add(language, name);
}

int LocalizedNames::compare(const LocalizedNames& other) const {
    for (const LocalizedName& a : *this) {
        if (a.name.isEmpty()) continue;
        for (const LocalizedName& b : other) {
            if (b.language != a.language || b.name.isEmpty()) continue;
            const int order =
                Locale::compareNoCase(a.name.c_str(), static_cast<std::int32_t>(a.name.length()),
                                      b.name.c_str(), static_cast<std::int32_t>(b.name.length()));
            return order == 0 ? kEqual : (order < 0 ? kBefore : kAfter);
        }
    }
    return kNoCommonLanguage;
}

bool LocalizedNames::mergeFrom(const LocalizedNames& other) {
    if (isEmpty()) return false;
    const LocalizedName& first = (*this)[0];
    const String& theirs = other.find(first.language);
    if (theirs.isEmpty()) return false;
    if (Locale::compareNoCase(first.name.c_str(), static_cast<std::int32_t>(first.name.length()),
                              theirs.c_str(), static_cast<std::int32_t>(theirs.length())) != 0) {
        return false;
    }
    // Which languages lack a text is decided on this list as it was, so
    // that several entries of other in one missing language all come over.
    const std::uint32_t ownCount = size();
    auto hadText = [this, ownCount](std::uint16_t language) {
        for (std::uint32_t i = 0; i < ownCount; ++i) {
            if ((*this)[i].language == language && !(*this)[i].name.isEmpty()) return true;
        }
        return false;
    };
    // Empty entries of other bring nothing and, appended, would hide a
    // later text of theirs in that language from find.
    Vector<LocalizedName> taken;
    for (const LocalizedName& e : other) {
        if (!e.name.isEmpty() && !hadText(e.language) && !taken.pushBack(e)) return false;
    }
    for (const LocalizedName& e : taken) {
        // find answers from the first entry of a language; an empty entry of
        // ours would hide an appended text, so the first text taken in that
        // language fills it in place and the rest are appended.
        bool filled = false;
        for (std::uint32_t i = 0; i < ownCount; ++i) {
            // add may have moved the entries: look them up afresh.
            LocalizedName& own = entries()[i];
            if (own.language != e.language) continue;
            if (own.name.isEmpty()) {
                own.name = e.name;
                filled = true;
            }
            break;
        }
        if (!filled && !add(e.language, e.name)) return false;
    }
    return true;
}

}  // namespace os
