/*
 * Turns the parts of an address into a title and an address line. The names of object types come
 * from a lookup held in one atomic function pointer, which may be changed at any time.
 * objectDisplayTexts asks that lookup for the type name, lets composeObjectTexts build both lines,
 * and then fills an address line that came out empty. The street order is read from the settings
 * on each call.
 */
#include "search/history/ObjectDisplayTexts.h"

#include <atomic>

#include "settings/Settings.h"

namespace search {
namespace {

os::String namesNothing(std::int32_t, std::uint16_t) { return os::String(); }

std::atomic<HistoryTypeNames> gTypeNames{namesNothing};

}  // namespace

void setHistoryTypeNames(HistoryTypeNames lookup) { gTypeNames.store(lookup ? lookup : namesNothing); }

HistoryTypeNames installedHistoryTypeNames() {
    const HistoryTypeNames lookup = gTypeNames.load();
    return lookup == namesNothing ? nullptr : lookup;
}

void composeObjectTexts(const os::String& name, const os::String& street, const os::String& houseNumber,
                        const os::String& place, const os::String& address,
                        const os::String& nameInMapLanguage, const os::String& typeName,
                        map::ComposedText& title, map::ComposedText& addressLine) {
    addressLine = map::ComposedText();
    const bool streetFirst = settings::Settings::instance().OptionPA_StreetAddressFormat.get() == 1;
    addressLine.appendWithSeparator(streetFirst ? street : houseNumber, map::ComposedText::kCommaSeparator);
    addressLine.appendWithSeparator(streetFirst ? houseNumber : street, map::ComposedText::kCommaSeparator);
    addressLine.appendWithSeparator(place, map::ComposedText::kCommaSeparator);
    addressLine.appendWithSeparator(address, map::ComposedText::kCommaSeparator);

    title = map::ComposedText();
    if (name.isEmpty() || os::String::compareLocale(name, houseNumber) == 0) {
        // A house is named by its number, which the address line shows.
        title.append(os::String::format(u"(%ls)", typeName), os::String());
        return;
    }
    title.append(name, os::String());
    // Needs the finished address line: with "Oldtown" as both name and place, the line is
    // "Oldtown" too and is emptied.
    if (os::String::compareLocale(name, addressLine.text()) == 0) {
        addressLine = map::ComposedText();
        return;
    }
    if (!nameInMapLanguage.isEmpty() && !nameInMapLanguage.equals(name))
        title.appendWithSeparator(os::String::format(u"(%ls)", nameInMapLanguage),
                                  map::ComposedText::kBlankSeparator);
}

void objectDisplayTexts(const os::String& a, const os::String& b, const os::String& c, const os::String& d,
                        const os::String& e, std::int32_t kind, std::int32_t type, map::ComposedText& name,
                        map::ComposedText& description) {
    const os::String typeName = gTypeNames.load()(kind, static_cast<std::uint16_t>(type));
    composeObjectTexts(a, b, c, d, e, os::String(), typeName, name, description);
    // With an empty name the title is already "(typeName)", so an empty description stays empty
    // and does not repeat it.
    if (!a.isEmpty() && description.text().isEmpty()) {
        description = map::ComposedText();
        description.append(os::String::format(u"(%ls)", typeName), os::String());
    }
}

}  // namespace search
