/*
 * Exercises the key tables through their public functions and checks both the tables and the raw
 * bytes left in the setting. The tables and the setting are global, so the fixture empties and
 * later restores the setting, while each fixture test calls init to bring the tables back to a
 * known state before changing them. Stored blocks are built by a small encoder of the test's own,
 * and searches run through a helper that records which actions were offered. Copies taken during
 * static initialisation cover the state before init, which is gone once another test has run.
 */
#include "ui/dialogs/KeyBindings.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "settings/Settings.h"

namespace ui {
namespace {

// Converted to a standard string by pointer and length, so comparisons work with the literals in
// the tables below.
std::u16string u16(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// A reference to the one shared setting, so set changes what init and load read.
os::BinarySetting& keyBinds() { return settings::Settings::instance().KeyBinds; }

// Fields in the order they are stored, so that a braced row reads like the record itself.
struct StoredRecord {
    std::int32_t action, marked, code, pressed, extra;
};

// Encodes without using the code under test, so a mistake in save's byte order cannot cancel
// itself out. Lowest byte first: 300 becomes 2C 01 00 00.
os::ByteBuffer blockOf(std::initializer_list<StoredRecord> records) {
    std::vector<std::uint8_t> bytes;
    for (const StoredRecord& r : records) {
        for (std::int32_t v : {r.action, r.marked, r.code, r.pressed, r.extra}) {
            const auto u = static_cast<std::uint32_t>(v);
            for (int shift = 0; shift < 32; shift += 8)
                bytes.push_back(static_cast<std::uint8_t>(u >> shift));
        }
    }
    return os::ByteBuffer(static_cast<std::uint32_t>(bytes.size()), bytes.data());
}

// As a vector, so that the comparison covers length and content together.
std::vector<std::uint8_t> bytesOf(const os::ByteBuffer& block) {
    return std::vector<std::uint8_t>(block.data(), block.data() + block.size());
}

// Code in the high byte, kind in the low one: keyWord(9) is 0x0901. Some cases pass kind 0 to show
// that the low byte does not matter to the search.
constexpr std::uint16_t keyWord(std::uint8_t code, std::uint8_t kind = 1) {
    return static_cast<std::uint16_t>(code << 8 | kind);
}

// What other code running during static initialisation would see: the
// tables are constant data, so this copy holds their start state whichever
// translation unit is initialised first.
const ActionBindingTable kBindingsAtStart = actionBindings;
// Copied during static initialisation like the bindings above, before a test can call init;
// reading the global inside a test would depend on which tests ran earlier.
const ActionBindingTable kDefaultsAtStart = defaultBindings;
const std::uint32_t kKeysAtStart = keyList.size();

// Key indices of the keys the program defines.
enum : int { kEsc = 0, kDown = 1, kRight = 2, kUp = 3, kLeft = 4, kTab = 5 };

class KeyBindingsTest : public ::testing::Test {
protected:
    // An empty block makes init fall back to the defaults, whatever the setting held before;
    // TearDown puts the old content back.
    void SetUp() override {
        saved_ = keyBinds().get();
        keyBinds().set(os::ByteBuffer());
    }
    void TearDown() override { keyBinds().set(saved_); }

    // Runs the search and returns the actions offered, in order; accept
    // names the action that takes the key (-1: none does).
    std::vector<int> offered(std::uint16_t word, bool pressed, std::int32_t extra, int accept,
                             bool* handled) {
        std::vector<int> seen;
        *handled = KeyBindings::dispatch(word, pressed, extra, [&](int action) {
            seen.push_back(action);
            // Dispatch offers indices from 0 up, so an accept of -1 matches none and the search
            // runs through to the end.
            return action == accept;
        });
        return seen;
    }

private:
    os::ByteBuffer saved_;
};

// Calling init twice must still give six keys: a list that was appended to would have twelve.
TEST_F(KeyBindingsTest, InitDefinesTheSixKeysEachWithOneEntry) {
    KeyBindings::init();
    KeyBindings::init();  // rebuilt, not appended to

    struct Row {
        const char16_t* name;
        std::int32_t code;
        std::uint8_t pressed;
    };
    const Row rows[] = {{u"Esc", 3, 0}, {u"Down", 40, 1}, {u"Right", 39, 0},
                        {u"Up", 38, 1}, {u"Left", 37, 0}, {u"Tab", 9, 0}};
    // Asserted, because the loop indexes rows by the size of keyList.
    ASSERT_EQ(keyList.size(), std::size(rows));
    for (std::uint32_t i = 0; i < keyList.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(u16(keyList[i].name), rows[i].name);
        ASSERT_EQ(keyList[i].entries.size(), 1u);
        EXPECT_EQ(keyList[i].entries[0], (KeyEntry{rows[i].code, rows[i].pressed, 0}));
    }
}

// Checks the fallback from both sides: load itself refuses the empty block, and init has by then
// copied the defaults.
TEST_F(KeyBindingsTest, AnEmptyBlockGivesTheDefaults) {
    KeyBindings::init();
    EXPECT_FALSE(KeyBindings::load());

    for (int action = 0; action < kActionCount; ++action) {
        SCOPED_TRACE(action);
        // What an action without a default holds: no key and the mark byte 0xFF, unlike the 1 it
        // has before init.
        ActionBinding expected{-1, 0xFF};
        switch (action) {
        case 0:
            expected = {kUp, 0};
            break;
        case 1:
            expected = {kDown, 0};
            break;
        case 2:
            expected = {kLeft, 0};
            break;
        case 3:
            expected = {kRight, 0};
            break;
        case 4:
            expected = {kEsc, 0};
            break;
        case 31:
            expected = {kTab, 1};
            break;
        default:
            break;
        }
        EXPECT_EQ(defaultBindings[static_cast<std::size_t>(action)], expected);
    }
    EXPECT_EQ(actionBindings, defaultBindings);
}

TEST_F(KeyBindingsTest, StoredBlocks) {
    // One and a half records of 20 bytes, so the length alone makes load refuse it.
    const os::ByteBuffer thirtyBytes(30, std::vector<std::uint8_t>(30, 0).data());
    struct Case {
        const char* what;
        os::ByteBuffer block;
        bool loads;
        std::vector<std::pair<int, ActionBinding>> bindings;  // the rest unbound
    };
    // Each row gives the block, whether it loads and the bindings that differ from the base table.
    // A record with an unknown key still shows its mark next to -1, and the mark 7 stored for
    // action 64 comes back as 1. Actions 65 and -1 lie just outside the table, while 64 is the
    // last one inside.
    const Case cases[] = {
        {"30 bytes are ignored", thirtyBytes, false, {{0, {kUp, 0}}, {31, {kTab, 1}}}},
        {"action 42 on code 38 down is the Up key", blockOf({{42, 0, 38, 1, 0}}), true, {{42, {kUp, 0}}}},
        {"an unknown code leaves the action unbound",
         blockOf({{42, 1, 65, 1, 0}, {5, 0, 9, 0, 0}}),
         true,
         {{42, {-1, 1}}, {5, {kTab, 0}}}},
        {"pressed and extra must match too",
         blockOf({{6, 0, 38, 0, 0}, {7, 0, 38, 1, 4}}),
         true,
         {{6, {-1, 0}}, {7, {-1, 0}}}},
        {"out-of-range actions are dropped",
         blockOf({{65, 0, 9, 0, 0}, {-1, 0, 9, 0, 0}, {64, 7, 3, 0, 0}}),
         true,
         {{64, {kEsc, 1}}}},
        {"the last record of an action wins",
         blockOf({{9, 0, 37, 0, 0}, {9, 1, 39, 0, 0}}),
         true,
         {{9, {kRight, 1}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        keyBinds().set(c.block);
        // Rebuilds the key list and loads the block once; the second load right after is there for
        // its result and must leave the same table.
        KeyBindings::init();
        EXPECT_EQ(KeyBindings::load(), c.loads);

        ActionBindingTable expected;
        // After a successful load the base is a cleared table, after a refused one the defaults.
        // The row's bindings are then laid over it.
        expected.fill(ActionBinding{-1, 0xFF});
        if (!c.loads) expected = defaultBindings;
        for (const auto& [action, binding] : c.bindings) expected[static_cast<std::size_t>(action)] = binding;
        for (int action = 0; action < kActionCount; ++action) {
            EXPECT_EQ(actionBindings[static_cast<std::size_t>(action)],
                      expected[static_cast<std::size_t>(action)])
                << "action " << action;
        }
    }
}

// Changes the defaults so that one save covers an unbound action, two actions on one key and a
// mark other than 0 or 1, then compares the bytes and the reloaded table.
TEST_F(KeyBindingsTest, SaveWritesOneLittleEndianRecordPerBoundActionAndLoadReadsItBack) {
    KeyBindings::init();
    actionBindings[2] = {-1, 0};     // unbound: not written
    actionBindings[42] = {kUp, 1};   // a second action on Up
    actionBindings[64] = {kTab, 0};  // Tab twice, marked differently
    // The mark 0xFF is written as 1, as the record for action 50 below shows.
    actionBindings[50] = {kLeft, 0xFF};
    KeyBindings::save();

    const std::vector<std::uint8_t> written = bytesOf(keyBinds().get());
    // Eight records, ordered by action and not by when they were bound; action 2 has none,
    // although it has a default.
    const std::vector<std::uint8_t> expected = bytesOf(blockOf({
        {0, 0, 38, 1, 0},
        {1, 0, 40, 1, 0},
        {3, 0, 39, 0, 0},
        {4, 0, 3, 0, 0},
        {31, 1, 9, 0, 0},
        {42, 1, 38, 1, 0},
        {50, 1, 37, 0, 0},
        {64, 0, 9, 0, 0},
    }));
    EXPECT_EQ(written, expected);
    // Spot-check the byte order on one field rather than trusting blockOf.
    ASSERT_GE(written.size(), 40u);
    // Bytes 28 to 31 are the code field of the second record: 20 for the first record plus 8 for
    // action and mark. It is action 1 on Down, whose code is 40.
    EXPECT_EQ((std::vector<std::uint8_t>(written.begin() + 28, written.begin() + 32)),
              (std::vector<std::uint8_t>{40, 0, 0, 0}));

    const ActionBindingTable before = actionBindings;
    // Replaced before loading, so the comparison cannot pass on values merely left over from
    // before the save.
    actionBindings = defaultBindings;
    ASSERT_TRUE(KeyBindings::load());
    ActionBindingTable reloaded = before;
    reloaded[2] = {-1, 0xFF};   // unbound actions come back as cleared bytes
    reloaded[50] = {kLeft, 1};  // the mark is stored as 0 or 1
    // Unbound actions have no record, so whatever mark they had is lost and load leaves 0xFF.
    for (ActionBinding& b : reloaded) {
        if (b.keyIndex == -1) b.marked = 0xFF;
    }
    EXPECT_EQ(actionBindings, reloaded);
}

// With nothing bound the block has no records and length 0, which looks the same as a setting that
// was never written. Unbinding everything therefore lasts only until the next init.
TEST_F(KeyBindingsTest, SavingNoBindingsStoresAnEmptyBlockThatInitReplacesByTheDefaults) {
    KeyBindings::init();
    actionBindings.fill(ActionBinding{-1, 0});
    KeyBindings::save();
    EXPECT_EQ(keyBinds().get().size(), 0u);

    KeyBindings::init();
    EXPECT_EQ(actionBindings, defaultBindings);
}

TEST_F(KeyBindingsTest, DefaultsRunNextPageOnTabUpAndDownOnDownPress) {
    KeyBindings::init();
    struct Case {
        const char* what;
        std::uint16_t word;
        bool pressed;
        std::int32_t extra;
        std::vector<int> offered;
    };
    // Up and Down answer to the press, Tab and Esc to the release, and a nonzero extra value keeps
    // an otherwise matching key from being found.
    const Case cases[] = {
        {"Tab on key up", keyWord(9), false, 0, {31}},
        {"Tab on key down", keyWord(9), true, 0, {}},
        {"Down on key down", keyWord(40), true, 0, {1}},
        {"Down on key up", keyWord(40), false, 0, {}},
        {"Esc on key up", keyWord(3), false, 0, {4}},
        {"only the code byte counts", keyWord(38, 0), true, 0, {0}},
        {"Up with a modifier", keyWord(38), true, 2, {}},
        {"an unknown key", keyWord(65, 0), false, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool handled = false;
        // First with nobody taking the key, then with the first offered action taking it. A row
        // has at most one action, so the list is the same both times and only the result changes.
        EXPECT_EQ(offered(c.word, c.pressed, c.extra, -1, &handled), c.offered);
        EXPECT_FALSE(handled);
        const int accept = c.offered.empty() ? -1 : c.offered.front();
        EXPECT_EQ(offered(c.word, c.pressed, c.extra, accept, &handled), c.offered);
        EXPECT_EQ(handled, !c.offered.empty());
    }
}

// Action 42 is bound before 10, yet 10 is offered first: the order comes from the action's number.
// Taking 10 ends the search, so 42 is not reached.
TEST_F(KeyBindingsTest, TwoActionsOnOneKeyAreOfferedLowestFirstUntilOneRuns) {
    KeyBindings::init();
    actionBindings[42] = {kUp, 0};
    actionBindings[10] = {kUp, 1};
    bool handled = false;

    EXPECT_EQ(offered(keyWord(38), true, 0, -1, &handled), (std::vector<int>{0, 10, 42}));
    EXPECT_FALSE(handled);
    EXPECT_EQ(offered(keyWord(38), true, 0, 10, &handled), (std::vector<int>{0, 10}));
    EXPECT_TRUE(handled);
    EXPECT_EQ(offered(keyWord(38), true, 0, 0, &handled), (std::vector<int>{0}));
    EXPECT_TRUE(handled);
}

// Tab gets a second press, code 13 going down, beside its own 9 coming up. The new press leads to
// action 31 because bindings refer to the key and not to one of its entries.
TEST_F(KeyBindingsTest, KeysWithSeveralEntriesMatchAnyOfThem) {
    KeyBindings::init();
    ASSERT_TRUE(keyList[kTab].entries.pushBack(KeyEntry{13, 1, 0}));
    EXPECT_EQ(KeyBindings::findKey(13, true, 0), kTab);
    bool handled = false;
    EXPECT_EQ(offered(keyWord(13), true, 0, 31, &handled), (std::vector<int>{31}));
    EXPECT_TRUE(handled);
}

TEST_F(KeyBindingsTest, BindingsOutsideTheKeyListMatchNothing) {
    KeyBindings::init();
    // The size itself is the first index past the end, and -5 is a negative value other than the
    // -1 that means unbound, so both sides of the range check are covered.
    actionBindings[7] = {static_cast<std::int32_t>(keyList.size()), 0};
    actionBindings[8] = {-5, 0};
    bool handled = false;
    // The bad entries are passed over without stopping the search: action 31 comes after them and
    // is still offered.
    EXPECT_EQ(offered(keyWord(9), false, 0, -1, &handled), (std::vector<int>{31}));

    // Saving them must not read past keyList either; load drops them again.
    KeyBindings::save();
    // Both actions were written with code, direction and extra value 0. No key has such an entry,
    // so findKey answers -1 for them.
    ASSERT_TRUE(KeyBindings::load());
    EXPECT_EQ(actionBindings[7].keyIndex, -1);
    EXPECT_EQ(actionBindings[8].keyIndex, -1);
}

// Looks up in both directions: from a press to its key, where code, direction and extra value must
// all fit, and from a key to its action.
TEST_F(KeyBindingsTest, LookUps) {
    KeyBindings::init();
    EXPECT_EQ(KeyBindings::findKey(38, true, 0), kUp);
    EXPECT_EQ(KeyBindings::findKey(38, false, 0), -1);
    EXPECT_EQ(KeyBindings::findKey(38, true, 1), -1);
    EXPECT_EQ(KeyBindings::findKey(9, false, 0), kTab);
    EXPECT_EQ(KeyBindings::findKey(65, false, 0), -1);

    // Up now has actions 0 and 42. The lower one answers until it is unbound, and then 42 does.
    actionBindings[42] = {kUp, 0};
    EXPECT_EQ(KeyBindings::actionForKey(kUp), 0);
    EXPECT_EQ(KeyBindings::actionForKey(kTab), 31);
    actionBindings[0] = {-1, 0xFF};
    EXPECT_EQ(KeyBindings::actionForKey(kUp), 42);
    actionBindings[31] = {-1, 0xFF};
    EXPECT_EQ(KeyBindings::actionForKey(kTab), -1);
    // No key: the unbound actions do not answer for it.
    EXPECT_EQ(KeyBindings::actionForKey(-1), -1);
}

// Stands outside the fixture, as it only reads the copies made at start-up. It expects the mark 1
// here, not the 0xFF that init puts on unbound actions.
TEST(KeyBindingsStartTest, BeforeInitEveryActionIsUnboundAndMarked) {
    EXPECT_EQ(kKeysAtStart, 0u);
    for (std::size_t action = 0; action < kActionCount; ++action) {
        EXPECT_EQ(kBindingsAtStart[action], (ActionBinding{-1, 1})) << "action " << action;
        EXPECT_EQ(kDefaultsAtStart[action], (ActionBinding{-1, 1})) << "action " << action;
    }
}

// Samples positions across the table, so a name inserted or lost in the middle shifts a later one
// and is noticed. The trailing space at 8 belongs to the name, 14 and 33 share one text, and 65
// and -1 are the nearest indices outside the table.
TEST(KeyBindingsNamesTest, ActionNames) {
    const std::pair<int, const char16_t*> cases[] = {
        {0, u"Up"},
        {4, u"Close menu or dialog"},
        {8, u"Second keypad element "},
        {14, u"Go!"},
        {27, u"Go to the map"},
        {28, u"Go to the page \"Route\""},
        {29, u"Go to the page \"Gauges\""},
        {30, u"Go to the page \"Satellites\""},
        {31, u"Go to the next page"},
        {33, u"Go!"},
        {42, u"Make sound louder"},
        {57, u"Move map upwards and to the left"},
        {64, u"Turn on/off map buttons focus"},
        {65, u""},
        {-1, u""},
    };
    for (const auto& [index, name] : cases) {
        // actionName passes its text through the translation, so these English strings hold only
        // while that returns them unchanged.
        EXPECT_EQ(u16(KeyBindings::actionName(index)), name) << "action " << index;
    }
}

}  // namespace
}  // namespace ui
