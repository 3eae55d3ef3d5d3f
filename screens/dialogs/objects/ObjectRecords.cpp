/*
 * Decides whether records and cards stand for the same object, composes their title and address
 * texts, and puts the two parts of a street line in order. The comparisons differ in strictness:
 * sameObject relies on the name lists, sameItem and matchesCard on the single texts, and sameCard
 * on little more than the name. Both forms of describe look up a type name and leave the composing
 * to composeObjectTexts. The map language and the address format are read from the settings on
 * each call, so a changed setting takes effect at once.
 */
#include "screens/dialogs/objects/ObjectRecords.h"

#include <cstdlib>

#include "base/text/Locale.h"
#include "base/text/LocalizedNames.h"
#include "base/text/Units.h"
#include "map/formats/objects/ComposedText.h"
#include "map/formats/objects/NameCodes.h"
#include "map/formats/objects/ObjectInfo.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "search/history/ObjectDisplayTexts.h"
#include "settings/Settings.h"

namespace screens {
namespace {

// In units of the positions and per axis, so the area is a square: an offset of (100, 100) still
// counts as the same place.
constexpr std::int32_t kSameObjectReach = 100;
constexpr std::int32_t kMarineItemType = 10;
// The decode buffer of a street line's texts.
constexpr std::uint32_t kStreetLineBuffer = 64;

std::uint16_t mapLanguage() {
    return static_cast<std::uint16_t>(settings::Settings::instance().MapLanguage.get());
}

// The first language, in a's list, for which both lists hold a name decides.
bool namesAgree(const os::LocalizedNames& a, const os::LocalizedNames& b) {
    for (const os::LocalizedName& entry : a) {
        if (entry.name.isEmpty()) continue;
        const os::String& other = b.find(entry.language);
        if (other.isEmpty()) continue;
        return entry.name.compareRangeNoCase(other) == 0;
    }
    // No language in common means no agreement. That includes empty lists, so a record without
    // names doesn't even agree with itself.
    return false;
}

os::String typeNameOf(std::int32_t kind, std::uint16_t typeCode, bool marine, std::uint32_t mapCode) {
    return ObjectTypeTexts::current().typeName(kind, typeCode, marine, mapCode);
}

// What a street line's text turned out to hold once decoded.
struct DecodedPart {
    os::String decoded;
    bool marked = false;
    std::int32_t markedLength = -1;
};

DecodedPart decodeStreetPart(const map::ObjectInfo& record, const os::String& text) {
    char16_t buffer[kStreetLineBuffer];
    map::NameCodeRun run;
    const os::SettingsUnitPreferences units;
    const std::uint32_t length =
        map::applyNameCodes(map::kLineObjectClass, record.typeCode, false, true, text.c_str(), text.length(),
                            buffer, kStreetLineBuffer, run, units, nullptr);
    DecodedPart part;
    // The reported length may reach the buffer size, so at most 63 characters are taken from the
    // buffer of 64.
    part.decoded = os::String(buffer, length < kStreetLineBuffer ? length : kStreetLineBuffer - 1);
    part.marked = run.kind != 0;
    part.markedLength = run.length;
    return part;
}

}  // namespace

// Kinds 2 and 3 are interchangeable in either order; any other kind matches itself alone.
bool sameKindClass(std::int32_t a, std::int32_t b) {
    if (a == b) return true;
    return (a == 2 && b == 3) || (a == 3 && b == 2);
}

// The allowed distance doubles with each step between the levels. For levels 5 and 2 the shift is
// 2 and the reach 4, so offsets of (4, 3) are near and (5, 0) is not. At equal levels the points
// must be identical.
bool nearByLevel(const os::Point& a, std::uint8_t levelA, const os::Point& b, std::uint8_t levelB) {
    if (a == b) return true;
    if (levelA == levelB) return false;
    const std::int32_t shift =
        std::abs(static_cast<std::int32_t>(levelA) - static_cast<std::int32_t>(levelB)) - 1;
    // Levels 33 or more apart match at equal points alone; the limit also keeps the shift below
    // within the width of the type.
    if (shift >= 32) return false;
    const std::int64_t reach = std::int64_t{1} << shift;
    // Widened to 64 bits before subtracting, since the difference of two extreme 32-bit
    // coordinates would overflow.
    const std::int64_t dx = std::llabs(static_cast<std::int64_t>(a.x) - b.x);
    const std::int64_t dy = std::llabs(static_cast<std::int64_t>(a.y) - b.y);
    return (dx > dy ? dx : dy) <= reach;
}

bool sameObject(const map::ObjectInfo& a, const map::ObjectInfo& b) {
    if (a.typeCode != b.typeCode || a.kind != b.kind) return false;
    // Position counts for kind 0 alone; objects of other kinds agree by type and names wherever
    // they lie.
    if (a.kind == 0) {
        const std::int64_t dx = std::llabs(static_cast<std::int64_t>(a.position.x) - b.position.x);
        const std::int64_t dy = std::llabs(static_cast<std::int64_t>(a.position.y) - b.position.y);
        if (dx > kSameObjectReach || dy > kSameObjectReach) return false;
    }
    return namesAgree(a.names, b.names);
}

bool sameItem(const map::ObjectInfo& a, const map::ObjectInfo& b) {
    if (a.typeCode != b.typeCode || !sameKindClass(a.kind, b.kind)) return false;
    if (!a.name.equals(b.name) || !a.street.equals(b.street) || !a.houseNumber.equals(b.houseNumber))
        return false;
    // Besides the plain name, the names in the map language must be equal, so a change of that
    // setting can change the answer.
    const std::uint16_t language = mapLanguage();
    if (!a.names.get(language).equals(b.names.get(language))) return false;
    return a.kind != 0 || nearByLevel(a.position, a.level, b.position, b.level);
}

bool matchesCard(const map::ObjectInfo& record, const ObjectCard& card) {
    if (card.typeCode != record.typeCode || !sameKindClass(card.kind, record.kind)) return false;
    if (!card.name.equals(record.name) || !card.street.equals(record.street)) return false;
    // With the flag set the number is part of the name, which was compared above, so the separate
    // field is not consulted.
    if ((record.flags & map::ObjectInfo::kFlagHouseInName) == 0 &&
        !card.houseNumber.equals(record.houseNumber))
        return false;
    return record.kind != 0 || nearByLevel(record.position, record.level, card.position, card.level);
}

// Position, street and house number take no part, so equally named cards of one type match even
// when they are far apart.
bool sameCard(const ObjectCard& a, const ObjectCard& b) {
    return a.typeCode == b.typeCode && sameKindClass(a.kind, b.kind) && a.name.equals(b.name);
}

void describe(const map::ObjectInfo& record, map::ComposedText& title, map::ComposedText& address) {
    // A house keeps its number in its name when the flag says so.
    const os::String& houseNumber =
        (record.flags & map::ObjectInfo::kFlagHouseInName) != 0 ? record.name : record.houseNumber;
    const os::String typeName =
        typeNameOf(record.kind, record.typeCode, (record.flags & map::ObjectInfo::kFlagMarine) != 0,
                   record.mapNumber);
    search::composeObjectTexts(record.name, record.street, houseNumber, record.place, record.address,
                               record.names.get(mapLanguage()), typeName, title, address);
}

void describe(const os::String& name, const os::String& street, const os::String& houseNumber,
              const os::String& place, const os::String& address, std::int32_t itemType,
              std::uint16_t typeCode, std::uint32_t mapCode, map::ComposedText& title,
              map::ComposedText& addressLine) {
    // Both outputs are cleared first, so a caller may pass texts that were used before.
    title = map::ComposedText();
    addressLine = map::ComposedText();
    const os::String typeName =
        typeNameOf(ObjectCard::kindOfItemType(itemType), typeCode, itemType == kMarineItemType, mapCode);
    search::composeObjectTexts(name, street, houseNumber, place, address, os::String(), typeName, title,
                               addressLine);
    // A named object without an address shows its type in brackets instead. The line break is put
    // in front afterwards, so it applies to this text as well as to a composed address.
    if (!name.isEmpty() && addressLine.text().isEmpty())
        addressLine.append(os::String::format(u"(%ls)", typeName), os::String());
    if (!addressLine.text().isEmpty()) addressLine.prependNewline();
}

// Returns either record itself or spare, so both must outlive the use of the result. The spare is
// written only when something changed.
const map::ObjectInfo& normaliseStreetLine(const map::ObjectInfo& record, map::ObjectInfo& spare) {
    if (record.street.isEmpty() || record.houseNumber.isEmpty()) return record;
    const bool streetFirst = settings::Settings::instance().OptionPA_StreetAddressFormat.get() == 1;
    os::String first = streetFirst ? record.street : record.houseNumber;
    os::String second = streetFirst ? record.houseNumber : record.street;

    bool changed = false;
    // Both parts are decoded before either is altered; the decisions below rest on the marks of
    // the original texts.
    DecodedPart a = decodeStreetPart(record, first);
    DecodedPart b = decodeStreetPart(record, second);
    // A marked part left open is closed by the text's own first character.
    if (a.marked && a.markedLength == -1) {
        first = first + os::String(first.c_str(), 1);
        changed = true;
    }
    if (b.marked && b.markedLength == -1) {
        second = second + os::String(second.c_str(), 1);
        changed = true;
    }

    if (a.marked && b.marked) {
        second = b.decoded;
        // Separates the marked beginning from the rest: a decoded "AB123" with a marked length of
        // 2 becomes "AB 123". A length of 0 or -1, or one that covers the whole text, leaves it in
        // one piece.
        if (b.markedLength != 0 && b.markedLength != -1 &&
            static_cast<std::uint32_t>(b.markedLength) < second.length()) {
            const std::uint32_t cut = static_cast<std::uint32_t>(b.markedLength);
            second = os::String::format(u"%ls %ls", os::String(second.c_str(), cut),
                                        os::String(second.c_str() + cut, second.length() - cut));
        }
        changed = true;
    } else if (!a.marked && b.marked) {
        // A mark on the second part alone moves that part to the front.
        first.swap(second);
        changed = true;
    }
    if (!changed) return record;

    spare = record;
    // Maps display order back to the fields. After a swap the fields follow the order and not the
    // meaning: with the street first, the marked number now stands in street.
    spare.street = streetFirst ? first : second;
    spare.houseNumber = streetFirst ? second : first;
    if (!spare.houseNumber.equals(record.houseNumber)) {
        // Name and number are kept in step once the number has changed. The name list is updated
        // for the interface language, and an empty list stays empty.
        spare.name = spare.houseNumber;
        if (!spare.names.isEmpty()) spare.names.set(os::Locale::instance().langId(), spare.houseNumber);
    }
    return spare;
}

}  // namespace screens
