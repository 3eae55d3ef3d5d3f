/*
 * Drives the list and map settings through a registry backed by a real file in a temporary folder,
 * and judges each step by what can be seen from outside: the file's bytes, the number of saves,
 * the text form of the setting and the notices delivered to a listener. A setting built before the
 * registry opens gets its entries at the load; one built afterwards finds them when a lookup asks
 * the store. Saves are compared with a count taken just before the step under test. Notices wait
 * in the fake application until they are delivered, so a call count means nothing before that.
 */
#include "base/settingsfile/ListSettings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/settingsfile/MapSettings.h"
#include "base/settingsfile/SettingsFile.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

// Copies up to the terminating null, so that gtest compares contents with the u"" literals.
std::u16string u16(const String& s) { return std::u16string(s.c_str()); }

// In a list's text form the items are joined by '|' and an item that was never loaded is an empty
// piece. A loaded empty string looks the same, so only the file can tell those two apart.
std::u16string textOf(Setting& setting) {
    String out;
    setting.toText(out);
    return u16(out);
}

// The folder that SetUp makes as cfg under the temporary root, written as a device path.
const Path kFolder(u"\\cfg");

// Counts the deliveries that named the setting it listens to.
struct Counter : SettingListener {
    // Goes up once per delivery, not per changed item: two items changed before one deliver add 1.
    int calls = 0;
    void settingsChanged(const List<Setting*>&) override { ++calls; }
};

// Members are destroyed in reverse order, so the root and the application, declared first, outlive
// the registry that works with them. Settings local to a test are gone before any of these.
class ItemSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("cfg"); }

    // The 008 in the name is the 8 given to open, padded to three digits; the two must change
    // together.
    std::string file() const { return root_.readFile("cfg/settings.008.ini"); }
    void put(const std::string& bytes) const { root_.writeFile("cfg/settings.008.ini", bytes); }
    // The cast is unchecked and relies on the registry's storage being a SettingsFile. The tests
    // call this after open.
    SettingsFile& storage() { return *static_cast<SettingsFile*>(registry_.storage()); }
    std::uint32_t saves() { return storage().saveCount(); }
    void open() { registry_.open(kFolder, 8); }
    // Listens to the setting until the test ends.
    void listen(Setting& setting) { registry_.addListener(&counter_, setting); }
    // Notices reach listeners on the application thread: delivered here.
    int heard() {
        // Delivery must come before the read of the count, or the pending notices would be missed.
        // The result is the total since the test began, not since the last call.
        app_.deliver();
        return counter_.calls;
    }

    testing::TempDeviceRoot root_;
    testing::FakeApplication app_;
    SettingsRegistry registry_;
    Counter counter_;
};

TEST_F(ItemSettingsTest, TaggedEntriesZeroAndThreeGiveFourItemsOfWhichOnlyTheLoadedAreWritten) {
    // The highest index is 3, so the count is 4; items 1 and 2 exist only as unloaded gaps.
    put("L = [0] a\r\nL = [3] b\r\n");
    StringListSetting list(registry_, u"L");
    open();
    EXPECT_EQ(list.count(), 4u);
    EXPECT_EQ(textOf(list), u"a|||b");

    // The force flag changes nothing: the loaded items are the entries.
    String line;
    list.save(storage(), line, false);
    EXPECT_EQ(u16(line), u"L = [0] a\r\nL = [3] b\r\n");
    storage().save();
    EXPECT_EQ(file(), "L = [0] a\r\nL = [3] b\r\n");

    // An item read with a fallback is loaded from then on, and written even
    // though it equals the default item.
    EXPECT_EQ(u16(list.getAt(1)), u"");
    // The text is the same as before the read, because an empty loaded item shows like a gap. The
    // new [1] entry in the file below is what proves the item became loaded.
    EXPECT_EQ(textOf(list), u"a|||b");
    storage().save();
    EXPECT_EQ(file(), "L = [0] a\r\nL = [1] \r\nL = [3] b\r\n");
}

TEST_F(ItemSettingsTest, GetAtBeyondTheEndGrowsTheListAndCachesTheFallbackSilently) {
    IntListSetting list(registry_, u"LI", 7);
    open();
    listen(list);
    const std::uint32_t before = saves();
    EXPECT_EQ(list.getAt(10, 42), 42);
    EXPECT_EQ(list.count(), 11u);
    EXPECT_EQ(list.getAt(10, 5), 42);  // cached: the first fallback stays
    EXPECT_EQ(list.getAt(4), 7);       // the default item
    // Four bars stand before item 4 and six more before item 10, ten separators for eleven items.
    // Items 0 to 3 and 5 to 9 were never read and stay empty, although the default item is 7.
    EXPECT_EQ(textOf(list), u"||||7||||||42");
    // Caching a fallback is not a change: no modified mark, no save and no notice. The item would
    // still be written by the next save that happens for another reason.
    EXPECT_FALSE(list.isModified());
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(heard(), 0);
}

TEST_F(ItemSettingsTest, SetAtStoresAtOnceOrInABatchAndEqualValuesDoNothing) {
    BoolListSetting list(registry_, u"LF", true);
    open();
    listen(list);
    std::uint32_t before = saves();
    list.setAt(2, true);  // equal to the default item, and written all the same
    EXPECT_EQ(saves(), before + 1);
    EXPECT_FALSE(list.isModified());
    EXPECT_EQ(heard(), 1);
    EXPECT_EQ(file(), "LF = [2] 1\r\n");

    // Item 2 is loaded now and holds true, so this call ends without a save or a notice.
    list.setAt(2, true);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(heard(), 1);

    // Inside the batch setAt only marks the setting as modified; endUpdate then makes the one
    // save.
    registry_.beginUpdate();
    list.setAt(0, false);
    EXPECT_TRUE(list.isModified());
    EXPECT_EQ(saves(), before + 1);
    registry_.endUpdate();
    EXPECT_EQ(saves(), before + 2);
    EXPECT_EQ(heard(), 2);
    EXPECT_EQ(file(), "LF = [0] 0\r\nLF = [2] 1\r\n");
    EXPECT_EQ(textOf(list), u"0||1");
}

// The item operations run the same way over every list kind; the values
// travel as text so that one table holds them all.
struct KindCase {
    const char* name;
    std::function<std::unique_ptr<Setting>(SettingsRegistry&)> make;
    // Sets item index to the case's non-default value (other = false) or to
    // the kind's default item (other = true).
    std::function<void(Setting&, std::uint32_t, bool)> set;
    // The item as text, through getAt with the kind's own default.
    std::function<std::u16string(Setting&, std::uint32_t)> get;
    std::u16string value;         // the non-default value as get shows it
    std::u16string defaultValue;  // the default item as get shows it
};

// One row per list kind, all under key K, so a user of the table must keep the rows apart. The
// string and int defaults, "-" and 3, differ from the types' own empty values, so a gap read that
// gave back "" or 0 would be noticed.
std::vector<KindCase> kindCases() {
    const unsigned char block[] = {1, 2, 3};
    // The setter below captures this by value, since the returned table outlives this function's
    // locals.
    const ByteBuffer bytes(3, block);
    return {
        {"string", [](SettingsRegistry& r) { return std::make_unique<StringListSetting>(r, u"K", u"-"); },
         [](Setting& s, std::uint32_t i, bool d) {
             static_cast<StringListSetting&>(s).setAt(i, String(d ? u"-" : u"atlas"));
         },
         [](Setting& s, std::uint32_t i) { return u16(static_cast<StringListSetting&>(s).getAt(i)); },
         u"atlas", u"-"},
        {"int", [](SettingsRegistry& r) { return std::make_unique<IntListSetting>(r, u"K", 3); },
         [](Setting& s, std::uint32_t i, bool d) { static_cast<IntListSetting&>(s).setAt(i, d ? 3 : -9); },
         [](Setting& s, std::uint32_t i) {
             return u16(String::fromInt(static_cast<IntListSetting&>(s).getAt(i)));
         },
         u"-9", u"3"},
        {"bool", [](SettingsRegistry& r) { return std::make_unique<BoolListSetting>(r, u"K", false); },
         [](Setting& s, std::uint32_t i, bool d) { static_cast<BoolListSetting&>(s).setAt(i, !d); },
         [](Setting& s, std::uint32_t i) {
             return std::u16string(static_cast<BoolListSetting&>(s).getAt(i) ? u"1" : u"0");
         },
         u"1", u"0"},
        {"binary", [](SettingsRegistry& r) { return std::make_unique<BinaryListSetting>(r, u"K"); },
         [bytes](Setting& s, std::uint32_t i, bool d) {
             static_cast<BinaryListSetting&>(s).setAt(i, d ? ByteBuffer() : bytes);
         },
         [](Setting& s, std::uint32_t i) {
             // The size is enough to tell the two apart: the case's value has three bytes and the
             // default item has none.
             return std::u16string(static_cast<BinaryListSetting&>(s).getAt(i).size() == 3 ? u"block"
                                                                                           : u"none");
         },
         u"block", u"none"},
    };
}

TEST_F(ItemSettingsTest, EveryKindSkipsAnUnchangedItemAndLeavesGapItemsUnloaded) {
    for (const KindCase& c : kindCases()) {
        SCOPED_TRACE(c.name);
        // Every kind uses key K and expects its counts from a fresh start, so each gets its own
        // folder, application, registry and counter in place of the fixture's.
        testing::TempDeviceRoot root;
        root.makeFolder("cfg");
        testing::FakeApplication app;
        SettingsRegistry registry;
        Counter counter;
        std::unique_ptr<Setting> list = c.make(registry);
        registry.open(kFolder, 8);
        registry.addListener(&counter, *list);
        SettingsStorage& store = *registry.storage();
        // The fixture's heard() would deliver and count for the fixture's own application and
        // counter, not for these.
        auto heardHere = [&] {
            app.deliver();
            return counter.calls;
        };

        const std::uint32_t before = store.saveCount();
        c.set(*list, 4, false);
        EXPECT_EQ(store.saveCount(), before + 1);
        EXPECT_EQ(heardHere(), 1);
        const std::string written = root.readFile("cfg/settings.008.ini");
        // rfind from position 0 is a starts-with test: item 4 must be the first thing in the file,
        // with no entry for a gap before it.
        ASSERT_EQ(written.rfind("K = [4] ", 0), 0u) << written;

        // The same value again: no write, no notice.
        c.set(*list, 4, false);
        EXPECT_EQ(store.saveCount(), before + 1);
        EXPECT_EQ(heardHere(), 1);
        EXPECT_FALSE(list->isModified());

        // Items 0..3 are placeholders: not loaded, so neither written nor
        // shown, and a read of one gives the default item.
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        EXPECT_EQ(textOf(*list).substr(0, 4), u"||||");
        // This read also loads item 2 with the default, but does not save; the count below rises
        // by one for the set of item 1 alone.
        EXPECT_EQ(c.get(*list, 2), c.defaultValue);

        // A placeholder already holds the default item, yet setting it to
        // the default is a change: it was never loaded.
        c.set(*list, 1, true);
        EXPECT_EQ(store.saveCount(), before + 2);
        EXPECT_EQ(heardHere(), 2);
        EXPECT_EQ(c.get(*list, 1), c.defaultValue);
        EXPECT_NE(root.readFile("cfg/settings.008.ini").find("K = [1] "), std::string::npos);
        // The counter is declared after the registry and so destroyed before it; the registry must
        // not be left holding a pointer to it.
        registry.removeListenerFromAll(&counter);
    }
}

TEST_F(ItemSettingsTest, StoredItemsOfEveryKindLoadAndBadOnesAreDroppedAtTheNextSave) {
    // Of the LI lines only [1] 5 is kept: the others have a tag that is not a plain decimal index,
    // no tag at all, or a value that is not an integer. Map tags may be any text, so [j] fails
    // only by its value.
    put("LI = [1] 5\r\nLI = [x] 6\r\nLI = 7\r\nLI = [2] seven\r\nLI = [-1] 8\r\nLI = [+3] 9\r\n"
        "LF = [0] 2\r\nLF = [1] 0\r\nLF = [2] yes\r\n"
        "LB = [0] PBAAFK\r\n"
        "MI = [k] -4\r\nMI = [j] many\r\nMI = untagged\r\n"
        "MS = [b] bee\r\nMS = [a] ay\r\n"
        "Other = kept\r\n");
    // All five settings are built before open, so that the load can hand them their entries.
    IntListSetting numbers(registry_, u"LI");
    BoolListSetting flags(registry_, u"LF");
    BinaryListSetting blocks(registry_, u"LB");
    IntMapSetting counts(registry_, u"MI");
    StringMapSetting names(registry_, u"MS");
    open();
    EXPECT_EQ(textOf(numbers), u"|5");
    EXPECT_EQ(textOf(flags), u"1|0");    // any non-zero stored integer is true
    EXPECT_EQ(textOf(blocks), u"HwCl");  // the file's letters, Base64 as text
    EXPECT_EQ(textOf(counts), u"k:-4");
    EXPECT_EQ(textOf(names), u"b:bee|a:ay");

    storage().save();
    // The keys come out in name order here, although LI stood first in the input, while the MS
    // pairs keep their order, b before a. The flag stored as 2 is written back as 1. Other belongs
    // to no setting and is kept.
    EXPECT_EQ(file(),
              "LB = [0] PBAAFK\r\nLF = [0] 1\r\nLF = [1] 0\r\nLI = [1] 5\r\nMI = [k] -4\r\n"
              "MS = [b] bee\r\nMS = [a] ay\r\nOther = kept\r\n");
}

TEST_F(ItemSettingsTest, IndexesFromTheBoundOnAreRefusedWherEverTheyComeFrom) {
    // 65535 is the last index allowed. 4294967296 is 2 to the 32nd and would become index 0 if cut
    // to 32 bits, so the parser must refuse it rather than wrap.
    put("L = [65535] last\r\nL = [65536] beyond\r\nL = [4294967296] wrapped\r\n");
    StringListSetting list(registry_, u"L");
    open();
    EXPECT_EQ(list.count(), 65536u);
    EXPECT_EQ(u16(list.getAt(65535)), u"last");

    const std::uint32_t before = saves();
    list.setAt(65536, String(u"x"));
    // The largest 32-bit index: a size computed as index plus one would wrap to 0, so the bound
    // has to be tested on the index itself.
    list.setAt(0xFFFFFFFFu, String(u"x"));
    // A refused index gives the fallback without caching it, so the count below is still 65536.
    EXPECT_EQ(u16(list.getAt(70000, String(u"fallback"))), u"fallback");
    // 65536 bars put the z at index 65536, one past the bound. The pieces before it are empty and
    // leave their items alone, so the whole call changes nothing.
    std::u16string far(65536, u'|');
    far += u"z";
    list.fromText(String(far.c_str()));
    EXPECT_EQ(list.count(), 65536u);
    EXPECT_EQ(saves(), before);

    storage().save();
    EXPECT_EQ(file(), "L = [65535] last\r\n");
}

TEST_F(ItemSettingsTest, FromTextSetsTheNonEmptyPiecesAndKeepsTheOtherItems) {
    using Make = std::function<std::unique_ptr<Setting>(SettingsRegistry&)>;
    struct Case {
        const char* kind;
        Make make;
        const char16_t* seed;
        const char16_t* update;  // its middle piece is empty
        const char16_t* expected;
    };
    // Each update changes items 0 and 2 and leaves item 1 out, which is why every kind is expected
    // to make two stores. The int row ends at the largest int32.
    const Case cases[] = {
        {"text", [](SettingsRegistry& r) { return std::make_unique<StringListSetting>(r, u"K"); }, u"a|b|c",
         u"p||r", u"p|b|r"},
        {"int", [](SettingsRegistry& r) { return std::make_unique<IntListSetting>(r, u"K"); }, u"1|2|3",
         u"-5||2147483647", u"-5|2|2147483647"},
        {"bool", [](SettingsRegistry& r) { return std::make_unique<BoolListSetting>(r, u"K"); }, u"1|1|0",
         u"0||1", u"0|1|1"},
        {"bytes", [](SettingsRegistry& r) { return std::make_unique<BinaryListSetting>(r, u"K"); },
         u"AQ==|Ag==|Aw==", u"/w==||AAE=", u"/w==|Ag==|AAE="},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        std::unique_ptr<Setting> list = c.make(registry_);
        Counter counter;
        registry_.addListener(&counter, *list);
        list->fromText(String(c.seed));
        EXPECT_EQ(textOf(*list), c.seed);

        const std::uint32_t before = saves();
        // Delivers the notices of the seed first, so that the next delivery holds only those of
        // the update.
        app_.deliver();
        const int calls = counter.calls;
        list->fromText(String(c.update));
        EXPECT_EQ(textOf(*list), c.expected);
        EXPECT_EQ(saves(), before + 2);  // one store per changed item
        app_.deliver();
        // Both items changed before this delivery, so they reach the listener as one call despite
        // the two saves.
        EXPECT_EQ(counter.calls, calls + 1);

        // The same text again changes nothing.
        list->fromText(String(c.update));
        EXPECT_EQ(saves(), before + 2);
        app_.deliver();
        EXPECT_EQ(counter.calls, calls + 1);
        registry_.removeListener(&counter, *list);
        // The next case uses key K in the same registry, so this list is marked as not persisted
        // before it is destroyed.
        list->setNotPersisted(true);
    }
}

// A good piece ahead of the bad one must not get through: with "3|x" on 1|2, item 0 stays 1.
// fromText therefore has to parse every piece before it changes an item.
TEST_F(ItemSettingsTest, AFromTextThatDoesNotParseChangesNothing) {
    using Make = std::function<std::unique_ptr<Setting>(SettingsRegistry&)>;
    struct Case {
        Make make;
        const char16_t* seed;
        const char16_t* bad;
        const char16_t* message;
    };
    const Make ints = [](SettingsRegistry& r) { return std::make_unique<IntListSetting>(r, u"K"); };
    const Make bools = [](SettingsRegistry& r) { return std::make_unique<BoolListSetting>(r, u"K"); };
    const Make intMap = [](SettingsRegistry& r) { return std::make_unique<IntMapSetting>(r, u"K"); };
    const char16_t* kInt = u"Failed to deserialize int32 value";
    const char16_t* kBool = u"Failed to deserialize boolean value";
    // 2147483648 is one above the int32 range. A 2 is refused as a boolean here, although a stored
    // 2 loads as true. A map piece without a colon is both key and value, so "solo" fails because
    // it is not an integer.
    const Case cases[] = {
        {ints, u"1|2", u"3|x", kInt},        {ints, u"1|2", u"3|1.5", kInt},
        {ints, u"1|2", u"2147483648", kInt}, {ints, u"1|2", u"+4", kInt},
        {bools, u"1|0", u"0|2", kBool},      {bools, u"1|0", u"true", kBool},
        {intMap, u"a:1", u"b:2|c:x", kInt},  {intMap, u"a:1", u"b:2|c:", kInt},
        {intMap, u"a:1", u"solo", kInt},
    };
    open();
    for (const Case& c : cases) {
        // Narrows each unit to a char, which is enough for these ASCII texts.
        SCOPED_TRACE(std::string(c.bad, c.bad + std::u16string(c.bad).size()));
        std::unique_ptr<Setting> setting = c.make(registry_);
        setting->fromText(String(c.seed));
        Counter counter;
        registry_.addListener(&counter, *setting);
        // The listener joined after the seed was set and pending notices are flushed here, so the
        // count below is expected to be exactly 0.
        app_.deliver();
        const std::uint32_t before = saves();
        try {
            setting->fromText(String(c.bad));
            // Does not leave the test, so the state checks and the removal of the listener still
            // run.
            ADD_FAILURE() << "no exception";
        } catch (const SettingFormatException& e) {
            EXPECT_EQ(std::u16string(e.message()), c.message);
        }
        EXPECT_EQ(textOf(*setting), c.seed);
        EXPECT_EQ(saves(), before);
        app_.deliver();
        EXPECT_EQ(counter.calls, 0);
        registry_.removeListener(&counter, *setting);
        setting->setNotPersisted(true);
    }
}

// Unlike setAt and set, reset neither saves nor notifies. It leaves the setting marked as
// modified, and the next save then drops its entries from the file.
TEST_F(ItemSettingsTest, ResetEmptiesQuietlyAndLeavesTheWriteToTheNextSave) {
    StringListSetting list(registry_, u"L");
    IntMapSetting map(registry_, u"M");
    open();
    list.setAt(1, String(u"x"));
    map.set(String(u"k"), 3);
    listen(list);
    listen(map);
    const std::uint32_t before = saves();
    list.reset();
    map.reset();
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(textOf(map), u"");
    EXPECT_TRUE(list.isModified());
    EXPECT_TRUE(map.isModified());
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(heard(), 0);
    storage().save();
    // A setting without items writes no line at all, so the file ends up empty.
    EXPECT_EQ(file(), "");
}

// Maps differ from lists here: setAt of an equal value on a loaded item does nothing, while set on
// a map saves and notifies again.
TEST_F(ItemSettingsTest, MapSetOfTheValueItHoldsStillStoresAndNotifies) {
    IntMapSetting map(registry_, u"M", 0, false);
    open();
    listen(map);
    map.set(String(u"k"), 5);
    const std::uint32_t before = saves();
    const int calls = heard();
    map.set(String(u"k"), 5);
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(heard(), calls + 1);
    EXPECT_EQ(file(), "M = [k] 5\r\n");
}

TEST_F(ItemSettingsTest, MapPairsStayInPutOrderUntilALookupSortsThem) {
    StringMapSetting map(registry_, u"M", u"none");
    open();
    map.set(String(u"b"), String(u"B"));
    map.set(String(u"a"), String(u"A"));
    EXPECT_EQ(textOf(map), u"b:B|a:A");
    EXPECT_EQ(file(), "M = [b] B\r\nM = [a] A\r\n");

    // The lookup sorts the pairs in place, so a mere read changes the order that toText shows.
    EXPECT_EQ(u16(map.get(String(u"a"))), u"A");
    EXPECT_EQ(textOf(map), u"a:A|b:B");
    // A key past the last keeps the order; one before it does not.
    map.set(String(u"c"), String(u"C"));
    // "ab" belongs between a and b but is put at the end, after c; the pairs stay out of order
    // until the next lookup or replacement.
    map.set(String(u"ab"), String(u"AB"));
    EXPECT_EQ(textOf(map), u"a:A|b:B|c:C|ab:AB");
    // Replacing a value sorts first.
    map.set(String(u"b"), String(u"B2"));
    EXPECT_EQ(textOf(map), u"a:A|ab:AB|b:B2|c:C");
}

TEST_F(ItemSettingsTest, MapGetReadsTheStoreAndCachesTheFallback) {
    put("M = [late] stored\r\n");
    open();
    // Registered after the load: its entry waits until a lookup asks for it.
    StringMapSetting map(registry_, u"M", u"none");
    EXPECT_EQ(u16(map.get(String(u"late"))), u"stored");
    EXPECT_EQ(u16(map.get(String(u"x"), String(u"first"))), u"first");
    // The first fallback became the pair's value, so the second one is ignored.
    EXPECT_EQ(u16(map.get(String(u"x"), String(u"second"))), u"first");
    EXPECT_EQ(u16(map.get(String(u"y"))), u"none");
    EXPECT_EQ(textOf(map), u"late:stored|x:first|y:none");
    EXPECT_FALSE(map.isModified());
}

TEST_F(ItemSettingsTest, MapKeysOfAnyTextReadBackAndTagsThatTrimToNothingAreDropped) {
    // A ']' would end the tag early, and blanks at either end would be
    // trimmed away: such keys are escaped like values.
    put("M = [\r] lost\r\nM = [ ] lost too\r\n");
    open();
    const char16_t* keys[] = {u"a]b", u" edge ", u"100%", u"[x]", u"tab\tin"};
    {
        // The scope destroys this map before another registry opens the same file.
        StringMapSetting map(registry_, u"M");
        EXPECT_EQ(textOf(map), u"");
        for (const char16_t* key : keys) map.set(String(key), String(u"v"));
    }
    EXPECT_EQ(file().find("lost"), std::string::npos);
    // A second registry has none of the first one's cached pairs, so the keys below can only come
    // from the file.
    SettingsRegistry again;
    again.open(kFolder, 8);
    StringMapSetting map(again, u"M");
    for (const char16_t* key : keys) {
        // The fallback differs from the stored "v", so a key that was not read back shows up as
        // "missing".
        EXPECT_EQ(u16(map.get(String(key), String(u"missing"))), u"v")
            << std::string(key, key + std::u16string(key).size());
    }
}

TEST_F(ItemSettingsTest, MapFromTextStopsAtTheFirstEmptyPieceAndStoresEachPair) {
    struct Case {
        const char16_t* text;
        const char16_t* expected;
        std::uint32_t stores;
    };
    // "solo" has no colon and serves as its own value. The empty piece ends the parse, so after:x
    // is never set, whereas a list would skip it and go on. ":empty key" has an empty key but is
    // not an empty piece, so it is stored. A leading bar makes the first piece empty and nothing
    // is read.
    const Case cases[] = {
        {u"k:v|solo||after:x", u"k:v|solo:solo", 2},
        {u"a:1:2|:empty key", u"a:1:2|:empty key", 2},
        {u"", u"", 0},
        {u"|k:v", u"", 0},
    };
    open();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text, c.text + std::u16string(c.text).size()));
        StringMapSetting map(registry_, u"M");
        const std::uint32_t before = saves();
        map.fromText(String(c.text));
        EXPECT_EQ(textOf(map), c.expected);
        EXPECT_EQ(saves(), before + c.stores);
        map.setNotPersisted(true);
    }
    IntMapSetting numbers(registry_, u"N");
    // The piece "7" is both key and value, which works for an int map because the key text is an
    // integer.
    numbers.fromText(String(u"7|b:-2"));
    EXPECT_EQ(numbers.get(String(u"7")), 7);
    EXPECT_EQ(numbers.get(String(u"b")), -2);
}

TEST_F(ItemSettingsTest, ImportItemKeysMovesPerItemEntriesIntoTheListAndOutOfTheFile) {
    put("Name_0 = zero\r\nName_2 = two\r\nOther = 1\r\n");
    StringListSetting list(registry_, u"Names");
    open();
    listen(list);
    const std::uint32_t before = saves();
    // None of the four formatted keys exists, so the list stays empty and there is neither a save
    // nor a notice.
    list.importItemKeys(u"Missing_%u", 4);
    EXPECT_EQ(list.count(), 0u);
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(heard(), 0);

    // Looks for Name_0 to Name_3. 1 and 3 are absent and skipped, so item 1 is a gap and the list
    // ends at index 2.
    list.importItemKeys(u"Name_%u", 4);
    EXPECT_EQ(textOf(list), u"zero||two");
    EXPECT_GT(heard(), 0);
    // The old keys must not stay behind as settings either, or the save below could write them
    // again.
    EXPECT_EQ(registry_.findSetting(String(u"Name_0")), nullptr);
    storage().save();
    EXPECT_EQ(file(), "Names = [0] zero\r\nNames = [2] two\r\nOther = 1\r\n");
}

}  // namespace
}  // namespace os
