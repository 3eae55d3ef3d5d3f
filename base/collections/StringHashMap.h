// os::String keys for os::HashMap.  Included by code that keys a map by
// text, so that the plain maps need not pull in the string header.
#pragma once

#include <cstdint>

#include "base/collections/HashMap.h"
#include "base/text/String.h"

namespace os {

template <>
struct HashKey<String> {
    // h = h * 31 + unit over the whole length; the empty string hashes to 0.
    static std::uint32_t hash(const String& k) { return k.hash(); }
    // Exact, unit by unit, zero units included.
    static bool equal(const String& a, const String& b) {
        std::uint32_t n = a.length();
        return n == b.length() && (n == 0 || compareChars(a.c_str(), b.c_str(), n) == 0);
    }
};

}  // namespace os
