// The names of one object by language, as the map data keeps them; the
// matcher walks the entries in order.  The map subsystem fills it.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace os {

struct LocalizedName {
    // A 16-bit Windows language id.
    std::uint16_t language = 0;
    String name;
};

class LocalizedNames {
public:
    // Stands for the current interface language (os::Locale).
    static constexpr std::uint16_t kCurrentLanguage = 0xFFFF;
    static constexpr std::uint16_t kFallbackLanguage = 1033;

    LocalizedNames() = default;
    LocalizedNames(const LocalizedNames& other) = default;
    LocalizedNames(LocalizedNames&& other) noexcept;
    LocalizedNames& operator=(const LocalizedNames& other) = default;
    LocalizedNames& operator=(LocalizedNames&& other) noexcept;
    ~LocalizedNames() = default;

    // False when memory runs out (nothing is added).
    bool add(std::uint16_t language, const String& name);
    // Takes the text over; on failure name keeps it.
    bool add(std::uint16_t language, String&& name);
    // Room for n entries in all: the first add alone makes room for 16, so a
    // list kept by the thousand (every map object's names) reserves what it
    // will hold.  False when memory runs out.
    bool reserve(std::uint32_t n) { return n <= 1 || entries_.reserve(n); }
    void clear();

    std::uint32_t size() const { return hasSingle_ ? 1 : entries_.size(); }
    bool isEmpty() const { return !hasSingle_ && entries_.isEmpty(); }
    const LocalizedName& operator[](std::uint32_t i) const { return begin()[i]; }
    const LocalizedName* begin() const { return hasSingle_ ? &single_ : entries_.begin(); }
    const LocalizedName* end() const { return hasSingle_ ? &single_ + 1 : entries_.end(); }

    // The name in language (kCurrentLanguage: the interface language), else
    // the US English name, else the first non-empty name, else the empty
    // string.  Empty names count as missing.
    String get(std::uint16_t language) const;

    // The text of the first entry in exactly that language, else the shared
    // empty string.
    const String& find(std::uint16_t language) const;
    const String& firstNonEmpty() const;
    // Replaces the text of the first entry in that language, or appends one.
    // False when memory runs out.
    bool set(std::uint16_t language, const String& name);

    // The order of two name lists by the first language in which both have a
    // text (this list's entries first, then the other's, in order), compared
    // without case.
    static constexpr int kEqual = 0;
    static constexpr int kBefore = 1;
    static constexpr int kAfter = 2;
    static constexpr int kNoCommonLanguage = 3;
    int compare(const LocalizedNames& other) const;

    // Takes the other list's names in the languages this one has no text for,
    // but only when both name the same thing: the other's text in the
    // language of this list's first entry must equal that entry's text
    // (without case).  False, and nothing taken, otherwise or when this list
    // is empty.
    bool mergeFrom(const LocalizedNames& other);

private:
    LocalizedName* entries() { return hasSingle_ ? &single_ : entries_.begin(); }
    bool append(LocalizedName&& entry);

    // A list of one name, as most objects of a map have, holds it here and
    // costs no heap block; a second name moves both into entries_.  While
    // hasSingle_ is set entries_ is empty.
    LocalizedName single_;
    bool hasSingle_ = false;
    Vector<LocalizedName> entries_;
};

}  // namespace os
