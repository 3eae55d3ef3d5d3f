/*
 * Builds the texts that name a card or a spot on the map, and keeps nothing between calls. For a
 * card, the title comes first and the type is added only when that title is a real name. For a
 * bare position, the objects around it are queried and one is picked: the nearest that yields a
 * text, or the best ranked with distance breaking ties. Picked records are turned into cards where
 * an address is needed, so both paths share the same address formatting. Searches by position
 * leave a fallback or an empty string when nothing fits.
 */
#include "screens/mapscreen/cards/ObjectDescription.h"

#include <limits>
#include <memory>

#include "base/geometry/FixedTrig.h"
#include "base/geometry/MapUnits.h"
#include "base/system/Geo.h"
#include "base/text/Translate.h"
#include "base/text/Units.h"
#include "map/formats/indexes/ObjectTypeSet.h"
#include "map/formats/objects/ComposedText.h"
#include "screens/mapscreen/NamePair.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "screens/mapscreen/cards/ObjectCard.h"
#include "settings/Settings.h"

namespace screens {

namespace {

// The texts describe and nameAt read of a record.
constexpr std::uint32_t kDescribeFields = 319;
// Read for each candidate while ranking; the winner alone is read again, with kNameFields.
constexpr std::uint32_t kRankFields = 308;
constexpr std::uint32_t kNameFields = 52;

// Objects 100 m away or more rank behind every nearer object with an
// address.
constexpr std::uint32_t kFarRankBase = 22;
constexpr float kFarMetres = 100.0f;
constexpr float kNearMetres = 100.0f;
constexpr float kWiderMetres = 500.0f;
constexpr float kCityMetres = 50000.0f;

// Being below 32 and outside 1 to 6, this code ends a run as endsInsideNameRun sees it.
constexpr char16_t kCloseNameRun = 0x1C;

// The map code a card's texts use: its own when known, else the one at its
// position.
std::uint32_t mapCodeFor(const ObjectCard& card) {
    // The lookup by position is needed only for cards whose flag says the code was not filled in.
    if ((card.flags & ObjectCard::kMapCodeKnown) != 0) return card.mapCode;
    return CardMapQueries::current().mapCodeAt(card.position);
}

os::String typeNameOf(const ObjectCard& card) {
    return ObjectTypeTexts::current().typeName(card.kind, card.typeCode, card.marine(), mapCodeFor(card));
}

os::String houseOf(const map::ObjectInfo& object) {
    // With the flag set the record carries its house number in the name field, so the number must
    // be taken from there.
    return ((object.flags & map::ObjectInfo::kFlagHouseInName) != 0) ? object.name : object.houseNumber;
}

// Squared map-unit distance with the x difference scaled by the squared
// cosine of the latitude, so that a degree east counts what it measures.
std::uint64_t scaledSquaredDistance(const os::Point& from, const os::Point& to) {
    using Wide = unsigned __int128;
    // Widened to 64 bits before subtracting, since the difference of two 32-bit coordinates can
    // exceed 32 bits.
    const auto dx = static_cast<std::int64_t>(to.x) - from.x;
    const auto dy = static_cast<std::int64_t>(to.y) - from.y;
    const Wide ax = static_cast<Wide>(dx < 0 ? -dx : dx);
    const Wide ay = static_cast<Wide>(dy < 0 ? -dy : dy);
    // A fixed-point factor where 1 is 2^30, taken at the latitude of the first point. At 60
    // degrees it is a quarter, so a dx of 1000 adds 250000 instead of 1000000. The product needs
    // more than 64 bits, hence the wide type.
    const auto cos2 = static_cast<Wide>(os::fixedCosSquared(from.y));
    const Wide total = (ax * ax * cos2 >> 30) + ay * ay;
    const std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    // Clamped instead of cut to the low 64 bits, which could make a far point look near.
    return total > most ? most : static_cast<std::uint64_t>(total);
}

}  // namespace

// Codes 30 and 31 separate words and become spaces, other codes below 32 vanish: A, 31, B, 2 gives
// "A B". The output is emptied before the input is read, so the two must be different strings.
void stripControlChars(os::String& out, const os::String& text) {
    out = os::String();
    const std::uint32_t n = text.length();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c == 30 || c == 31)
            out.appendChar(u' ');
        else if (c >= 32)
            out.appendChar(c);
    }
}

// Codes 1 to 6 open a run, any other code below 32 closes it, and printable characters leave the
// state alone. Thus 2, A, 1 written as code, letter, digit ends open, and a following 0x1C closes
// it.
bool endsInsideNameRun(const os::String& text) {
    bool open = false;
    const std::uint32_t n = text.length();
    for (std::uint32_t i = 0; i < n; ++i) {
        const char16_t c = *text.charAt(i);
        if (c >= 1 && c <= 6)
            open = true;
        else if (c < 32)
            open = false;
    }
    return open;
}

void ObjectDescription::address(const ObjectCard& card, map::ComposedText& out) {
    // Cards from this source are formatted from place and address alone; street and house number
    // are not used.
    if (card.source == kCardSearchItem8)
        formatNamePair(card.place, card.address, out);
    else
        formatAddress(card.place, card.address, card.street, card.houseNumber, out);
}

void ObjectDescription::addressOrDescription(const ObjectCard& card, map::ComposedText& out) {
    address(card, out);
    if (out.text().isEmpty()) out = card.addressLine;
}

// hasName becomes true only for a route point or a name of the object's own. Type names, address
// lines and coordinates leave it false, which tells build not to add a type.
void ObjectDescription::title(const ObjectCard& card, map::ComposedText& out, bool& hasName) {
    out = map::ComposedText();
    hasName = false;
    if (card.routePoint != nullptr || card.typeCode != ObjectCard::kNoType) {
        if (card.routePoint != nullptr) {
            out.appendWithSeparator(card.routePoint->displayName(), map::ComposedText::kCommaSeparator);
            hasName = true;
        } else if (!card.name.isEmpty() && (card.marine() || (!card.name.equals(card.houseNumber) &&
                                                              !card.name.equals(card.street)))) {
            // A name that merely repeats the house number or street is passed over for the address
            // line, except on marine objects, where it always counts.
            out.appendWithSeparator(card.name, map::ComposedText::kCommaSeparator);
            hasName = true;
        } else if (card.addressLine.text().isEmpty()) {
            out.appendWithSeparator(typeNameOf(card), map::ComposedText::kCommaSeparator);
        } else {
            out = card.addressLine;
        }
        return;
    }
    // A bare point is named by its coordinates, unless its map hides them.
    if ((mapCodeFor(card) & 1) != 0) return;
    os::String coordinates;
    os::Units::formatPoint(coordinates, card.position,
                           static_cast<std::int32_t>(
                               settings::Settings::instance().OptionPositionFormat.get()));
    out.appendWithSeparator(coordinates, map::ComposedText::kCommaSeparator);
}

void ObjectDescription::build(const ObjectCard& card, map::ComposedText& out, bool withType) {
    bool hasName = false;
    title(card, out, hasName);
    // Without a name the title may already be the type itself, so adding the type would repeat it.
    if (!withType || !hasName) return;
    const os::String typeText = card.routePoint != nullptr ? os::tr(u"Waypoint") : typeNameOf(card);
    if (typeText.isEmpty()) return;
    // A name that ends inside a markup run would carry its markup on into
    // the type.
    if (endsInsideNameRun(out.text())) out.append(os::String::fromChar(kCloseNameRun), os::String());
    out.appendWithSeparator(typeText, map::ComposedText::kCommaSeparator);
}

os::String& ObjectDescription::describe(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y,
                                        float radius, std::int32_t level, std::int32_t typeCode,
                                        std::int32_t mode, const os::String& fallback,
                                        std::int32_t* typeOut) {
    // Set before the early returns, so the caller sees -1 whenever the fallback is used.
    if (typeOut != nullptr) *typeOut = -1;
    if (level == 0 || map == nullptr || !map->hasMap()) {
        out = fallback;
        return out;
    }
    map::ObjectTypeSet types;
    if (typeCode == -1) {
        types.setAll();
    } else {
        // The code is added under each kind from 0 to 3, because the caller gives no kind.
        for (std::int32_t kind = 0; kind <= 3; ++kind)
            types.add(kind, static_cast<std::uint16_t>(typeCode), 0);
    }
    std::unique_ptr<ObjectList> found =
        queryObjectsNear(*map, os::Point{x, y}, radius, static_cast<std::uint32_t>(level), 2, &types);
    if (found == nullptr) {
        out = fallback;
        return out;
    }
    const os::Point at{x, y};
    found->setReference(at);
    os::String best;
    std::uint64_t bestDistance = std::numeric_limits<std::uint64_t>::max();
    std::int32_t bestType = -1;
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo object;
        if (!found->read(i, object, kDescribeFields)) continue;
        ObjectCard card;
        ObjectCard::fillFromObject(card, object, kCardMapObject);
        os::String text;
        if (mode == kModeAddress) {
            map::ComposedText line;
            addressOrDescription(card, line);
            text = line.text();
        }
        // Reached in the other modes, and in address mode when neither the address nor the address
        // line gave a text.
        if (text.isEmpty()) {
            if (!card.name.isEmpty() && !card.name.equals(card.houseNumber) &&
                !card.name.equals(card.street)) {
                text = card.name;
            } else if (!card.street.isEmpty()) {
                map::ComposedText line;
                address(card, line);
                text = line.text();
            } else if (!card.name.isEmpty()) {
                // Only a name equal to the house number, on an object with no street, gets here;
                // it is still better than no text.
                text = card.name;
            }
            const os::String typeName =
                ObjectTypeTexts::current().typeName(card.kind, card.typeCode, card.marine(), card.mapCode);
            if (!typeName.isEmpty()) {
                if (text.isEmpty()) {
                    // Brackets mark a text that is only a type. When there is a text already, the
                    // type is added in kModeNameAndType and dropped otherwise.
                    text = os::String::format(u"(%ls)", typeName);
                } else if (mode == kModeNameAndType) {
                    map::ComposedText line;
                    line.appendWithSeparator(text, map::ComposedText::kCommaSeparator);
                    line.appendWithSeparator(typeName, map::ComposedText::kCommaSeparator);
                    text = line.text();
                }
            }
        }
        // Objects without a text must not compete on distance, or a nameless one close by would
        // hide a named one behind it.
        if (text.isEmpty()) continue;
        const std::uint64_t d = scaledSquaredDistance(at, object.position);
        // Strictly less, so of two equally distant objects the first in the list stays.
        if (d < bestDistance) {
            best = text;
            bestDistance = d;
            bestType = object.typeCode;
        }
    }
    if (best.isEmpty()) {
        out = fallback;
        return out;
    }
    out = best;
    if (typeOut != nullptr) *typeOut = bestType;
    return out;
}

// Works in two passes: the first ranks the candidates and remembers an index, the second reads the
// winner's texts. A lower rank beats any distance, and distance decides only between equal ranks.
void ObjectDescription::nameAt(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y,
                               float radius) {
    out = os::String();
    if (map == nullptr || !map->hasMap()) return;
    std::unique_ptr<ObjectList> found = queryObjectsNear(*map, os::Point{x, y}, radius, 0, 1, nullptr);
    if (found == nullptr) return;
    const os::Point at{x, y};
    // Signed and 64 bits wide, so -1 can mean no winner without clashing with a list index.
    std::int64_t bestIndex = -1;
    std::uint32_t bestRank = kRankNone;
    // Starting at the radius means an object of rank kRankNone can win only from within it, which
    // the switch below turns into an empty result.
    float bestDistance = radius;
    const std::uint32_t count = found->count();
    for (std::uint32_t i = 0; i < count; ++i) {
        map::ObjectInfo object;
        if (!found->read(i, object, kRankFields)) continue;
        const float d = os::geo::distance(at, object.position);
        const std::uint32_t r = rank(object, d);
        if (r < bestRank || (r == bestRank && d < bestDistance)) {
            bestIndex = i;
            bestRank = r;
            bestDistance = d;
        }
    }
    if (bestIndex < 0) return;
    map::ObjectInfo object;
    if (!found->read(static_cast<std::uint32_t>(bestIndex), object, kNameFields)) return;
    switch (bestRank) {
    case kRankNamed: {
        out = object.name;
        const os::String typeName =
            ObjectTypeTexts::current().typeName(object.kind, object.typeCode,
                                                ((object.flags & map::ObjectInfo::kFlagMarine) != 0),
                                                object.mapNumber);
        if (!typeName.isEmpty()) {
            out.append(os::String(u" ("));
            out.append(typeName);
            out.append(os::String(u")"));
        }
        return;
    }
    case kRankRegion:
        out = object.address;
        return;
    case kRankName:
        stripControlChars(out, object.name);
        return;
    case kRankNone:
        return;
    // Address ranks, 1 to 44 as rank computes them, all land here, so the named rank constants
    // must stay outside that range.
    default: {
        ObjectCard card;
        ObjectCard::fillFromObject(card, object, kCardMapObject);
        map::ComposedText line;
        address(card, line);
        out = line.text();
        return;
    }
    }
}

void ObjectDescription::nameNear(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y) {
    nameAt(out, map, x, y, kNearMetres);
    // Widening only after an empty result lets an object within 100 m win even if a better ranked
    // one lies farther out.
    if (out.isEmpty()) nameAt(out, map, x, y, kWiderMetres);
}

void ObjectDescription::nearestCityName(CardMapQueries* map, const os::Point& point, os::String& out) {
    out = os::String();
    if (map == nullptr || !map->hasMap()) return;
    map::ObjectTypeSet types;
    for (std::uint16_t code : {0x0100, 0x0200, 0x0300, 0x0400, 0x0500}) types.add(0, code, 0);
    std::vector<map::ObjectInfo> nearest;
    map->nearestObjects(point, types, 1, nearest);
    if (nearest.empty()) return;
    const auto limit = static_cast<double>(os::geo::metresToUnits(kCityMetres));
    const auto d = static_cast<double>(scaledSquaredDistance(point, nearest.front().position));
    // Both sides are squared map units, which avoids a square root. A city at the limit or beyond
    // leaves the result empty.
    if (d < limit * limit) out = nearest.front().name;
}

// Smaller is better. With address and street, near objects get 1 for a house, 3 to 21 for a line
// of kind 1, and 22 for the rest; far ones get 22 more. A far house is thus 23, just behind the
// last near object.
std::uint32_t ObjectDescription::rank(const map::ObjectInfo& object, float distanceMetres) {
    const std::uint16_t code = object.typeCode;
    const bool namedPlace = (code >= 0x5900 && code <= 0x5905) || (code >= 0xF005 && code <= 0xF008);
    // Tested ahead of the address, so these types go by their name even when they have a full
    // address.
    if (object.kind == 0 && namedPlace && !object.name.isEmpty()) return kRankNamed;
    if (object.address.isEmpty() || object.street.isEmpty()) {
        if (!object.address.isEmpty()) return kRankRegion;
        if (!object.name.isEmpty()) return kRankName;
        return kRankNone;
    }
    const std::uint32_t base = distanceMetres >= kFarMetres ? kFarRankBase : 0;
    if ((object.kind == 0 || object.kind == 2 || object.kind == 3) && !houseOf(object).isEmpty())
        return base + 1;
    // A line of type 4 is fifth in the class order, so it ranks 2 + 5 = 7 when near and 29 when
    // far.
    if (object.kind == 1) return base + 2 + roadClassRank(code);
    return base + 22;
}

std::uint32_t ObjectDescription::roadClassRank(std::uint16_t lineType) {
    // The road classes from the motorways down, as the traffic data ranks
    // them.
    static constexpr std::uint16_t kOrder[] = {1, 2, 3, 12, 4, 67, 5, 9, 8, 11, 6, 0, 73, 7, 66, 10, 22, 72};
    for (std::uint32_t i = 0; i < sizeof kOrder / sizeof kOrder[0]; ++i)
        if (kOrder[i] == lineType) return i + 1;
    // One past the 18 listed classes. The worst near line then ranks 21, still below the 22 of
    // other objects; a longer list would need the bases in rank moved too.
    return 19;
}

}  // namespace screens
