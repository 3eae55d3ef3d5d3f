// Text matching fed with arbitrary data: a stored pattern read back from its
// text form, and names (as map files give them) searched with both tuned
// configurations, next characters collected and matched by words.  A bad
// pattern must be refused, and no name may crash or hang a search.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "base/collections/Vector.h"
#include "base/text/LocalizedNames.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "base/text/TextMatch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    // First byte: where the pattern text ends and the name begins.
    if (size < 1) return 0;
    const std::size_t split = size > 1 ? 1 + data[0] * (size - 1) / 256 : 1;
    os::String patternText;
    for (std::size_t i = 1; i < split; ++i) patternText.appendChar(static_cast<char16_t>(data[i]));
    const std::size_t units = (size - split) / 2;
    char16_t* name = new char16_t[units + 1];
    std::memcpy(name, data + split, units * 2);
    name[units] = 0;
    const os::String text(name, static_cast<std::uint32_t>(units));
    delete[] name;

    os::SearchPattern stored(true);
    if (!os::PatternMatcher::parsePattern(patternText, stored)) stored.assign(patternText);

    os::SearchPattern general = stored;
    general.addErrorStep(2, 1);
    general.addErrorStep(5, 2);
    os::SearchPattern strict = stored;
    strict.substituteCost = -1;
    strict.transposeCost = 1;
    strict.strictLastCell = true;
    strict.endAtWord = true;
    strict.addErrorStep(2, 0);
    strict.addErrorStep(4, 1);
    strict.addErrorStep(8, 2);

    os::Vector<std::uint16_t> next;
    general.findIn(text, &next);
    strict.findIn(text, &next);
    os::SearchPattern::findIn(general, text, 0, false, -1, true, nullptr);

    os::LocalizedNames names;
    names.add(1033, text);
    names.add(1031, patternText);
    const os::LocalizedNames* lists[] = {&names, &names};
    os::PatternMatcher matcher(&general, true);
    os::TextMatch result;
    os::String display;
    matcher.match(1031, 0xFFFF, lists, 2, &next, &result, &display);
    matcher.matchRanges(0xFFFF, 0xFFFF, names, 1, &next, &result, nullptr);
    return 0;
}
