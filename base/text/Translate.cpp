/*
 * Shortcuts that hand a text and its context to the shared Translator; the plural form first
 * reduces a 64-bit count to a non-negative 32-bit one.
 */
#include "base/text/Translate.h"

#include "base/text/String.h"
#include "base/text/Translator.h"

namespace os {

String tr(const TrText& record) { return tr(record.text, record.context); }

String tr(const char16_t* text, const char16_t* context) {
    return Translator::instance().translate(text, context);
}

String trPlural(const char16_t* text, const char16_t* pluralText, std::int64_t count,
                const char16_t* context) {
    // Counts beyond the rule's 32-bit range all take the form of the largest.
    const std::uint64_t magnitude =
        count < 0 ? 0 - static_cast<std::uint64_t>(count) : static_cast<std::uint64_t>(count);
    // The sign is gone by now, so -1 takes the form of 1, and 3000000000 becomes 2147483647.
    const std::int32_t n = magnitude > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<std::int32_t>(magnitude);
    return Translator::instance().translatePlural(text, pluralText, n, context);
}

}  // namespace os
