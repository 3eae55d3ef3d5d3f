/*
 * Checks the path from a history entry to its card and on to the details dialog, using a fake for
 * the map and dialog services. The fake records the search levels, the card limit, and the cards
 * and position given to the dialog, and the tests compare these with what the entry should
 * produce. The pure mapping functions are also tested directly with tables that include values
 * outside the handled cases. A small vector-backed model supplies entries for the end-to-end test.
 */
#include "app/objectcards/HistoryEntryDetails.h"

#include <gtest/gtest.h>

#include <vector>

#include "base/testing/Printers.h"

namespace app {
namespace {

// Its found switch decides whether a lookup succeeds. A hit changes the address and sets kind 7, a
// value cardKindOf does not return, so a test can tell a completed card from one that was merely
// built.
class FakeCardServices final : public ObjectCardServices {
public:
    bool found = false;
    std::vector<std::int32_t> lookupLevels;
    std::vector<ObjectCard> detailsCards;
    // Starts at a position no test entry uses, so a dialog call that was not made cannot pass for
    // a correct one.
    os::Point detailsPosition{-1, -1};
    std::int32_t nearbyMaximum = 0;
    std::int32_t detailsRuns = 0;

    bool completeFromMaps(ObjectCard& card, std::int32_t searchLevel) override {
        lookupLevels.push_back(searchLevel);
        // A miss that scribbles on the card must not reach the caller.
        card.name = u"scribbled";
        if (!found) return false;
        card.address = u"Map address";
        card.kind = 7;
        return true;
    }
    std::vector<ObjectCard> nearbyCards(const ObjectCard& card, std::int32_t maximum) override {
        nearbyMaximum = maximum;
        ObjectCard other;
        other.name = u"Neighbour";
        ObjectCard self = card;
        // The card asked about comes first and is marked selected, which lets the dialog test
        // check element 0.
        self.selected = true;
        return {self, other};
    }
    std::int32_t runPoiDetails(const std::vector<ObjectCard>& cards, os::Point position) override {
        ++detailsRuns;
        detailsCards = cards;
        detailsPosition = position;
        // A non-zero answer, which showEntryDetails drops.
        return 2;
    }
};

// The name, address and position are fixed, so the tests can compare a card against the same
// literals whatever the type.
SearchHistoryEntry entryOf(std::int32_t type, std::uint16_t subType = 0) {
    SearchHistoryEntry entry;
    entry.name = u"Cafe";
    entry.address = u"Main street 1";
    entry.type = type;
    entry.subType = subType;
    entry.position = {100, -200};
    return entry;
}

TEST(HistoryEntryDetails, TheTypeGivesMenuGroupKindAndFlag) {
    const struct {
        std::int32_t type, menuGroup, kind;
        std::uint32_t flags;
    } cases[] = {
        {0, 0, 0, 0},  {2, 1, 0, 0},  {3, 2, 0, 0}, {4, 0, 4, 0}, {5, 0, 0, 0},
        {6, 0, 1, 0},  {7, 2, 2, 0},  {8, 0, 3, 0}, {9, 0, 5, 0}, {10, 0, 0, ObjectCard::kFlagHistoryType10},
        {11, 0, 0, 0}, {-1, 0, 0, 0},
    };
    // The table covers the types that the mappings name, plus 0, 5, 11 and -1, which fall to the
    // defaults. Type 1 is left out because it would call the lookup, which the last expectation
    // rules out.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        FakeCardServices services;
        const ObjectCard card = cardOfHistoryEntry(entryOf(c.type, 0x1234), services);
        EXPECT_EQ(c.menuGroup, card.menuGroup);
        EXPECT_EQ(c.kind, card.kind);
        EXPECT_EQ(c.flags, card.flags);
        EXPECT_EQ(os::Point({100, -200}), card.position);
        EXPECT_EQ(0x1234, card.subType);
        EXPECT_EQ(os::String(u"Cafe"), card.name);
        EXPECT_EQ(os::String(u"Main street 1"), card.address);
        EXPECT_EQ(c.type == 4, card.poi != nullptr);
        EXPECT_TRUE(services.lookupLevels.empty());  // only type 1 asks the maps
    }
}

TEST(HistoryEntryDetails, TheIconIsSharedNotCopied) {
    FakeCardServices services;
    SearchHistoryEntry entry = entryOf(6);
    entry.icon = os::RefPtr<os::RefObject>::adopt(new os::RefObject);
    // Read after the entry has taken its reference, so the increase of one below is the reference
    // held by the card.
    const std::int32_t before = entry.icon->refCount();
    const ObjectCard card = cardOfHistoryEntry(entry, services);
    EXPECT_EQ(entry.icon.get(), card.icon.get());
    EXPECT_EQ(before + 1, entry.icon->refCount());
}

TEST(HistoryEntryDetails, ANamedMapObjectIsCompletedFromTheMapsWhenFound) {
    FakeCardServices services;
    services.found = true;
    const ObjectCard card = cardOfHistoryEntry(entryOf(1), services);
    // One element of value 1, which proves both the level and that the maps were asked once.
    EXPECT_EQ(std::vector<std::int32_t>{1}, services.lookupLevels);  // menu group 0 searches at level 1
    EXPECT_EQ(os::String(u"Map address"), card.address);
    EXPECT_EQ(7, card.kind);

    // The fake renames the card before it reports the miss, so finding the name Cafe here shows
    // that the scribbled copy was thrown away.
    FakeCardServices missing;
    const ObjectCard asBuilt = cardOfHistoryEntry(entryOf(1), missing);
    EXPECT_EQ(1u, missing.lookupLevels.size());
    EXPECT_EQ(os::String(u"Cafe"), asBuilt.name);
    EXPECT_EQ(os::String(u"Main street 1"), asBuilt.address);
    EXPECT_EQ(0, asBuilt.kind);
}

TEST(HistoryEntryDetails, SearchLevelsOfTheMenuGroups) {
    // Pairs of menu group and expected level. Groups 3, 4 and -1 do not come from mainMenuGroupOf,
    // so they are reached by direct calls here.
    const std::int32_t levels[][2] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}, {4, 0}, {-1, 0}};
    for (const auto& l : levels) EXPECT_EQ(l[1], searchLevelOf(l[0])) << l[0];
}

TEST(HistoryEntryDetails, APoiEntryGetsItsTypeWordAndACopyOfTheCard) {
    const struct {
        std::uint16_t word, subType, expected;
    } words[] = {
        {0x0000, 0x00AB, 0x00AB}, {0x0000, 0x0100, 0x0400},  // sub-type bit 8 goes to bit 10
        {0x0000, 0x3F00, 0xFC00},                            // bits 8-13 fill bits 10-15
        {0x0000, 0xC000, 0x0000},                            // bits 14 and 15 are dropped
        {0x0300, 0x3FFF, 0xFFFF},                            // bits 8 and 9 keep their value
        {0xFCFF, 0x0001, 0x0001},                            // everything else is replaced
    };
    for (const auto& w : words)
        EXPECT_EQ(w.expected, poiTypeWord(w.word, w.subType)) << std::hex << w.word << " " << w.subType;

    FakeCardServices services;
    const ObjectCard card = cardOfHistoryEntry(entryOf(4, 0x2A17), services);
    ASSERT_NE(nullptr, card.poi);
    // The part's type word starts at 0, so bits 8 and 9 stay clear: 0x17 from the low byte and
    // 0x2A00 << 2 = 0xA800 make 0xA817.
    EXPECT_EQ(0xA817, card.poi->typeWord);
    EXPECT_EQ(os::String(u"Cafe"), card.poi->name);
    EXPECT_EQ(os::String(u"Main street 1"), card.poi->address);
    EXPECT_EQ(os::Point({100, -200}), card.poi->position);
}

class Model final : public SearchHistoryModel {
public:
    std::vector<SearchHistoryEntry> entries;
    // A bad index throws from at() instead of reading past the vector; a negative one converts to
    // a huge unsigned value and throws too.
    const SearchHistoryEntry& entryAt(std::int32_t index) const override { return entries.at(index); }
};

TEST(HistoryEntryDetails, TheDialogShowsUpToTenCardsAtTheEntrysPosition) {
    Model model;
    // The entries differ in type, name and position, so the name, position and type 10 flag
    // checked below can come from index 1 and not from index 0.
    model.entries = {entryOf(7), entryOf(10)};
    model.entries[1].position = {5, 6};
    model.entries[1].name = u"Second";
    FakeCardServices services;
    showEntryDetails(model, 1, services);
    EXPECT_EQ(10, services.nearbyMaximum);
    EXPECT_EQ(1, services.detailsRuns);
    EXPECT_EQ(os::Point({5, 6}), services.detailsPosition);
    ASSERT_EQ(2u, services.detailsCards.size());
    EXPECT_EQ(os::String(u"Second"), services.detailsCards[0].name);
    EXPECT_TRUE(services.detailsCards[0].selected);
    EXPECT_EQ(ObjectCard::kFlagHistoryType10, services.detailsCards[0].flags);
}

}  // namespace
}  // namespace app
