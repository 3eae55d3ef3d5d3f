/*
 * Turns a search history entry into an object card and runs the details dialog over that card and
 * its neighbours. The entry's type drives the result: small mapping functions derive the menu
 * group and kind from it, and the group in turn selects the map search level. Types 1 and 4 take
 * an extra step after the common fields are filled. Map lookup, neighbour search and dialog are
 * reached through the services object passed in.
 */
#include "app/objectcards/HistoryEntryDetails.h"

namespace app {

namespace {
constexpr std::int32_t kNearbyCards = 10;
}  // namespace

std::int32_t mainMenuGroupOf(std::int32_t type) {
    switch (type) {
    case 2:
        return 1;
    case 3:
    case 7:
        return 2;
    default:
        return 0;
    }
}

std::int32_t cardKindOf(std::int32_t type) {
    switch (type) {
    case 4:
        return 4;
    case 6:
        return 1;
    case 7:
        return 2;
    case 8:
        return 3;
    case 9:
        return 5;
    default:
        return 0;
    }
}

std::int32_t searchLevelOf(std::int32_t menuGroup) {
    switch (menuGroup) {
    case 0:
        return 1;
    case 1:
        return 2;
    case 2:
    case 3:
        return 3;
    default:
        return 0;
    }
}

std::uint16_t poiTypeWord(std::uint16_t word, std::uint16_t subType) {
    // For word 0 and sub-type 0x2A17, the low byte gives 0x17 and 0x2A00 shifted left by 2 gives
    // 0xA800, so the result is 0xA817.
    return static_cast<std::uint16_t>((word & 0x0300u) | (subType & 0x00FFu) | ((subType & 0x3F00u) << 2));
}

ObjectCard cardOfHistoryEntry(const SearchHistoryEntry& entry, ObjectCardServices& services) {
    ObjectCard card;
    card.position = entry.position;
    card.menuGroup = mainMenuGroupOf(entry.type);
    card.kind = cardKindOf(entry.type);
    if (entry.type == 10) card.flags |= ObjectCard::kFlagHistoryType10;
    card.subType = entry.subType;
    card.name = entry.name;
    card.address = entry.address;
    card.icon = entry.icon;

    if (entry.type == 1) {
        // The lookup works on a copy, so that a miss leaves the card as built.
        ObjectCard completed = card;
        // Type 1 maps to menu group 0, so this lookup runs at search level 1.
        if (services.completeFromMaps(completed, searchLevelOf(card.menuGroup))) card = std::move(completed);
    } else if (entry.type == 4) {
        auto poi = std::make_shared<PoiCardPart>();
        poi->typeWord = poiTypeWord(poi->typeWord, entry.subType);
        poi->name = card.name;
        poi->address = card.address;
        poi->position = card.position;
        card.poi = std::move(poi);
    }
    return card;
}

void showEntryDetails(const SearchHistoryModel& model, std::int32_t index, ObjectCardServices& services) {
    // The entry is held by reference and read again after the nearby search, so the model must
    // keep it in place until then.
    const SearchHistoryEntry& entry = model.entryAt(index);
    const ObjectCard card = cardOfHistoryEntry(entry, services);
    const std::vector<ObjectCard> cards = services.nearbyCards(card, kNearbyCards);
    services.runPoiDetails(cards, entry.position);
}

}  // namespace app
