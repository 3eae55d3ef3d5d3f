// Short texts for a place: the title and type of an object card, its
// address line, the best object near a point, the best-ranked named object
// or address near a point, and the nearest city's name.  The map queries go
// through CardMapQueries, so the current map (or what a test installs)
// answers them.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace map {
struct ObjectInfo;
class ComposedText;
}  // namespace map

namespace screens {

class CardMapQueries;
class ObjectCard;

class ObjectDescription {
public:
    // Ranks of nameAt (smaller is better).
    static constexpr std::uint32_t kRankNamed = 0;
    static constexpr std::uint32_t kRankRegion = 0xFFFD;
    static constexpr std::uint32_t kRankName = 0xFFFE;
    static constexpr std::uint32_t kRankNone = 0xFFFF;

    // Modes of describe: 0 the address first, 1 the name or the type, 2 the
    // name followed by its type.
    static constexpr std::int32_t kModeAddress = 0;
    static constexpr std::int32_t kModeName = 1;
    static constexpr std::int32_t kModeNameAndType = 2;

    // For a card of source 3 the city and region, else the full address.
    static void address(const ObjectCard& card, map::ComposedText& out);
    // The address, or the description when the address is empty.
    static void addressOrDescription(const ObjectCard& card, map::ComposedText& out);
    // The card's title; hasName becomes true when it is the card's own name.
    static void title(const ObjectCard& card, map::ComposedText& out, bool& hasName);
    // The title, and with withType its type after ", " when the title is a
    // name.
    static void build(const ObjectCard& card, map::ComposedText& out, bool withType);

    // The text of the best object within radius metres of (x, y) at the
    // level; typeCode -1 admits every type.  fallback when nothing has a
    // text, the level is 0 or there is no map.  typeOut (when given)
    // receives the type code of the object described, else -1.
    static os::String& describe(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y,
                                float radius, std::int32_t level, std::int32_t typeCode, std::int32_t mode,
                                const os::String& fallback, std::int32_t* typeOut);
    // The best-ranked named object or address within radius metres; empty
    // when none.
    static void nameAt(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y, float radius);
    // nameAt within 100 m, else within 500 m.
    static void nameNear(os::String& out, CardMapQueries* map, std::int32_t x, std::int32_t y);
    // The name of the nearest city within 50 km.
    static void nearestCityName(CardMapQueries* map, const os::Point& point, os::String& out);

    // The rank of an object distanceMetres away.
    static std::uint32_t rank(const map::ObjectInfo& object, float distanceMetres);
    // The rank of a line type among the road classes: 1 to 18, else 19.
    static std::uint32_t roadClassRank(std::uint16_t lineType);
};

// A copy of the text without the characters below 32, except 30 and 31,
// which become blanks.
void stripControlChars(os::String& out, const os::String& text);
// Whether the text ends inside a run of name markup: a character 1 to 6
// opens a run and any other character below 32 closes it.
bool endsInsideNameRun(const os::String& text);

}  // namespace screens
