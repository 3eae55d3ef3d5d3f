#include "base/text/Translate.h"

#include "base/text/String.h"

namespace os {

String tr(const TrText& record) { return tr(record.text, record.context); }

String tr(const char16_t* text, const char16_t* /*context*/) {
    if (!text || !*text) return String();
    return String(text);
}

}  // namespace os
