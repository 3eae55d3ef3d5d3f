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

    // False when memory runs out (nothing is added).
    bool add(std::uint16_t language, const String& name);
    void clear();

    std::uint32_t size() const { return entries_.size(); }
    bool isEmpty() const { return entries_.isEmpty(); }
    const LocalizedName& operator[](std::uint32_t i) const { return entries_[i]; }
    const LocalizedName* begin() const { return entries_.begin(); }
    const LocalizedName* end() const { return entries_.end(); }

    // The name in language (kCurrentLanguage: the interface language), else
    // the US English name, else the first non-empty name, else the empty
    // string.  Empty names count as missing.
    String get(std::uint16_t language) const;

private:
    Vector<LocalizedName> entries_;
};

}  // namespace os
