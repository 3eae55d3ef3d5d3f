/*
 * Checks how layout files are read, filtered and shared, how keys are placed on the screen, and
 * when the set gives its memory back. The file tests describe layouts as small structs, turn them
 * into bytes with file() and pass them through read() to a KeyboardLayoutSet, then look at what
 * count() and layout() return. The geometry tests mostly fill a KeyboardLayout by hand: keys, then
 * cells, then computeExtents, and after that the sheet choice or the rectangles. The life tests go
 * through the process's memory registry, where a KeyboardLayoutUse or a running call of the set
 * holds a release back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "base/memory/MemoryPressure.h"
#include "base/system/Exception.h"
#include "ui/keyboard/KeyboardLayout.h"
#include "ui/keyboard/KeyboardLayoutSet.h"

namespace ui {
namespace {

// Layout files as the skin tool writes them, built byte by byte so that
// damaged variants are easy to make.
struct Key {
    // In these tests class 1 marks an image key, which is left out of sharing even when two
    // layouts carry the same one.
    std::uint8_t keyClass = 0;
    std::uint8_t type = 1;
    std::u16string chars, shifted, label;
};
struct Cell {
    // Index into the layout's keys, written as 32 bits. A cell of -1 has no key but still takes
    // its width in the row.
    std::int32_t key = -1;
    float width = 1.0f, height = 1.0f;
};
struct Height {
    // The aspect is 100 times width over height as a whole number: 800 x 600 gives 133, 480 x 272
    // gives 176. An aspect of 0 marks an entry for one exact screen, and width and height reach
    // the file for such an entry alone.
    std::uint32_t aspect = 0, width = 0, height = 0, percent = 0;
};
struct Layout {
    std::uint8_t kind = 0;
    std::uint16_t language = 0x409;
    std::u16string name = u"QWERTY v3";
    std::vector<Key> keys;
    // Nested as sheet, row, cell. The sheets are alternative arrangements of the same keys, of
    // which the layout picks one by the shape of the area.
    std::vector<std::vector<std::vector<Cell>>> sheets;
    std::vector<Height> heights;
};

void put8(std::string& o, std::uint32_t v) { o += static_cast<char>(v & 0xFF); }
void put16(std::string& o, std::uint32_t v) { put8(o, v), put8(o, v >> 8); }
void put32(std::string& o, std::uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); }
// The length is one byte that counts UTF-16 units, so a text here must stay within 255 units: put8
// keeps the low 8 bits while the loop would still write every unit.
void putText(std::string& o, const std::u16string& t) {
    put8(o, static_cast<std::uint32_t>(t.size()));
    for (char16_t c : t) put16(o, c);
}
// A factor of 1 costs a single 0 byte; other values are a 1 followed by the raw bits of the float.
// Copying the bits carries infinities, negative zero and NaN into the file unchanged, which the
// hostile cases rely on. NaN compares unequal to 1, so it takes the long form too.
void putFactor(std::string& o, float f) {
    if (f == 1.0f) return put8(o, 0);
    put8(o, 1);
    std::uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(o, bits);
}

// Writes all numbers low byte first. From version 2 on the file opens with the signature and a
// 32-bit version, which puts the layout count at offset 8; a version 1 file starts with the count
// itself.
std::string file(const std::vector<Layout>& layouts, std::int32_t version) {
    std::string o;
    if (version > 1) o += "KBRD", put32(o, static_cast<std::uint32_t>(version));
    put16(o, static_cast<std::uint32_t>(layouts.size()));
    for (const Layout& l : layouts) {
        put8(o, l.kind);
        put16(o, l.language);
        putText(o, l.name);
        put16(o, static_cast<std::uint32_t>(l.keys.size()));
        for (const Key& k : l.keys) {
            put8(o, k.keyClass), put8(o, k.type);
            putText(o, k.chars), putText(o, k.shifted), putText(o, k.label);
        }
        put16(o, static_cast<std::uint32_t>(l.sheets.size()));
        for (const auto& sheet : l.sheets) {
            put16(o, static_cast<std::uint32_t>(sheet.size()));
            for (const auto& row : sheet) {
                put16(o, static_cast<std::uint32_t>(row.size()));
                for (const Cell& c : row) {
                    put32(o, static_cast<std::uint32_t>(c.key));
                    putFactor(o, c.width), putFactor(o, c.height);
                }
            }
        }
        // Version 1 has no height table at all, not even a count of 0, so the next layout follows
        // the sheets directly.
        if (version < 2) continue;
        put16(o, static_cast<std::uint32_t>(l.heights.size()));
        for (const Height& h : l.heights) {
            put32(o, h.aspect);
            // The exact screen sits between the aspect and the percent, and exists from version 3
            // on. The same entry in a version 2 file is two numbers, 0 and the percent, and so
            // names no screen.
            if (version >= 3 && h.aspect == 0) put32(o, h.width), put32(o, h.height);
            put32(o, h.percent);
        }
    }
    return o;
}

// Two keys "a" and "b" on one row, the second twice as wide.
Layout smallLayout(std::uint16_t language = 0x409, std::u16string name = u"QWERTY v3") {
    Layout l;
    l.language = language;
    l.name = std::move(name);
    l.keys = {{0, 1, u"a", u"A", u""}, {0, 1, u"b", u"B", u""}};
    // One sheet of one row with two cells, 1 + 2 = 3 units wide and 1 high.
    l.sheets = {{{{0}, {1, 2.0f}}}};
    // 50 percent for screens near aspect 133, and 30 percent for exactly 480 x 272.
    l.heights = {{133, 0, 0, 50}, {0, 480, 272, 30}};
    return l;
}

// The filters are given explicitly, so the outcome does not hang on the keyboard settings stored
// in the process. The language filter is a list of four-digit hexadecimal codes, with ffff
// standing for the symbols layout.
void read(KeyboardLayoutSet& set, const std::string& bytes, bool alphabetic = true,
          const char16_t* languages = u"0409 ffff", const char16_t* name = u"QWERTY v3") {
    set.readFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), alphabetic,
                 os::String(languages), os::String(name));
}

TEST(KeyboardLayoutFile, VersionsSignatureAndHeightTables) {
    struct Case {
        const char* what;
        std::string bytes;
        std::int32_t layouts;
        double halfScreen;  // the fraction at 800 x 600 (aspect 133)
        double exact;       // the fraction at 480 x 272
    };
    // At 480 x 272 the two newer versions part ways. Version 2 cannot say which screen its second
    // entry means, so the 133 entry answers with 0.5, while version 3 finds the exact screen and
    // gives 0.3.
    const Case cases[] = {
        {"no signature: version 1, no height table", file({smallLayout()}, 1), 1, 0.0, 0.0},
        {"version 2: aspect and percent only", file({smallLayout()}, 2), 1, 0.5, 0.5},
        {"version 3: the aspect-0 entry carries its screen", file({smallLayout()}, 3), 1, 0.5, 0.3},
        {"version 6 is skipped whole", file({smallLayout()}, 6), 0, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardLayoutSet set;
        read(set, c.bytes);
        ASSERT_EQ(set.count(KeyboardLayout::kAlphabetic), c.layouts);
        if (c.layouts == 0) continue;
        KeyboardLayout* l = set.layout(0, KeyboardLayout::kAlphabetic);
        EXPECT_EQ(l->keyCount(), 2);
        // The file leaves the label text empty, so the label shown with shift is taken from the
        // shifted characters.
        EXPECT_EQ(l->key(1)->label(true), os::String(u"B"));
        EXPECT_DOUBLE_EQ(l->heightFraction(800, 600), c.halfScreen);
        EXPECT_DOUBLE_EQ(l->heightFraction(480, 272), c.exact);
        // The extents are ready after reading alone; layouts built by hand need a call of
        // computeExtents first.
        EXPECT_FLOAT_EQ(l->sheets()[0].width, 3.0f);
        EXPECT_FLOAT_EQ(l->sheets()[0].height, 1.0f);
    }
}

TEST(KeyboardLayoutFile, DamagedFilesThrowAndKeepWhatWasComplete) {
    const std::string whole = file({smallLayout(), smallLayout()}, 3);
    // Every cut inside the second layout fails; the first stays.
    const std::string first = file({smallLayout()}, 3);
    // A small layout takes 90 bytes here and the header 10, so the cuts run from 101 to 188 of 190
    // bytes. In steps of 3 they fall in the name, the keys, the cells and the height table, while
    // the count in the header still promises two layouts.
    for (std::size_t cut = first.size() + 1; cut < whole.size(); cut += 3) {
        KeyboardLayoutSet set;
        EXPECT_THROW(read(set, whole.substr(0, cut)), os::IOException) << cut;
        EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 1) << cut;
    }
    // A string whose length runs past the end.
    std::string longName = file({}, 3);
    // Offset 8 is the low byte of the layout count, after four bytes of signature and four of
    // version.
    longName[8] = 1;  // one layout
    // Kind 0, language 0x0409 and a name of 255 units of which none follows. The explicit length
    // of 4 is needed because the bytes begin with a zero, which would otherwise end the string at
    // once.
    longName += std::string("\x00\x09\x04\xFF", 4);
    KeyboardLayoutSet set;
    EXPECT_THROW(read(set, longName), os::IOException);
    // An empty entry and a count of 0 give nothing and no error.
    EXPECT_NO_THROW(read(set, std::string()));
    EXPECT_NO_THROW(read(set, file({}, 3)));
    // The same set took all three reads, so the 0 also shows that the layout with the overlong
    // name left nothing behind.
    EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 0);
}

TEST(KeyboardLayoutFile, CellsNamingNoKeyStayEmptyAndGetNoRectangle) {
    Layout l = smallLayout();
    // Indices past the keys, below -1, and one whose low 16 bits wrap to -1.
    l.sheets = {{{{0}, {7}, {-5}, {0x1FFFF}, {1}}}};
    KeyboardLayoutSet set;
    read(set, file({l}, 3));
    KeyboardLayout* layout = set.layout(0, KeyboardLayout::kAlphabetic);
    ASSERT_NE(layout, nullptr);
    // cell() takes column, row, sheet, whereas setCell() takes sheet, row, column; mixing them up
    // still compiles.
    for (std::int32_t c = 1; c <= 3; ++c) EXPECT_EQ(layout->cell(c, 0, 0).key, -1) << c;
    EXPECT_EQ(layout->cell(4, 0, 0).key, 1);
    std::vector<os::Rect> rects;
    layout->computeKeyRects(rects, 0, 0, 500, 100);
    // There is one rectangle per key, not per cell: two for this row of five cells.
    ASSERT_EQ(rects.size(), 2u);
    // The dropped cells still take their room: five units of 100 pixels.
    EXPECT_EQ(rects[0], os::Rect(0, 0, 100, 100));
    // Key 1 sits in the fifth cell, so it starts after four units, at 4 x 100 = 400.
    EXPECT_EQ(rects[1], os::Rect(400, 0, 500, 100));
}

TEST(KeyboardLayoutFile, LanguageAndNameFilters) {
    struct Case {
        const char* what;
        std::uint16_t language;
        std::u16string name;
        const char16_t* languages;
        bool accepted;
    };
    // A layout must pass both filters, with three ways round them: an empty name passes the name
    // filter, language 0 needs no entry in the list, and 0xFFFF is let in by the ffff of the list.
    const Case cases[] = {
        {"0x419 with both languages", 0x419, u"QWERTY v3", u"0409 0419 ffff", true},
        {"0x419 with 0409 only", 0x419, u"QWERTY v3", u"0409 ffff", false},
        {"the symbols layout", 0xFFFF, u"QWERTY v3", u"0409 ffff", true},
        {"any mix of cases in the name", 0x409, u"qwerty V3", u"0409 ffff", true},
        {"another name", 0x409, u"AZERTY", u"0409 ffff", false},
        {"no name", 0x409, u"", u"0409 ffff", true},
        {"language 0 always", 0, u"", u"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyboardLayoutSet set;
        read(set, file({smallLayout(c.language, c.name)}, 3), true, c.languages);
        EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), c.accepted ? 1 : 0);
    }
    // The lists the settings pages offer hold what the alphabetic files name, filtered or not.
    KeyboardLayoutSet set;
    read(set,
         file({smallLayout(0x409), smallLayout(0x419, u"AZERTY"), smallLayout(0xFFFF), smallLayout(0x409)},
              3));
    // Three of four are kept: the two for 0x409 and the symbols layout. The AZERTY one fails on
    // both its language and its name.
    EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 3);
    // 0x419 is listed although its layout was refused, 0x409 appears once although two layouts
    // have it, and the symbols code 0xFFFF is left out.
    EXPECT_EQ(set.languages(), (std::vector<std::uint16_t>{0x409, 0x419}));
    ASSERT_EQ(set.layoutNames().size(), 2u);
    // Names keep the order in which the file first brings them; sorted, AZERTY would come first.
    EXPECT_EQ(set.layoutNames()[1], os::String(u"AZERTY"));
    // Other files filter nothing but named or language layouts; kinds 1 and 5 are never stored.
    Layout pad = smallLayout(0, u"");
    pad.kind = 4;
    Layout special = pad;
    special.kind = 3;
    Layout odd = pad;
    odd.kind = 1;
    Layout odd5 = pad;
    odd5.kind = 5;
    KeyboardLayoutSet others;
    // Of the five layouts kind 4 goes to the general list, kind 3 to its own place and kinds 1 and
    // 5 nowhere. The last one is dropped because it carries a language and a name, which other
    // files may not.
    read(others, file({pad, special, odd, odd5, smallLayout(0x409)}, 3), false);
    EXPECT_EQ(others.count(KeyboardLayout::kOther), 1);
    EXPECT_NE(others.layout(0, KeyboardLayout::kSpecial3), nullptr);
    EXPECT_EQ(others.layout(0, KeyboardLayout::kSpecial2), nullptr);
}

TEST(KeyboardLayoutFile, EqualCharacterKeysAreShared) {
    Layout a = smallLayout();
    a.keys.push_back({0, 16, u"", u"", u"Eng"});
    a.keys.push_back({1, 1, u" ", u"", u"sp"});
    a.keys.push_back({0, 1, u"a", u"", u""});  // no shifted form: a different key
    Layout b = a;
    // The symbols code lets the second layout through the default filter while all its keys stay
    // equal to those of the first.
    b.language = 0xFFFF;
    KeyboardLayoutSet set;
    read(set, file({a, b}, 3));
    KeyboardLayout* la = set.layout(0, KeyboardLayout::kAlphabetic);
    KeyboardLayout* lb = set.layout(1, KeyboardLayout::kAlphabetic);
    ASSERT_TRUE(la && lb);
    // These compare pointers, so equality means one key object serves both layouts, not merely two
    // keys with the same text.
    EXPECT_EQ(la->key(0), lb->key(0));
    EXPECT_EQ(la->key(1), lb->key(1));
    EXPECT_NE(la->key(2), lb->key(2)) << "a language switch is never shared";
    EXPECT_NE(la->key(3), lb->key(3)) << "an image key is never shared";
    EXPECT_EQ(la->key(4), lb->key(4));
    EXPECT_NE(la->key(0), la->key(4));
    // The two full letters and the "a" without a shifted form. The switch and the image key are
    // not entered, and the second layout adds nothing.
    EXPECT_EQ(set.sharedKeyCount(), 3u);
}

TEST(KeyboardLayoutGeometry, SheetChoiceFollowsTheAreaShape) {
    KeyboardLayout layout(0, 0x409, os::String());
    const std::int32_t k =
        layout.addKey(std::make_shared<KeyboardKey>(1, os::String(u"x"), os::String(), os::String()));
    // A single key in column 9 of row 3 is enough: the nine empty cells before it count one unit
    // each, which makes the row 10 wide and the sheet 4 high.
    layout.setCell(0, 3, 9, k, 1.0f, 1.0f);   // 10 x 4
    layout.setCell(1, 3, 10, k, 1.0f, 1.0f);  // 11 x 4
    layout.computeExtents();
    EXPECT_FLOAT_EQ(layout.sheets()[0].width, 10.0f);
    EXPECT_FLOAT_EQ(layout.sheets()[1].width, 11.0f);
    // d is the width of a unit over its height. On the first sheet 480 / 10 = 48 over 160 / 4 = 40
    // gives 1.2; on the second 43.64 over 40 gives 1.0909.
    layout.chooseSheet(480, 160);  // d = 1.2 scores 1.008; d = 1.0909 wins
    EXPECT_EQ(layout.currentSheet(), 1);
    // Now the first sheet has square units, 400 / 10 = 40 by 40, and beats the 36.4 by 40 of the
    // second.
    layout.chooseSheet(400, 160);  // d = 1.0 against 0.909
    EXPECT_EQ(layout.currentSheet(), 0);
    // An empty area has no shape to compare, yet a valid sheet must remain current.
    layout.chooseSheet(0, 0);
    EXPECT_EQ(layout.currentSheet(), 0);
}

TEST(KeyboardLayoutGeometry, KeyRectanglesAndTallKeys) {
    KeyboardLayout layout(0, 0x409, os::String());
    for (char16_t c : std::u16string(u"abc"))
        layout.addKey(std::make_shared<KeyboardKey>(1, os::String::fromChar(c), os::String(), os::String()));
    layout.setCell(0, 0, 0, 0, 1.5f, 1.0f);
    layout.setCell(0, 0, 1, 1, 1.0f, 2.0f);
    // The cell without a key pushes "c" 1.5 units to the right, below the tall key "b".
    layout.setCell(0, 1, 0, -1, 1.5f, 1.0f);
    layout.setCell(0, 1, 1, 2, 1.0f, 1.0f);
    layout.computeExtents();
    std::vector<os::Rect> rects;
    // The widest row is 1.5 + 1 = 2.5 units, so a unit is 250 / 2.5 = 100 wide. Two rows share 101
    // pixels at 50 each, and the odd pixel stays unused at the bottom.
    layout.computeKeyRects(rects, 10, 20, 250, 101);
    // kw = 100, khi = 50.
    EXPECT_EQ(rects[0], os::Rect(10, 20, 160, 70));
    // Two units high, so it reaches from 20 to 120 and overlaps the rectangle of key 2 in the row
    // beneath.
    EXPECT_EQ(rects[1], os::Rect(160, 20, 260, 120));
    EXPECT_EQ(rects[2], os::Rect(160, 70, 260, 120));
    EXPECT_EQ(layout.findKeyForChar(u'c'), 2);
    EXPECT_EQ(layout.findKeyForChar(u'z'), -1);
}

TEST(KeyboardLayoutGeometry, GeneratedLayoutFromAllowedCharacters) {
    FilteredKeyboardLayout layout;
    const std::u16string_view characters = u"0123456789-";
    std::vector<char16_t> allowed(characters.begin(), characters.end());
    EXPECT_TRUE(layout.applyFilter(allowed));
    // Ten digits, the hyphen and a backspace that the allowed characters do not mention.
    ASSERT_EQ(layout.keyCount(), 12);
    const CellInfo hyphen = layout.cell(0, 2, 0);
    ASSERT_GE(hyphen.key, 0);
    EXPECT_EQ(layout.key(hyphen.key)->chars(false), os::String(u"-"));
    // Sheet 0 is the narrow arrangement, with a backspace two rows tall in column 5 and the hyphen
    // opening row 2. Sheet 1 is wider and has its backspace in column 10.
    EXPECT_EQ(layout.key(layout.cell(5, 0, 0).key)->type(), kKeyBackspace);
    EXPECT_FLOAT_EQ(layout.cell(5, 0, 0).height, 2.0f);
    EXPECT_EQ(layout.key(layout.cell(10, 0, 1).key)->type(), kKeyBackspace);
    EXPECT_EQ(layout.key(layout.cell(0, 0, 0).key)->chars(false), os::String(u"1"));
    // Letters arrive upper-cased and once; a space becomes an image key.
    layout.setFilter({u'a', u'A', u' '});
    EXPECT_TRUE(layout.isFixed());
    // Eleven keys stand ahead of the filter's own although it names no digit; "a" and "A" merge
    // into one key at index 11 and the space follows at 12.
    ASSERT_EQ(layout.keyCount(), 13);
    EXPECT_EQ(layout.key(11)->chars(false), os::String(u"A"));
    EXPECT_TRUE(layout.key(12)->isImageKey());
    EXPECT_FALSE(layout.applyFilter({u'x'})) << "a fixed filter stays";
}

struct CountingListener : KeyboardLayoutListener {
    int calls = 0;
    bool fail = false;
    void layoutsChanged() override {
        // Counted before the throw, so a failing listener still shows that it was called.
        ++calls;
        if (fail) throw os::IOException(u"listener failed");
    }
};

TEST(KeyboardLayoutSetLife, ResetTellsListenersAndMemoryWaitsForKeyboards) {
    KeyboardLayoutSet set;
    CountingListener first, second;
    first.fail = true;
    set.addListener(&first);
    set.addListener(&first);
    set.addListener(&second);
    read(set, file({smallLayout()}, 3));
    set.reset();
    // The layouts go before the listeners are told, and reset() swallows the exception. The set is
    // therefore empty even though the notice broke off at the first listener.
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "a failing listener ends the notice quietly";
    EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 0);
    // The set keeps plain pointers and outlives both listeners, which were declared after it, so
    // they must be taken off before the scope ends.
    set.removeListener(&first);
    set.removeListener(&second);

    // Through the registry, as a shortage of memory asks.
    read(set, file({smallLayout()}, 3));
    {
        KeyboardLayoutUse use(set);
        os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
        EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 1);
    }
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 0) << "an idle set gives its memory back";

    // A keyboard that took the set after the registry found it idle: the
    // registry's own count is one, the keyboard's a second.
    read(set, file({smallLayout()}, 3));
    os::CacheBase& holder = *set.memoryHolder();
    {
        // With the keyboard's count and that of the walk the holder is busy twice. release()
        // allows for the walk's own count only, so it must give back 0 bytes and leave the layout.
        KeyboardLayoutUse use(set);
        os::CacheWork walk(holder);
        EXPECT_EQ(holder.release(1), 0u);
        EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 1);
    }
    {
        os::CacheWork walk(holder);
        // The walk's count alone does not block the release, and the result is the amount given
        // back.
        EXPECT_GT(holder.release(1), 0u);
        EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 0);
    }
}

// The release may come from any thread while the application thread reads,
// lists and drops layouts; under the address sanitizer a release that runs
// in the middle of that work shows as a use of freed memory.
TEST(KeyboardLayoutSetLife, AReleaseFromAnotherThreadWaitsForTheSetsWork) {
    // The set must outlive the releaser, whose calls may reach it through the registry until the
    // join.
    KeyboardLayoutSet set;
    const std::string bytes =
        file({smallLayout(0x409), smallLayout(0x419, u"AZERTY"), smallLayout(0xFFFF)}, 3);
    std::atomic<bool> stop{false};
    std::atomic<int> releases{0};
    std::thread releaser([&] {
        while (!stop.load()) {
            os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
            releases.fetch_add(1);
        }
    });
    for (int round = 0; round < 400; ++round) {
        read(set, bytes, true, u"0409 0419 ffff");
        (void)set.languages();
        (void)set.layoutNames();
        // count() and layout() are separate calls, and a release may empty the set between them or
        // right after. The pointer is therefore dropped at once and not followed; a real user
        // would hold a KeyboardLayoutUse.
        for (std::int32_t i = 0; i < set.count(KeyboardLayout::kAlphabetic); ++i)
            (void)set.layout(i, KeyboardLayout::kAlphabetic);
        // Rounds 0, 7, 14 and so on up to 399 = 57 x 7, the last one. The loop thus ends with an
        // empty set, on which the exact count after the final read depends, since reading adds to
        // what is there.
        if (round % 7 == 0) set.reset();
    }
    // Bounded: the releaser keeps going until it has run at least a few times.
    while (releases.load() < 3) std::this_thread::yield();
    stop.store(true);
    // The thread uses the locals by reference, so it has to end before they do, and the checks
    // below need the set undisturbed.
    releaser.join();
    // Whatever the releases left, the set reads and lists whole again.
    read(set, bytes, true, u"0409 0419 ffff");
    EXPECT_EQ(set.languages(), (std::vector<std::uint16_t>{0x409, 0x419}));
    const std::vector<os::String> names = set.layoutNames();
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1], os::String(u"AZERTY"));
    // Two of three, as the AZERTY layout passes the language filter but not the name filter.
    EXPECT_EQ(set.count(KeyboardLayout::kAlphabetic), 2);
}

TEST(KeyboardLayoutGeometry, HostileFactorsKeepEveryKeyInsideTheArea) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::vector<Cell> row;
    };
    // The first row adds up to 4e6 + 2e5 - 4199999 = 1 unit if the negative width is believed,
    // which would make its first key millions of areas wide. In the last row two widths of 3e38
    // add up past the largest float, to infinity.
    const Case cases[] = {
        {"huge widths summing to one unit", {{0, 4e6f}, {1, 2e5f}, {2, -4.2e6f + 1}}},
        {"not numbers and no width", {{0, nan, nan}, {1, inf, -inf}, {2, 0.0f, -0.0f}}},
        {"a sliver of height", {{0, 1.0f, 1e-30f}, {1, 3e38f, 3e38f}, {2, 3e38f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Layout l = smallLayout();
        // The rows above name keys 0 to 2, and the small layout brings two.
        l.keys.push_back({0, 1, u"c", u"", u""});
        // One sheet of two rows; the second row is a plain cell that shows key 0 again.
        l.sheets = {{c.row, {{0}}}};
        KeyboardLayoutSet set;
        read(set, file({l}, 3));
        KeyboardLayout* layout = set.layout(0, KeyboardLayout::kAlphabetic);
        ASSERT_NE(layout, nullptr);
        for (const KeySize& size : layout->sizes()) {
            EXPECT_TRUE(std::isfinite(size.width) && size.width > 0);
            EXPECT_TRUE(std::isfinite(size.height) && size.height > 0);
        }
        const os::Rect area(10, 20, 490, 120);
        layout->chooseSheet(area.width(), area.height());
        std::vector<os::Rect> rects;
        layout->computeKeyRects(rects, area.x0, area.y0, area.width(), area.height());
        for (const os::Rect& r : rects) {
            EXPECT_TRUE(r.x0 >= area.x0 && r.x1 <= area.x1 && r.x0 <= r.x1) << r.x0 << ".." << r.x1;
            EXPECT_TRUE(r.y0 >= area.y0 && r.y1 <= area.y1 && r.y0 <= r.y1) << r.y0 << ".." << r.y1;
        }
    }
    // A factor that is no positive number counts as a whole unit; equal sizes share one entry.
    KeyboardLayout layout(0, 0x409, os::String());
    // -1 stands for the plain size of 1 x 1, which needs no entry. The negative width becomes 1
    // here, and so do NaN and 0 in the next call.
    EXPECT_EQ(layout.sizeIndex(-4.2e6f + 1, 1.0f), -1);
    EXPECT_EQ(layout.sizeIndex(nan, 0.0f), -1);
    EXPECT_EQ(layout.sizeIndex(2.0f, 1.0f), 0);
    EXPECT_EQ(layout.sizeIndex(1.0f, 2.0f), 1);
    // The height of -1 counts as 1, so this is 2 x 1 again and finds entry 0.
    EXPECT_EQ(layout.sizeIndex(2.0f, -1.0f), 0);
    EXPECT_EQ(layout.sizes().size(), 2u);
}

TEST(KeyboardLayoutFile, HeightPercentsOutsideOneToHundredAreIgnored) {
    Layout l = smallLayout();
    // 800 x 600 is aspect 133, whose own entry is out of range, and so is the one for 120. That
    // leaves 150 with its 40 percent. For 480 x 272, aspect 176, both the exact screen and the
    // close 177 are ruled out, and 150 answers again.
    l.heights = {{133, 0, 0, 0x7FFFFFFF},
                 {0, 480, 272, 101},
                 {177, 0, 0, 0},
                 {150, 0, 0, 40},
                 {120, 0, 0, 0xFFFFFFFF}};
    KeyboardLayoutSet set;
    read(set, file({l}, 3));
    KeyboardLayout* layout = set.layout(0, KeyboardLayout::kAlphabetic);
    ASSERT_NE(layout, nullptr);
    EXPECT_DOUBLE_EQ(layout->heightFraction(800, 600), 0.4) << "the nearest usable aspect";
    EXPECT_DOUBLE_EQ(layout->heightFraction(480, 272), 0.4)
        << "the exact entry asks for more than the screen";
    l.heights = {{133, 0, 0, 0x7FFFFFFF}};
    KeyboardLayoutSet only;
    read(only, file({l}, 3));
    // 0 means that no entry is usable, the same answer as for a file without a height table.
    EXPECT_DOUBLE_EQ(only.layout(0, KeyboardLayout::kAlphabetic)->heightFraction(800, 600), 0.0);
}

}  // namespace
}  // namespace ui
