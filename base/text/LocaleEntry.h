// One row of the locale table, also the form in which a row is copied out.
#pragma once

#include <cstdint>

#include "base/text/String.h"

namespace os {

struct LocaleEntry {
    std::uint16_t langId = 0;
    // Language, optional script and region joined by "_" ("en_US",
    // "az_Latn_AZ", "en_029"); names the translation catalogue.
    String code;
    // ISO 639 ("en", "div").
    String language;
    // Region ("RU"); a few rows carry a code of their own ("EN", "CV", "RS").
    String country;
    String nativeName;
    String englishName;
};

}  // namespace os
