// The keyboard settings as the settings file hands them over: any text, the
// first line a KbrdSheetSwitch value, the rest a KbrdLangs value.  A text
// written for a set of marked languages reads back exactly those marks,
// also after the stored text's own languages; a language read as listed
// has its digits in the text; the sheet read is always one of the sheets.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "screens/settings/KeyboardRows.h"

namespace {

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const os::String text = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    const int newline = text.findString(os::String(u"\n"));
    const os::String sheet = newline < 0 ? text : text.substr(0, static_cast<std::uint32_t>(newline));
    const os::String languages =
        newline < 0 ? os::String() : text.substr(static_cast<std::uint32_t>(newline) + 1);

    const std::vector<os::String> sheets{os::String(u"QWERTY v3"), os::String(u"ABC"), sheet};
    const std::int32_t index = screens::keyboardSheetIndex(sheets, sheet);
    fuzzCheck(index >= 0 && index < static_cast<std::int32_t>(sheets.size()));
    fuzzCheck(sheets[static_cast<std::size_t>(index)].equals(sheet));

    // The languages the row would offer: a few fixed ones (two whose digits
    // overlap) and the first units of the input as ids.
    std::vector<std::uint16_t> offered{0x0409, 0x1409, 0x0407, screens::kSymbolsSheet, 0x0019};
    for (std::uint32_t i = 0; i < languages.length() && i < 4; ++i) offered.push_back(*languages.charAt(i));

    std::vector<std::uint16_t> marked;
    for (std::size_t i = 0; i < offered.size(); ++i) {
        const bool listed = screens::keyboardLanguageListed(languages, offered[i]);
        if (listed) {
            // Some spelling of the id's digits is there.
            os::String lower = languages;
            lower.toLower();
            fuzzCheck(lower.findString(os::String::format(u"%x", static_cast<std::uint32_t>(offered[i]))) >=
                      0);
        }
        // Every other language the input marks, every other it leaves.
        if (listed != (i % 2 == 0)) marked.push_back(offered[i]);
    }
    const os::String written = screens::keyboardLanguagesText(marked);
    for (std::uint16_t id : offered) {
        bool wanted = false;
        for (std::uint16_t m : marked) wanted = wanted || m == id;
        fuzzCheck(screens::keyboardLanguageListed(written, id) == wanted);
    }
    return 0;
}
