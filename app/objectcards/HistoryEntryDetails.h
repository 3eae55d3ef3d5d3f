// The details action of the search history list: the entry becomes an
// object card, completed from the maps where the entry names a map object,
// and the point-of-interest details dialog shows it among the objects
// around it.  The search history screens (search/) implement
// ObjectCardServices with the maps' object lookup and the details dialog.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/geometry/Geometry.h"
#include "base/memory/RefObject.h"
#include "base/text/String.h"

namespace app {

// One entry of the search history.
struct SearchHistoryEntry {
    os::String name;
    os::String address;
    std::int32_t type = 0;
    std::uint16_t subType = 0;
    os::Point position;
    os::RefPtr<os::RefObject> icon;
};

// The search history list's model.
class SearchHistoryModel {
public:
    virtual ~SearchHistoryModel() = default;
    virtual const SearchHistoryEntry& entryAt(std::int32_t index) const = 0;
};

// The point-of-interest part of a card.
struct PoiCardPart {
    std::uint16_t typeWord = 0;
    os::String name;
    os::String address;
    os::Point position;
};

// What the information screens show of one map object.
struct ObjectCard {
    static constexpr std::uint32_t kFlagHistoryType10 = 1u << 1;

    os::Point position;
    std::int32_t menuGroup = 0;
    std::int32_t kind = 0;
    std::uint32_t flags = 0;
    std::uint16_t subType = 0;
    os::String name;
    os::String address;
    os::RefPtr<os::RefObject> icon;
    std::shared_ptr<PoiCardPart> poi;  // null without one
    bool selected = false;             // the card the details dialog opens on
};

class ObjectCardServices {
public:
    virtual ~ObjectCardServices() = default;
    // Looks up the object of that name and sub-type at the card's position
    // with the search level and fills the card from it; false, with the card
    // untouched, when nothing is found.
    virtual bool completeFromMaps(ObjectCard& card, std::int32_t searchLevel) = 0;
    // Up to maximum cards of the objects around the card's position, the
    // card itself among them and marked as the selected one.
    virtual std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) = 0;
    // Runs the details dialog over the cards; 1 or 2 for the action chosen,
    // else 0.
    virtual std::int32_t runPoiDetails(const std::vector<ObjectCard>& cards, os::Point position) = 0;
};

// Type 2 is group 1; types 3 and 7 are group 2; every other type group 0.
std::int32_t mainMenuGroupOf(std::int32_t type);
// The card kind of a history type: 4 → 4, 6 → 1, 7 → 2, 8 → 3, 9 → 5, else 0.
std::int32_t cardKindOf(std::int32_t type);
// The map search level of a menu group: 0 → 1, 1 → 2, 2 and 3 → 3, else 0.
std::int32_t searchLevelOf(std::int32_t menuGroup);
// The point-of-interest type word for a sub-type: its bits 0-7 as the low
// byte and its bits 8-13 in bits 10-15; bits 8 and 9 of word stay.
std::uint16_t poiTypeWord(std::uint16_t word, std::uint16_t subType);

// The card of one history entry (completed from the maps for type 1, with a
// point-of-interest part for type 4).
ObjectCard cardOfHistoryEntry(const SearchHistoryEntry& entry, ObjectCardServices& services);

// The details action for the entry at index (a valid index): the dialog over
// at most 10 cards around the entry.  What the dialog answers is not used.
void showEntryDetails(const SearchHistoryModel& model, std::int32_t index, ObjectCardServices& services);

}  // namespace app
