/*
 * Drives a whole keyboard with pointer, key and activation events and checks the key commands it
 * posts, its popup, its switches and its height. The fixture installs its own layout set as the
 * current one; load() fills it from bytes made by layoutBytes() and fileOf(), and make() then
 * creates the keyboard under a root widget and lays it out. Taps aim at the key rectangles, so
 * they need that layout pass. The later tests replace the toolkit's skin provider to serve whole,
 * cut or oversized files, and put the earlier provider back themselves.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "graphics/testing/FakeSkin.h"
#include "graphics/testing/SkinFileServer.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/UIEvent.h"
#include "ui/core/Widget.h"
#include "ui/keyboard/Keyboard.h"
#include "ui/keyboard/KeyboardLayoutSet.h"
#include "ui/testing/Gestures.h"
#include "ui/testing/RecordingCanvas.h"

namespace ui {
namespace {

// The unnamed namespace keeps these helpers and the structs below apart from those of the same
// name in other test sources.
void put8(std::string& o, std::uint32_t v) { o += static_cast<char>(v & 0xFF); }
void put16(std::string& o, std::uint32_t v) { put8(o, v), put8(o, v >> 8); }
void put32(std::string& o, std::uint32_t v) { put16(o, v & 0xFFFF), put16(o, v >> 16); }
void putText(std::string& o, const std::u16string& t) {
    put8(o, static_cast<std::uint32_t>(t.size()));
    for (char16_t c : t) put16(o, c);
}

struct Key {
    std::uint8_t keyClass;
    std::uint8_t type;
    std::u16string chars, shifted, label;
};

// The aspect must not be 0 here: in a version 3 file that would announce a screen width and
// height, which layoutBytes() does not write.
struct HeightEntry {
    std::uint32_t aspect, percent;
};

// One layout of one row, every key one unit wide.
std::string layoutBytes(std::uint16_t language, const std::vector<Key>& keys,
                        const std::vector<HeightEntry>& heights = {}) {
    std::string o;
    // Kind 0 with an empty name, which passes any name filter, so the language alone decides
    // whether the layout is taken.
    put8(o, 0), put16(o, language), putText(o, u"");
    put16(o, static_cast<std::uint32_t>(keys.size()));
    for (const Key& k : keys) {
        put8(o, k.keyClass), put8(o, k.type);
        putText(o, k.chars), putText(o, k.shifted), putText(o, k.label);
    }
    // One sheet, one row, and as many cells as there are keys.
    put16(o, 1), put16(o, 1), put16(o, static_cast<std::uint32_t>(keys.size()));
    // Cell i shows key i. The two zero bytes say that width and height are one unit, so the keys
    // share the keyboard's width evenly.
    for (std::size_t i = 0; i < keys.size(); ++i)
        put32(o, static_cast<std::uint32_t>(i)), put8(o, 0), put8(o, 0);
    put16(o, static_cast<std::uint32_t>(heights.size()));
    for (const HeightEntry& h : heights) put32(o, h.aspect), put32(o, h.percent);
    return o;
}

// Written as version 3, so each layout must end with a height count, even when that is 0.
std::string fileOf(const std::vector<std::string>& layouts) {
    std::string o = "KBRD";
    put32(o, 3);
    put16(o, static_cast<std::uint32_t>(layouts.size()));
    for (const std::string& l : layouts) o += l;
    return o;
}

// The tests address these keys by index: 0 to 2 type characters, 3 is backspace, 4 shift, 5 the
// language switch, 6 the symbols switch and 8 the gap. Reordering them changes what the taps mean.
const std::vector<Key> kLetters = {
    {0, 1, u"a", u"A", u""},  {0, 1, u"e\u00e9\u00e8", u"E", u""},
    {0, 1, u"7", u"", u""},   {1, 3, u"", u"", u""},
    {1, 19, u"", u"", u""},   {0, 16, u"", u"", u""},
    {0, 17, u"", u"", u"12"}, {1, 20, u"", u"", u""},
    {0, 21, u"", u"", u""},
};

struct CountingListener : KeyboardLayoutListener {
    int calls = 0;
    void layoutsChanged() override { ++calls; }
};

// The current set and the language setting are shared by the whole process, so SetUp and TearDown
// must stay paired. The set is installed before a keyboard can be made, and the keyboard is
// deleted while the set is still there.
class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override {
        settings::Settings& s = settings::Settings::instance();
        // Kept because a tap on the language switch writes this setting; without restoring it
        // later tests would start in another language.
        savedLanguage_ = s.KbrdCurrentLang.get();
        s.KbrdCurrentLang.set(0x409);
        KeyboardLayoutSet::setCurrent(&set_);
        root_.setSize({480, 272});
    }
    void TearDown() override {
        // The root must let go of the keyboard before it is deleted, and both steps come before
        // the set is withdrawn.
        root_.removeChild(keyboard_);
        delete keyboard_;
        // The set is a member and is not owned by the installer, so the pointer to it has to go
        // before the fixture does.
        KeyboardLayoutSet::setCurrent(nullptr);
        settings::Settings::instance().KbrdCurrentLang.set(savedLanguage_);
    }

    // Both languages and the symbols layout are let through here; which of them a test gets
    // depends on the layouts it passes. Call it before make(), which expects to find them.
    void load(const std::vector<std::string>& layouts) {
        const std::string bytes = fileOf(layouts);
        set_.readFile(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), true,
                      os::String(u"0409 0419 ffff"), os::String(u"QWERTY v3"));
    }

    MultiLayoutKeyboard* make(std::int32_t kind = 0) {
        keyboard_ = Keyboard::create(nullptr, kind);
        root_.addChild(keyboard_);
        keyboard_->setScreenSize(480, 272);
        keyboard_->setPosition({0, 100});
        // A height of 0 leaves the choice to the keyboard, which takes it from the layout's height
        // table or its usual share of the screen.
        keyboard_->setSize({480, 0});
        // Works out the key rectangles that middleOf() reads.
        keyboard_->layout();
        return keyboard_;
    }

    // Valid for the layout now shown: after a switch of language or symbols the rectangles belong
    // to the new layout.
    Point middleOf(std::int32_t key) const {
        const Rect r = keyboard_->keyRects()[static_cast<std::size_t>(key)];
        return {(r.x0 + r.x1) / 2, (r.y0 + r.y1) / 2};
    }

    // Press at one point and release at another; the key commands posted.
    std::vector<std::pair<std::int32_t, os::String>> tap(Point down, Point up) {
        return commandsOf(testing::pressRelease(&root_, down, up));
    }
    std::vector<std::pair<std::int32_t, os::String>> tapKey(std::int32_t key) {
        return tap(middleOf(key), middleOf(key));
    }
    static std::vector<std::pair<std::int32_t, os::String>> commandsOf(UIEvent& event) {
        std::vector<std::pair<std::int32_t, os::String>> out;
        for (std::uint32_t i = 0; i < event.commands.size(); ++i) {
            // The id is checked first because the cast below is unchecked and other kinds of
            // command may be in the list.
            if (event.commands[i]->id != KeyDelegate::kId) continue;
            const auto* c = static_cast<const KeyDelegate*>(event.commands[i]);
            out.emplace_back(c->type, c->text);
        }
        return out;
    }
    // The same filter for commands that the gesture helper has collected, which are reached by
    // reference instead of by pointer.
    static std::vector<std::pair<std::int32_t, os::String>> commandsOf(const testing::Posted& posted) {
        std::vector<std::pair<std::int32_t, os::String>> out;
        for (std::size_t i = 0; i < posted.size(); ++i) {
            if (posted[i].id != KeyDelegate::kId) continue;
            const auto& c = static_cast<const KeyDelegate&>(posted[i]);
            out.emplace_back(c.type, c.text);
        }
        return out;
    }

    KeyboardLayoutSet set_;
    Widget root_;
    MultiLayoutKeyboard* keyboard_ = nullptr;
    std::int32_t savedLanguage_ = 0;
};

using Commands = std::vector<std::pair<std::int32_t, os::String>>;

TEST_F(KeyboardTest, TapsTypeAndShiftLastsOneCharacter) {
    load({layoutBytes(0x409, kLetters), layoutBytes(0xFFFF, kLetters)});
    make();
    ASSERT_EQ(keyboard_->currentLayout()->language(), 0x409);
    // The type of a command is the type of the key, here 1 for a character, and its text is what
    // was typed.
    EXPECT_EQ(tapKey(0), (Commands{{1, os::String(u"a")}}));
    // Shift posts its own command with an empty text besides changing the state.
    EXPECT_EQ(tapKey(4), (Commands{{19, os::String()}}));
    EXPECT_TRUE(keyboard_->shift());
    EXPECT_EQ(tapKey(0), (Commands{{1, os::String(u"A")}}));
    // The typed character used the shift up, so the next letter is small again.
    EXPECT_FALSE(keyboard_->shift());
    EXPECT_EQ(tapKey(3), (Commands{{3, os::String()}}));
    // Released outside the pressed key: nothing.
    EXPECT_TRUE(tap(middleOf(0), middleOf(2)).empty());
    // A drag onto another key moves the press there.
    UIEvent press(UIEvent::kPress, middleOf(0));
    Widget::offerEvent(&root_, press);
    UIEvent drag(UIEvent::kDrag, middleOf(2));
    // A drag carries its present position apart from the point it was built with.
    drag.current = middleOf(2);
    Widget::offerEvent(&root_, drag);
    EXPECT_EQ(keyboard_->pressedKey(), 2);
    // Activation releases the pressed key without a position.
    UIEvent activate(UIEvent::kActivate);
    // An activation has no position to find a widget by, so the target is named directly.
    activate.target = keyboard_;
    Widget::offerEvent(&root_, activate);
    // The press began on "a" and was dragged to key 2, so "7" is typed.
    EXPECT_EQ(commandsOf(activate), (Commands{{1, os::String(u"7")}}));
    // The gap key is never enabled and never typed.
    EXPECT_FALSE(keyboard_->isKeyEnabled(8));
}

TEST_F(KeyboardTest, AllowedCharactersAndAlternatives) {
    load({layoutBytes(0x409, kLetters)});
    make();
    // A long tap on a key of three characters offers them all.
    UIEvent press(UIEvent::kPress, middleOf(1));
    // The press comes first: the long tap offers the characters of the key that is held down.
    Widget::offerEvent(&root_, press);
    UIEvent hold(UIEvent::kLongTap, middleOf(1));
    Widget::offerEvent(&root_, hold);
    ASSERT_NE(keyboard_->popup(), nullptr);
    EXPECT_EQ(keyboard_->popup()->chars().length(), 3u);
    // The popup ends at or above the top of its key, so the finger does not cover the choices.
    EXPECT_LE(keyboard_->popup()->outer().y1, keyboard_->keyRects()[1].y0);
    // Dragging over the second choice and releasing types it, wherever the key is.
    const Rect inner = keyboard_->popup()->inner();
    // Three choices share the inner width, so its middle lies in the second, index 1.
    const Point second{inner.x0 + inner.width() / 2, (inner.y0 + inner.y1) / 2};
    // The popup stands above the keyboard: the pressed keyboard keeps the pointer.
    UIEvent drag(UIEvent::kDrag, second);
    drag.target = keyboard_;
    Widget::offerEvent(&root_, drag);
    EXPECT_EQ(keyboard_->popup()->selected(), 1);
    UIEvent release(UIEvent::kRelease, second);
    release.target = keyboard_;
    Widget::offerEvent(&root_, release);
    // The choice is typed instead of the key's first character "e", although the release falls
    // outside the key itself.
    EXPECT_EQ(commandsOf(release), (Commands{{1, os::String(u"\u00e9")}}));
    EXPECT_EQ(keyboard_->popup(), nullptr);

    // Only digits: letters are disabled and a long tap opens nothing.
    const os::String digits(u"0123456789");
    keyboard_->setAllowedChars(&digits);
    EXPECT_FALSE(keyboard_->isKeyEnabled(0));
    // None of its three characters is a digit. A key stays enabled as long as at least one of its
    // characters is allowed.
    EXPECT_FALSE(keyboard_->isKeyEnabled(1));
    EXPECT_TRUE(keyboard_->isKeyEnabled(2));
    EXPECT_TRUE(tapKey(0).empty());
    // Two of the key's characters allowed: the choice opens with those two.
    const os::String two(u"e\u00e8");
    // Key 1 offers three characters, and the middle one is missing from this list.
    keyboard_->setAllowedChars(&two);
    UIEvent press2(UIEvent::kPress, middleOf(1));
    Widget::offerEvent(&root_, press2);
    UIEvent hold2(UIEvent::kLongTap, middleOf(1));
    Widget::offerEvent(&root_, hold2);
    ASSERT_NE(keyboard_->popup(), nullptr);
    EXPECT_EQ(keyboard_->popup()->chars(), os::String(u"e\u00e8"));
    const os::String one(u"e");
    keyboard_->setAllowedChars(&one);
    keyboard_->layout();
    UIEvent hold3(UIEvent::kLongTap, middleOf(1));
    // The key is marked as pressed directly, without another press event, so that the long tap has
    // a key to work on.
    keyboard_->setPressedKey(1);
    Widget::offerEvent(&root_, hold3);
    // With "e" alone allowed there is nothing to choose between, so the popup stays shut.
    EXPECT_EQ(keyboard_->popup(), nullptr);
    EXPECT_FALSE(keyboard_->isCharAllowed(u'\t'));
}

TEST_F(KeyboardTest, LanguageAndSymbolsSwitches) {
    load({layoutBytes(0x409, kLetters), layoutBytes(0x419, kLetters), layoutBytes(0xFFFF, kLetters)});
    make();
    KeyboardKey* language = keyboard_->currentLayout()->key(5);
    // The file gives this key no label; the text comes from the keyboard and changes with the
    // language it would switch to.
    const os::String russian = keyboard_->currentLayout()->key(5)->label(false);
    EXPECT_FALSE(russian.isEmpty());
    EXPECT_EQ(keyboard_->nextLanguage(false), 0x419);
    EXPECT_EQ(keyboard_->currentLayout()->key(6)->label(false), os::String(u"12"));
    EXPECT_TRUE(keyboard_->isKeyEnabled(6));

    // The tap changes the layout and also stores the language in the settings, which is where a
    // later keyboard finds it.
    tapKey(5);
    EXPECT_EQ(keyboard_->currentLayout()->language(), 0x419);
    EXPECT_EQ(settings::Settings::instance().KbrdCurrentLang.get(), 0x419);
    // The order wraps round from the last language to the first, and the symbols layout takes no
    // part in it.
    EXPECT_EQ(keyboard_->nextLanguage(false), 0x409);
    EXPECT_NE(keyboard_->currentLayout()->key(5)->label(false), russian);
    // A shared key would carry one label for both layouts, while each needs its own.
    EXPECT_NE(keyboard_->currentLayout()->key(5), language) << "language keys are never shared";

    tapKey(6);
    EXPECT_TRUE(keyboard_->isSymbolsMode());
    // The switch names where it leads: "12" from the letters, "ab" from the symbols.
    EXPECT_EQ(keyboard_->currentLayout()->key(6)->label(false), os::String(u"ab"));
    EXPECT_EQ(keyboard_->nextLanguage(false), 0x409) << "counted from the layout left for the symbols";
    // The way back leads to the language left before, not to the first layout.
    tapKey(6);
    EXPECT_EQ(keyboard_->currentLayout()->language(), 0x419);
}

TEST_F(KeyboardTest, NoSymbolsLayoutDisablesTheSwitch) {
    load({layoutBytes(0x409, kLetters)});
    make();
    // The file has no 0xFFFF layout, so the symbols switch leads nowhere.
    EXPECT_FALSE(keyboard_->isKeyEnabled(6));
    EXPECT_FALSE(keyboard_->isKeyEnabled(5)) << "no other language";
}

TEST_F(KeyboardTest, HeightPhysicalKeysAndLayoutResets) {
    load({layoutBytes(0x409, kLetters)});
    make();
    // 0.475 x 272 = 129.2, cut to 129.
    EXPECT_EQ(keyboard_->height(), 129) << "0.475 of 272 without a height entry";
    // A physical Backspace while it is disabled goes on to the dialog.
    keyboard_->setBackspaceEnabled(false);
    EXPECT_FALSE(keyboard_->isKeyEnabled(3));
    UIEvent key(UIEvent::kKey);
    // The key code goes in the high byte; 8 is the backspace code and the low byte stays 0, for no
    // character.
    key.key = static_cast<std::uint16_t>(8 << 8);
    key.target = keyboard_;
    keyboard_->handleEvent(key);
    // An event left at 0 is free for the next handler, so the dialog can use the key itself.
    EXPECT_EQ(key.handled, 0);
    keyboard_->setBackspaceEnabled(true);
    UIEvent key2(UIEvent::kKey);
    key2.key = static_cast<std::uint16_t>(8 << 8);
    keyboard_->handleEvent(key2);
    // A physical backspace posts the same command as a tap on the key with that function.
    EXPECT_EQ(commandsOf(key2), (Commands{{3, os::String()}}));
    // The layout has no "x", so physical typing does not depend on the keys shown.
    EXPECT_EQ(commandsOf(testing::typeText(*keyboard_, u"x").posted), (Commands{{1, os::String(u"x")}}));

    // The set is held while the keyboard lives: memory pressure leaves it alone.
    os::MemoryPressure::instance().release(os::MemoryPressure::Everything);
    // The keyboard holds a KeyboardLayoutUse, without which the release would free the layout it
    // is drawing from.
    EXPECT_NE(keyboard_->currentLayout(), nullptr);
    // A reset drops the layouts; the keyboard reloads (nothing to load here) and shows no keys.
    set_.reset();
    // reset() does not wait for keyboards as the memory release does. It drops the layouts and
    // notifies, and the keyboard must give up its pointer in that call.
    EXPECT_EQ(keyboard_->currentLayout(), nullptr);
    EXPECT_TRUE(tap({10, 110}, {10, 110}).empty());
}

TEST_F(KeyboardTest, GeneratedCapitalsKeyboard) {
    // No file is loaded first: this kind is built in memory and exists even before any characters
    // are set.
    make(KeyboardLayout::kGenerated);
    ASSERT_NE(keyboard_->currentLayout(), nullptr);
    const os::String allowed(u"0123456789-");
    keyboard_->setAllowedChars(&allowed);
    ASSERT_EQ(keyboard_->currentLayout()->keyCount(), 12);
    // Looked up by character, since the place of a key in a generated layout follows from the
    // filter.
    const std::int32_t hyphen = keyboard_->currentLayout()->findKeyForChar(u'-');
    ASSERT_GE(hyphen, 0);
    // The new filter replaced the keys, and their rectangles are there without another call of
    // layout().
    EXPECT_FALSE(keyboard_->keyRects()[static_cast<std::size_t>(hyphen)].isEmpty());
    EXPECT_EQ(tapKey(hyphen), (Commands{{1, os::String(u"-")}}));
}

// A height table that asks for a negative, an empty or a more than full screen
// gives the keyboard its usual share instead.
TEST_F(KeyboardTest, HostileHeightEntriesAreIgnored) {
    // The screen is aspect 176, so all four entries match it exactly and nothing but the range
    // check rules them out. 0x7FFFFFFF is the largest signed value and 0xFFFFFFFF reads as -1.
    load({layoutBytes(0x409, kLetters, {{176, 0x7FFFFFFF}, {176, 0}, {176, 250}, {176, 0xFFFFFFFF}})});
    make();
    EXPECT_EQ(keyboard_->height(), 129) << "0.475 of 272";
    keyboard_->setSize({480, 0});
    EXPECT_GT(keyboard_->height(), 0);
    EXPECT_LE(keyboard_->height(), 272);
}

// Serves one alphabetic layout file, cut short so that reading it fails.
class CutLayoutServer : public graphics::testing::SkinFileServer {
public:
    explicit CutLayoutServer(std::string bytes) : bytes_(std::move(bytes)) {}
    // Null says that there is no such file, which leaves one alphabetic file and none of the other
    // sort. The stream is made with new and handed to the caller.
    os::InputStream* openKeyboardLayout(const os::String& kind, std::int32_t n) override {
        if (n != 0 || !kind.equals(os::String(u"alpha"))) return nullptr;
        return new os::CMemoryInputStream(bytes_.data(), static_cast<std::uint32_t>(bytes_.size()));
    }

private:
    std::string bytes_;
};

TEST_F(KeyboardTest, ADamagedLayoutFileLeavesNoListenerBehind) {
    const std::string whole = fileOf({layoutBytes(0x409, kLetters), layoutBytes(0x419, kLetters)});
    // The last five bytes are the height count, the two unit flags and one byte of the key index,
    // so the data ends inside the last cell of the second layout.
    CutLayoutServer server(whole.substr(0, whole.size() - 5));
    graphics::SkinProvider* previous = Toolkit::skinProvider();
    Toolkit::setSkinProvider(&server);
    EXPECT_THROW(Keyboard::create(nullptr, KeyboardLayout::kAlphabetic), os::IOException);
    // Put back before anything else is checked, because the toolkit would otherwise keep a pointer
    // to a local.
    Toolkit::setSkinProvider(previous);
    // The keyboard that failed is gone: telling the set's listeners must not reach it.
    CountingListener after;
    // A listener that is known to be alive shows that the notice really ran. Had the failed
    // keyboard stayed registered, the same reset would call into a destroyed object.
    set_.addListener(&after);
    set_.reset();
    EXPECT_EQ(after.calls, 1);
    set_.removeListener(&after);
}

// A file at the cap is read; one byte more is refused unread.
TEST_F(KeyboardTest, ALayoutFileOverTheCapIsRefused) {
    EXPECT_EQ(KeyboardLayoutSet::kMaxFileBytes, 1u << 20);
    for (const std::uint64_t size :
         {KeyboardLayoutSet::kMaxFileBytes, KeyboardLayoutSet::kMaxFileBytes + 1}) {
        SCOPED_TRACE(size);
        std::string big = fileOf({layoutBytes(0x409, kLetters)});
        // The file announces one layout, so the zeros after it are not read as data, and size
        // alone decides between the two cases.
        big.resize(static_cast<std::size_t>(size), '\0');
        CutLayoutServer server(big);
        graphics::SkinProvider* previous = Toolkit::skinProvider();
        Toolkit::setSkinProvider(&server);
        // load() reads a kind once; the reset makes the second round read again instead of keeping
        // the result of the first.
        set_.reset();
        // The outcome is held in a variable so that the provider can be put back on both paths
        // before the checks.
        const bool refused = [&] {
            try {
                set_.load(KeyboardLayout::kAlphabetic);
                return false;
            } catch (const os::IOException&) {
                return true;
            }
        }();
        Toolkit::setSkinProvider(previous);
        // 1048576 bytes are taken and 1048577 are not.
        EXPECT_EQ(refused, size > KeyboardLayoutSet::kMaxFileBytes);
        EXPECT_EQ(set_.count(KeyboardLayout::kAlphabetic), refused ? 0 : 1);
    }
}

// A keyboard made before any skin reads no layout, and the layouts are
// read once a skin is there.
TEST_F(KeyboardTest, LayoutsAreReadOnceASkinIsThere) {
    CutLayoutServer server(fileOf({layoutBytes(0x409, kLetters)}));
    graphics::SkinProvider* previous = Toolkit::skinProvider();
    set_.reset();
    Toolkit::setSkinProvider(nullptr);
    // Without a provider the kind must not be marked as loaded, or the second load() would return
    // early and leave the count at 0.
    set_.load(KeyboardLayout::kAlphabetic);
    EXPECT_EQ(set_.count(KeyboardLayout::kAlphabetic), 0);
    Toolkit::setSkinProvider(&server);
    set_.load(KeyboardLayout::kAlphabetic);
    Toolkit::setSkinProvider(previous);
    EXPECT_EQ(set_.count(KeyboardLayout::kAlphabetic), 1);
}

// Counts the hints the keyboard would draw, without the skin images they need.
class HintProbe : public Keyboard {
public:
    using Keyboard::Keyboard;
    // Takes the place of the real drawing, so that painting needs no hint images and the calls can
    // be counted.
    void drawKeyHint(graphics::Canvas&) override { ++hints; }
    int hints = 0;
};

TEST_F(KeyboardTest, TheSkinsKeyboardFlagsDecideHintAndBackground) {
    load({layoutBytes(0x409, kLetters)});
    graphics::testing::ScopedSkin skin;
    skin.skin().setColour(61, 0xFF102030);
    skin.skin().setColour(62, 0xFF405060);
    // Built directly rather than through make(), so it gets its layout by hand. It is declared
    // after the skin and is thus destroyed while the skin is still in place.
    HintProbe keyboard(nullptr);
    keyboard.setLayout(set_.layout(0, KeyboardLayout::kAlphabetic));
    keyboard.setScreenSize(480, 272);
    keyboard.setSize({480, 0});
    keyboard.layout();
    // The hint belongs to the pressed key; with none pressed the counts would be 0 whatever the
    // flag says.
    keyboard.setPressedKey(0);
    struct Case {
        bool hints, flat;
        int hintsDrawn;
        std::size_t backgrounds;
    };
    // All four combinations, which shows the flags to be independent: the first alone decides the
    // hint, and the second alone removes the background.
    const Case cases[] = {{true, false, 1, 1}, {false, false, 0, 1}, {true, true, 1, 0}, {false, true, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "hints " << c.hints << ", flat " << c.flat);
        skin.skin().setKeyboardHints(c.hints);
        skin.skin().setFlatKeyboard(c.flat);
        keyboard.hints = 0;
        testing::RecordingCanvas canvas;
        keyboard.paint(canvas);
        EXPECT_EQ(keyboard.hints, c.hintsDrawn);
        std::size_t backgrounds = 0;
        // Only drawing over the keyboard's full bounds counts as a background; the smaller
        // rectangles of single keys are passed over.
        for (const auto& call : canvas.calls())
            if ((call.op == "gradient" || call.op == "fill") && call.rect == keyboard.bounds()) ++backgrounds;
        EXPECT_EQ(backgrounds, c.backgrounds);
    }
}

}  // namespace
}  // namespace ui
