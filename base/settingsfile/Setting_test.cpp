/*
 * Exercises the setting kinds against a real registry whose file lies in a temporary folder. A
 * test puts bytes into the file or calls set, get, fromText and reset, then compares the cached
 * value, the file's text, the number of saves and what listeners heard. Whether a setting is
 * constructed before or after the open matters throughout: the open loads those already
 * registered, while later ones look up their entry on first use.
 */
#include "base/settingsfile/Setting.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/collections/ByteBuffer.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Clock.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/TempDeviceRoot.h"

namespace os {
namespace {

// Reads up to the first zero unit, which is enough for the texts used here.
std::u16string u16(const String& s) { return std::u16string(s.c_str()); }

// For failure messages; keys and texts here are ASCII.
std::string narrow(const String& s) {
    const std::u16string wide = u16(s);
    return std::string(wide.begin(), wide.end());
}

// Starts from an empty String, so a kind whose toText writes nothing would give an empty result.
std::u16string textOf(Setting& setting) {
    String out;
    setting.toText(out);
    return u16(out);
}

const Path kFolder(u"\\cfg");

class SettingTest : public ::testing::Test {
protected:
    void SetUp() override { root_.makeFolder("cfg"); }

    // The 8 given to open appears in the file name as 008, so a registry opened with another
    // number would not use this file.
    std::string file() const { return root_.readFile("cfg/settings.008.ini"); }
    void put(const std::string& bytes) const { root_.writeFile("cfg/settings.008.ini", bytes); }
    // Only for an opened registry, as there is no storage before that. Tests compare differences
    // of this count, not its absolute value.
    static std::uint32_t saves(SettingsRegistry& registry) { return registry.storage()->saveCount(); }

    testing::TempDeviceRoot root_;
};

// Counts the settings it is told of, however the registry delivers them.
struct Counter : SettingListener {
    // Adds up settings, not calls: one call with two settings counts 2, while two changes of one
    // setting before a delivery count 1.
    int heard = 0;
    void settingsChanged(const List<Setting*>& settings) override {
        for (Setting* s : settings) {
            (void)s;
            ++heard;
        }
    }
};

TEST_F(SettingTest, RangesClampSetsAndStoredValuesWithTheKindsComparison) {
    struct Case {
        const char* what;
        bool isSigned;
        std::int64_t minimum;
        std::int64_t maximum;
        // Held in 64 bits so that one table serves both kinds; the cast at the call decides the
        // meaning. As an unsigned 32-bit value -1 becomes 4294967295 and is clamped to 100, while
        // the signed kind finds it inside -5 to 5 and keeps it.
        std::int64_t input;
        std::int64_t expected;
    };
    const Case cases[] = {
        {"above", false, 10, 20, 25, 20},
        {"below", false, 10, 20, 3, 10},
        {"inside", false, 10, 20, 15, 15},
        {"minus one is the largest unsigned", false, 0, 100, -1, 100},
        {"signed above", true, -5, 5, 7, 5},
        {"signed below", true, -5, 5, -7, -5},
        {"minus one is inside a signed range", true, -5, 5, -1, -1},
    };
    // No storage is needed: set clamps before it caches.
    SettingsRegistry registry;
    for (const Case& c : cases) {
        if (c.isSigned) {
            EnumSetting s(registry, u"E", 0, static_cast<std::int32_t>(c.minimum),
                          static_cast<std::int32_t>(c.maximum));
            s.set(static_cast<std::int32_t>(c.input));
            EXPECT_EQ(s.get(), c.expected) << c.what;
        } else {
            IntSetting s(registry, u"I", 10, static_cast<std::uint32_t>(c.minimum),
                         static_cast<std::uint32_t>(c.maximum));
            s.set(static_cast<std::uint32_t>(c.input));
            EXPECT_EQ(s.get(), static_cast<std::uint32_t>(c.expected)) << c.what;
        }
    }
}

// Each entry is read twice: handed over by the load of a setting registered
// before the open, and found by the get of one registered after it.
TEST_F(SettingTest, StoredEntriesLoadClampedAndBadOnesKeepTheDefault) {
    // Stored text is read more leniently than fromText: W = -1 counts as the largest unsigned
    // value and is clamped to 100, and F = 2 counts as true, though fromText refuses both forms.
    // Text that is no number, as in Bad and BadU, leaves the default.
    put("R = 99\r\nW = -1\r\nE = -9\r\nF = 2\r\nU = 18446744073709551615\r\nBad = twelve\r\nBadU = x\r\n");
    struct Settings {
        explicit Settings(SettingsRegistry& r)
            : ranged(r, u"R", 15, 10, 20),
              wide(r, u"W", 0, 0, 100),
              signedRange(r, u"E", 0, -5, 5),
              flag(r, u"F", false),
              big(r, u"U", 1),
              bad(r, u"Bad", 7),
              badBig(r, u"BadU", 9) {}
        IntSetting ranged;
        IntSetting wide;
        EnumSetting signedRange;
        BoolSetting flag;
        UInt64Setting big;
        EnumSetting bad;
        UInt64Setting badBig;
    };
    struct Row {
        // Picks one member out of a Settings object, so the same rows can check both the object
        // built before the open and the one built after it.
        Setting* (*pick)(Settings&);
        const char16_t* expected;
    };
    const Row rows[] = {
        {[](Settings& s) -> Setting* { return &s.ranged; }, u"20"},
        {[](Settings& s) -> Setting* { return &s.wide; }, u"100"},
        {[](Settings& s) -> Setting* { return &s.signedRange; }, u"-5"},
        {[](Settings& s) -> Setting* { return &s.flag; }, u"1"},
        {[](Settings& s) -> Setting* { return &s.big; }, u"18446744073709551615"},
        {[](Settings& s) -> Setting* { return &s.bad; }, u"7"},
        {[](Settings& s) -> Setting* { return &s.badBig; }, u"9"},
    };
    {
        // The inner block ends this registry and its settings before the second registry opens the
        // same file under the same keys.
        SettingsRegistry registry;
        Settings before(registry);
        registry.open(kFolder, 8);
        for (const Row& row : rows) EXPECT_EQ(textOf(*row.pick(before)), row.expected) << "loaded";
    }
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    Settings after(registry);
    for (const Row& row : rows) EXPECT_EQ(textOf(*row.pick(after)), row.expected) << "looked up";
}

TEST_F(SettingTest, TextFormsRoundTripAndBadTextThrowsWithTheKindsMessage) {
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    BoolSetting flag(registry, u"Flag", true);
    IntSetting count(registry, u"Count", 3);
    EnumSetting choice(registry, u"Choice", -1);
    UInt64Setting big(registry, u"Big", 5);
    StringSetting name(registry, u"Name", u"n");
    PathSetting folder(registry, u"Folder", u"\\maps");
    BinarySetting block(registry, u"Block");

    // The expected text differs from the input where a kind normalizes it: the folder loses its
    // outer blanks and the trailing backslash, while the plain string keeps its blanks.
    struct Good {
        Setting* setting;
        const char16_t* text;
        const char16_t* expected;
    };
    const Good good[] = {
        {&flag, u"0", u"0"},
        {&flag, u"1", u"1"},
        {&count, u"4294967295", u"4294967295"},
        {&count, u"0", u"0"},
        {&choice, u"-2147483648", u"-2147483648"},
        {&choice, u"2147483647", u"2147483647"},
        {&big, u"18446744073709551615", u"18446744073709551615"},
        {&name, u" a|b c ", u" a|b c "},
        {&name, u"", u""},
        {&folder, u" \\Storage Card\\maps\\ ", u"\\Storage Card\\maps"},
        {&block, u"HwCl/w==", u"HwCl/w=="},
        {&block, u"", u""},
    };
    for (const Good& g : good) {
        g.setting->fromText(String(g.text));
        EXPECT_EQ(textOf(*g.setting), g.expected) << narrow(g.setting->key());
    }

    // The numbers just past a range matter most: 4294967296, 2147483648 and 18446744073709551616
    // are each one above the largest value accepted in the table before.
    struct Bad {
        Setting* setting;
        const char16_t* text;
        const char16_t* message;
    };
    const Bad bad[] = {
        {&flag, u"2", u"Failed to deserialize boolean value"},
        {&flag, u"", u"Failed to deserialize boolean value"},
        {&flag, u"true", u"Failed to deserialize boolean value"},
        {&count, u"", u"Failed to deserialize uint32 value"},
        {&count, u"-1", u"Failed to deserialize uint32 value"},
        {&count, u"4294967296", u"Failed to deserialize uint32 value"},
        {&count, u"5 6", u"Failed to deserialize uint32 value"},
        {&choice, u"2147483648", u"Failed to deserialize int32 value"},
        {&choice, u"-", u"Failed to deserialize int32 value"},
        {&choice, u" 4", u"Failed to deserialize int32 value"},
        {&big, u"", u"Failed to deserialize uint64 value"},
        {&big, u"1x", u"Failed to deserialize uint64 value"},
        {&big, u"5 6", u"Failed to deserialize uint64 value"},
        {&big, u"18446744073709551616", u"Failed to deserialize uint64 value"},
    };
    for (const Bad& b : bad) {
        // The value left by the last good text, for instance 1 for the flag and 2147483647 for the
        // choice, has to survive each refused text.
        const std::u16string before = textOf(*b.setting);
        const std::uint32_t savesBefore = saves(registry);
        try {
            b.setting->fromText(String(b.text));
            ADD_FAILURE() << narrow(b.setting->key()) << " accepted \"" << narrow(String(b.text)) << '"';
        } catch (const SettingFormatException& e) {
            // Another exception type is not caught here and would fail the test, so both the type
            // and the message are fixed.
            EXPECT_EQ(std::u16string(e.message()), b.message);
        }
        EXPECT_EQ(textOf(*b.setting), before);
        // A refused text must be rejected before anything is stored, so not even a save of the old
        // value is allowed.
        EXPECT_EQ(saves(registry), savesBefore);
    }
}

TEST_F(SettingTest, SettingTheCachedValueTouchesNeitherTheStorageNorTheListeners) {
    // The application has to exist before the open. Without it the registry would have no
    // notifier, and the counter would stay at 0.
    testing::FakeApplication app;
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    BoolSetting flag(registry, u"Flag");
    IntSetting count(registry, u"Count");
    EnumSetting choice(registry, u"Choice");
    UInt64Setting big(registry, u"Big");
    StringSetting name(registry, u"Name");
    PathSetting folder(registry, u"Folder");
    BinarySetting block(registry, u"Block");
    const std::uint8_t raw[] = {1, 2};
    struct Case {
        Setting* setting;
        // Each change sets a value other than the default, so its first run is a real change and
        // its second run sets what is already cached.
        std::function<void()> change;
    };
    const Case cases[] = {
        {&flag, [&] { flag.set(true); }},
        {&count, [&] { count.set(7); }},
        {&choice, [&] { choice.set(-7); }},
        {&big, [&] { big.set(7); }},
        {&name, [&] { name.set(String(u"seven")); }},
        {&folder, [&] { folder.set(Path(u"\\seven")); }},
        {&block, [&] { block.set(ByteBuffer(2, raw)); }},
    };
    for (const Case& c : cases) {
        Counter counter;
        registry.addListener(&counter, *c.setting);
        const std::uint32_t before = saves(registry);
        c.change();
        // Listeners hear of a change only through the message, so the counter cannot move before
        // this delivery.
        app.deliver();
        EXPECT_EQ(saves(registry), before + 1) << narrow(c.setting->key());
        EXPECT_EQ(counter.heard, 1);
        // The string, path and block are built anew on this second run, so they can be recognized
        // as unchanged only by content, not by identity.
        c.change();
        app.deliver();
        EXPECT_EQ(saves(registry), before + 1);
        EXPECT_EQ(counter.heard, 1);
        EXPECT_FALSE(c.setting->isModified());
        registry.removeListener(&counter, *c.setting);
    }
}

TEST_F(SettingTest, GetCachesItsFallbackWhenNothingIsStored) {
    put("Stored = 4\r\n");
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    const std::uint32_t before = saves(registry);
    IntSetting missing(registry, u"Missing", 1, 0, 10);
    // Nothing is stored under this key, so the first fallback becomes the cached value: 50 stays
    // although the range ends at 10, and neither the later fallback 60 nor the default 1 replaces
    // it.
    EXPECT_EQ(missing.get(50), 50u);  // a fallback is not clamped
    EXPECT_EQ(missing.get(60), 50u);
    EXPECT_EQ(missing.get(), 50u);
    StringSetting text(registry, u"Text", u"default");
    EXPECT_EQ(u16(text.get(String(u"first"))), u"first");
    EXPECT_EQ(u16(text.get(String(u"second"))), u"first");
    IntSetting stored(registry, u"Stored", 1);
    // A stored value wins over both the fallback 9 and the default 1.
    EXPECT_EQ(stored.get(9), 4u);
    // Caching a fallback is not a change: the setting is not marked for saving and the save count
    // stays where it was.
    EXPECT_FALSE(missing.isModified());
    EXPECT_EQ(saves(registry), before);
}

TEST_F(SettingTest, LoadStoredTellsAStoredValueFromADefault) {
    put("Flag = 0\r\nChoice = 9\r\nName = x\r\n");
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    BoolSetting flag(registry, u"Flag", false);
    EnumSetting choice(registry, u"Choice", 0, 0, 5);
    StringSetting name(registry, u"Name");
    BoolSetting otherFlag(registry, u"OtherFlag", true);
    EnumSetting otherChoice(registry, u"OtherChoice", 2);
    StringSetting otherName(registry, u"OtherName", u"d");
    EXPECT_TRUE(flag.loadStored());  // stored, though equal to the default
    // The stored 9 lies outside 0 to 5. It still counts as stored, and the value is clamped to 5.
    EXPECT_TRUE(choice.loadStored());
    EXPECT_EQ(choice.get(), 5);
    EXPECT_TRUE(name.loadStored());
    EXPECT_EQ(u16(name.get()), u"x");
    EXPECT_FALSE(otherFlag.loadStored());
    EXPECT_FALSE(otherChoice.loadStored());
    EXPECT_FALSE(otherName.loadStored());
    // A failed loadStored does not cache the default, so the next get can still supply its own
    // fallback.
    EXPECT_FALSE(otherChoice.isLoaded());
    EXPECT_EQ(otherChoice.get(4), 4);
    // True therefore means that a value is loaded, not that the file holds one: here it comes from
    // the fallback 4.
    EXPECT_TRUE(otherChoice.loadStored());  // now cached
}

// Before the registry is opened there is no storage: defaults and fallbacks
// serve, and a set is kept as an unsaved change that the open's load leaves
// alone and the next save writes.
TEST_F(SettingTest, WithoutStorageDefaultsServeAndASetSurvivesTheOpen) {
    put("A = 9\r\nB = 8\r\n");
    SettingsRegistry registry;
    EnumSetting a(registry, u"A", 1);
    EnumSetting b(registry, u"B", 1);
    EXPECT_EQ(a.get(), 1);
    // The get before this returned the default 1, and this one still takes the fallback 5, so
    // without storage neither is cached. With an open registry the first get would have fixed the
    // value.
    EXPECT_EQ(a.get(5), 5);
    a.set(3);
    EXPECT_EQ(a.get(), 3);
    // The load skips a, which has an unsaved change, and fills b. The 9 in the file is thus
    // replaced by 3 at the next save instead of overwriting it.
    registry.open(kFolder, 8);
    EXPECT_EQ(a.get(), 3);
    EXPECT_EQ(b.get(), 8);
    registry.storage()->save();
    EXPECT_EQ(file(), "A = 3\r\nB = 8\r\n");
}

TEST_F(SettingTest, FixedSettingKeepsItsValueWhateverTheFileHoldsAndIsNeverWritten) {
    put("Locked = 0\r\nSystem = 7\r\nOther = 1\r\n");
    SettingsRegistry registry;
    FixedSetting locked(registry, u"Locked", true);
    FixedSetting system(registry, u"System", std::uint32_t{3});
    EnumSetting other(registry, u"Other");
    registry.open(kFolder, 8);
    EXPECT_EQ(locked.value(), 1u);
    EXPECT_EQ(system.value(), 3u);
    // Neither call throws or has an effect, so code that treats all settings alike can include a
    // fixed one.
    locked.fromText(String(u"0"));
    locked.reset();
    // Starts with some text, so that a toText which cleared or appended would be noticed.
    String text(u"untouched");
    locked.toText(text);
    EXPECT_EQ(u16(text), u"untouched");
    EXPECT_EQ(locked.value(), 1u);
    // Saving another setting writes the file, and the entries stored for Locked and System
    // disappear from it because fixed settings are left out.
    other.set(2);
    EXPECT_EQ(file(), "Other = 2\r\n");
}

TEST_F(SettingTest, ResetReturnsEveryKindToItsDefaultAndItsLineLeavesTheFile) {
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    BoolSetting flag(registry, u"A", true);
    IntSetting count(registry, u"B", 3);
    EnumSetting choice(registry, u"C", -1);
    UInt64Setting big(registry, u"D", 5);
    StringSetting name(registry, u"E", u"n");
    PathSetting folder(registry, u"F", u"\\maps");
    BinarySetting block(registry, u"G");
    const std::uint8_t raw[] = {0x1F, 0x00, 0xA5, 0xFF};
    flag.set(false);
    count.set(4);
    choice.set(-2);
    big.set(6);
    name.set(String(u"m"));
    folder.set(Path(u"\\x"));
    block.set(ByteBuffer(4, raw));
    // The file keeps its own letter form of a block; the text form is Base64.
    EXPECT_EQ(file(), "A = 0\r\nB = 4\r\nC = -2\r\nD = 6\r\nE = m\r\nF = \\x\r\nG = PBAAFKPP\r\n");
    EXPECT_EQ(textOf(block), u"HwCl/w==");

    Setting* all[] = {&flag, &count, &choice, &big, &name, &folder, &block};
    // Each setting holds a stored value other than its default by now. A reset has to remove that
    // line, not write the default in its place, which is why the file ends up empty.
    for (Setting* s : all) s->reset();
    EXPECT_EQ(file(), "");
    EXPECT_TRUE(flag.get());
    EXPECT_EQ(count.get(), 3u);
    EXPECT_EQ(u16(folder.get().text()), u"\\maps");
    EXPECT_EQ(block.get().size(), 0u);

    // resetClean leaves the reset value open to the next load.
    name.set(String(u"m"));
    // Inside a batch no save takes place that could clear the mark, so the false below comes from
    // resetClean itself.
    registry.beginUpdate();
    name.resetClean();
    EXPECT_FALSE(name.isModified());
    registry.endUpdate();
}

TEST_F(SettingTest, DeferredChangesWaitForTheDueSaveWhileImmediateOnesStoreAtOnce) {
    ManualTickSource ticks(1000);
    // The manual clock is installed before the registry exists, so the registry sees no other time
    // and the due save depends on advance alone.
    ScopedTickSource scoped(ticks);
    SettingsRegistry registry;
    IntSetting immediate(registry, u"Immediate");
    // The last argument makes the setting deferred: its set is cached and marked as modified, but
    // causes no save until one is due.
    IntSetting deferred(registry, u"Deferred", 0, true);
    registry.open(kFolder, 8);
    const std::uint32_t start = saves(registry);

    immediate.set(1);
    EXPECT_EQ(saves(registry), start + 1);
    EXPECT_FALSE(immediate.isModified());
    deferred.set(1);
    EXPECT_EQ(saves(registry), start + 1);
    EXPECT_TRUE(deferred.isModified());
    registry.beginUpdate();
    immediate.set(2);  // inside a batch an immediate change waits too
    EXPECT_EQ(saves(registry), start + 1);
    // Closing the batch writes the waiting change in one save, which makes two since the start.
    registry.endUpdate();
    EXPECT_EQ(saves(registry), start + 2);

    ticks.advance(300000);
    // With 300000 ticks gone the wait is over, so the same kind of set that only marked the
    // setting before now saves within the call.
    deferred.set(2);
    EXPECT_EQ(saves(registry), start + 3);
    EXPECT_FALSE(deferred.isModified());
    EXPECT_EQ(file(), "Immediate = 2\r\nDeferred = 2\r\n");
}

TEST_F(SettingTest, BinaryTextStopsAtTheFirstCharacterOutsideTheAlphabet) {
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    BinarySetting block(registry, u"Block");
    // The four characters before the exclamation mark give three bytes; what follows is ignored
    // although it would decode as well. Unlike the number kinds, a block keeps what it could read
    // and throws nothing.
    block.fromText(String(u"AQID!BAUG"));
    const ByteBuffer b = block.get();
    ASSERT_EQ(b.size(), 3u);
    EXPECT_EQ(b.byteAt(0), 1);
    EXPECT_EQ(b.byteAt(2), 3);
    EXPECT_EQ(file(), "Block = BACADA\r\n");
}

TEST_F(SettingTest, ConcurrentGetsAndSetsEndOnAWrittenValue) {
    SettingsRegistry registry;
    registry.open(kFolder, 8);
    IntSetting number(registry, u"Number", 0);
    StringSetting text(registry, u"Text", u"start");
    number.set(1);  // the notifier exists before the threads race
    constexpr std::uint32_t kThreads = 4;
    constexpr std::uint32_t kRounds = 40;
    // Encodes who wrote a value and when: thread 2 in round 39 gives 3039. Dividing by 1000 gives
    // the thread plus one and the remainder gives the round, so a number mixed from two writes
    // would most likely break the pattern.
    auto written = [](std::uint32_t thread, std::uint32_t round) { return 1000 * (thread + 1) + round; };
    std::atomic<int> strays{0};
    std::vector<std::thread> threads;
    for (std::uint32_t t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (std::uint32_t i = 0; i < kRounds; ++i) {
                number.set(written(t, i));
                text.set(String::fromUInt(written(t, i)));
                // Another thread may have written in between, so a thread cannot expect its own
                // value back, only one that some thread wrote.
                const std::uint32_t n = number.get();
                const std::uint32_t fromText = text.get().toUInt();
                // Strays are counted in an atomic and checked after the join, so the threads share
                // no other test state.
                if (n != 1 && (n < 1000 || n % 1000 >= kRounds)) ++strays;
                // Each thread has set the text before reading it, so the initial "start" can no
                // longer appear here.
                if (fromText < 1000 || fromText % 1000 >= kRounds) ++strays;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(strays.load(), 0);
    const std::uint32_t last = number.get();
    // The initial 1 is no longer accepted: the final value must carry a thread part from 1 to 4
    // and a round below 40.
    EXPECT_TRUE(last >= 1000 && last % 1000 < kRounds && last / 1000 <= kThreads) << last;
    // The file holds the values the settings ended on.
    registry.storage()->save();
    // The last value in the cache and the last one written must agree for both settings; a save
    // that stored an older value over a newer one would show here.
    EXPECT_EQ(file(), "Number = " + std::to_string(last) + "\r\nText = " + narrow(text.get()) + "\r\n");
}

}  // namespace
}  // namespace os
