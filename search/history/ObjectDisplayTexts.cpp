#include "search/history/ObjectDisplayTexts.h"

#include <atomic>

#include "settings/Settings.h"

namespace search {
namespace {

os::String namesNothing(std::int32_t, std::uint16_t) { return os::String(); }

std::atomic<HistoryTypeNames> gTypeNames{namesNothing};

os::String typeNameInParentheses(std::int32_t kind, std::int32_t type) {
    const os::String typeName = gTypeNames.load()(kind, static_cast<std::uint16_t>(type));
    return os::String::format(u"(%ls)", typeName);
}

}  // namespace

void setHistoryTypeNames(HistoryTypeNames lookup) { gTypeNames.store(lookup ? lookup : namesNothing); }

HistoryTypeNames installedHistoryTypeNames() {
    const HistoryTypeNames lookup = gTypeNames.load();
    return lookup == namesNothing ? nullptr : lookup;
}

void objectDisplayTexts(const os::String& a, const os::String& b, const os::String& c, const os::String& d,
                        const os::String& e, std::int32_t kind, std::int32_t type, map::ComposedText& name,
                        map::ComposedText& description) {
    description = map::ComposedText();
    const bool streetFirst = settings::Settings::instance().OptionPA_StreetAddressFormat.get() == 1;
    description.appendWithSeparator(streetFirst ? b : c, map::ComposedText::kCommaSeparator);
    description.appendWithSeparator(streetFirst ? c : b, map::ComposedText::kCommaSeparator);
    description.appendWithSeparator(d, map::ComposedText::kCommaSeparator);
    description.appendWithSeparator(e, map::ComposedText::kCommaSeparator);

    name = map::ComposedText();
    if (a.isEmpty() || a.equals(c)) {
        name.append(typeNameInParentheses(kind, type), os::String());
    } else {
        name.append(a, os::String());
    }
    if (a.equals(description.text())) description = map::ComposedText();
    if (!a.isEmpty() && description.text().isEmpty()) {
        description = map::ComposedText();
        description.append(typeNameInParentheses(kind, type), os::String());
    }
}

}  // namespace search
