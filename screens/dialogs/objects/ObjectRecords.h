// When two object records, or a record and a card, stand for the same thing,
// and how a record is turned into the two lines a list row or an object's
// information shows.  The records are map::ObjectInfo, filled by the map
// readers and the online point-of-interest source; the cards are the object
// cards of the map screen.
//
// Application thread only (the texts read the settings and the type names).
#pragma once

#include <cstdint>

#include "base/geometry/Geometry.h"
#include "base/text/String.h"

namespace map {
class ComposedText;
struct ObjectInfo;
}  // namespace map

namespace screens {

class ObjectCard;

// Kinds 2 and 3 are both areas and count as one class.
bool sameKindClass(std::int32_t a, std::int32_t b);

// Two positions of maps of the given detail levels are near when they are
// equal, or, for different levels, when neither coordinate differs by more
// than 2^(|level difference| - 1).  Positions of one level are near only
// when equal.
bool nearByLevel(const os::Point& a, std::uint8_t levelA, const os::Point& b, std::uint8_t levelB);

// Same type code and kind; for point objects also at most 100 units apart on
// both axes and the same name in the first language both name (ignoring
// case).  Records that share no named language are not the same.
bool sameObject(const map::ObjectInfo& a, const map::ObjectInfo& b);

// Same type code, kind class, name, street and house number, the same name
// in the map language, and for point objects positions near by level.
bool sameItem(const map::ObjectInfo& a, const map::ObjectInfo& b);

// The card shows the record: type code, kind class, name, street and house
// number (not when the record keeps its house number in its name), and for
// point objects positions near by level.
bool matchesCard(const map::ObjectInfo& record, const ObjectCard& card);

// Same type code, kind class and name.
bool sameCard(const ObjectCard& a, const ObjectCard& b);

// The title and address line of a record.  The address line: the street
// line in the user's street address order, then the place, then the wider
// address.  The title: "(type name)" for a record without a name or whose
// name is its house number; the name alone when it is the whole address
// line (which is then emptied); else the name, followed by "(name in the map
// language)" when that differs.
void describe(const map::ObjectInfo& record, map::ComposedText& title, map::ComposedText& address);

// The same for texts kept without a record (history entries): itemType is
// the search item type (2 a line, 3 and 7 areas, 10 marine, else a point).
// A named entry without an address is addressed by its "(type name)"; a
// non-empty address line starts on a line of its own.
void describe(const os::String& name, const os::String& street, const os::String& houseNumber,
              const os::String& place, const os::String& address, std::int32_t itemType,
              std::uint16_t typeCode, std::uint32_t mapCode, map::ComposedText& title,
              map::ComposedText& addressLine);

// Street lines whose map labels carry marked parts are read back in a
// readable order: the record itself when nothing changes (always when the
// street or the house number is empty), else spare filled with the changed
// copy, whose name follows a changed house number.
const map::ObjectInfo& normaliseStreetLine(const map::ObjectInfo& record, map::ObjectInfo& spare);

}  // namespace screens
