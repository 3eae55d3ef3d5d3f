// Whether this unit is built with AddressSanitizer.  gcc defines a macro for
// it; clang answers only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define ORVALIS_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORVALIS_ADDRESS_SANITIZER 1
#endif
#endif
