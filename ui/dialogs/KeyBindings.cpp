/*
 * Turns a key press into offers of program actions, using one table that gives each action the
 * index of a key in keyList. KeyBindings::init must run first: it fills keyList, resolves the
 * default bindings against it and then loads the stored ones, because both tables hold indices
 * that mean nothing without that list. load and save translate between those indices and
 * fixed-size records that hold the key's code, direction and extra value, so stored bindings do
 * not depend on the order of the list. A lookup from a key to its actions scans the table from
 * action 0 upwards, which makes the lowest action come first when several share a key.
 */
#include "ui/dialogs/KeyBindings.h"

#include "base/collections/ByteBuffer.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace ui {

namespace {

// Must stay constexpr: the constinit tables below need a start value known at compile time, or
// they no longer build.
constexpr ActionBindingTable unsetBindings() {
    ActionBindingTable table{};
    for (ActionBinding& b : table) b = ActionBinding{-1, 1};
    return table;
}

// An unbound action as the stored form leaves it: every byte 0xFF.
constexpr ActionBinding kCleared{-1, 0xFF};

// Indices without a name (none at present between 0 and 64) hold null.
constexpr const char16_t* kActionNames[kActionCount] = {
    u"Up",
    u"Down",
    u"To the left",
    u"To the right",
    u"Close menu or dialog",
    u"Increase",
    u"Decrease",
    u"First keypad element",
    u"Second keypad element ",
    u"Third keypad element",
    u"Fourth keypad element",
    u"Begin route",
    u"Insert to route",
    u"Add to route",
    u"Go!",
    u"Object properties",
    u"Way point action",
    u"Go to search results",
    u"Main menu",
    u"Menu Find",
    u"Menu Compass",
    u"Menu Route",
    u"Information on buttons",
    u"Search by address",
    u"Waypoints",
    u"Search history",
    u"Search for nearest",
    u"Go to the map",
    u"Go to the page \"Route\"",
    u"Go to the page \"Gauges\"",
    u"Go to the page \"Satellites\"",
    u"Go to the next page",
    u"Go to the previous page",
    u"Go!",
    u"Go to work",
    u"Go home",
    u"Edit",
    u"Create waypoint",
    u"Turn on/off GPS",
    u"Toggle GPS on/off manually",
    u"Turn off autorouting",
    u"Turn voice on/off",
    u"Make sound louder",
    u"Make sound quieter",
    u"Change map view",
    u"Tap",
    u"Turn on/off traffic jams",
    u"Start moving the map",
    u"Finish moving the map",
    u"Define basic zoom",
    u"Move map upwards",
    u"Move map upwards and to the right",
    u"Move map to the right",
    u"Move map downwards and to the right",
    u"Move map downwards",
    u"Move map downwards and to the left",
    u"Move map to the left",
    u"Move map upwards and to the left",
    u"Next waypoint",
    u"Avoid",
    u"Exit",
    u"Redraw the map",
    u"Route properties",
    u"Open atlas",
    u"Turn on/off map buttons focus",
};

// One built-in key, with the single press init gives it; the extra value is 0 for each of them.
struct KeyDefinition {
    const char16_t* name;
    std::int32_t code;
    bool pressed;
};

// Up and Down fire on the key going down so that holding them repeats; the
// others fire on release.
constexpr KeyDefinition kKeys[] = {
    {u"Esc", 3, false}, {u"Down", 40, true},  {u"Right", 39, false},
    {u"Up", 38, true},  {u"Left", 37, false}, {u"Tab", 9, false},
};

// Names its key by text instead of by index, so reordering kKeys does not change which key an
// action gets.
struct DefaultBinding {
    int action;
    const char16_t* key;
    std::uint8_t marked;
};

// Names must match kKeys exactly, since an unmatched one leaves its action unbound. Action 31 is
// "Go to the next page", put on Tab as the one marked default.
constexpr DefaultBinding kDefaults[] = {
    {0, u"Up", 0}, {1, u"Down", 0}, {2, u"Left", 0}, {3, u"Right", 0}, {4, u"Esc", 0}, {31, u"Tab", 1},
};

// Searches keyList, not kKeys, so it gives -1 for everything until init has filled the list.
int keyIndexByName(const char16_t* name) {
    const os::String wanted(name);
    for (std::uint32_t i = 0; i < keyList.size(); ++i) {
        if (keyList[i].name == wanted) return static_cast<int>(i);
    }
    return -1;
}

// Assembled from bytes, so the result does not depend on the machine's byte order or on alignment.
// Widening to unsigned first keeps the shift by 24 defined when the top bit is set: 2A 00 00 00
// reads as 42 and four FF bytes as -1.
std::int32_t readInt32(const std::uint8_t* p) {
    const std::uint32_t v = std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16) |
                            (std::uint32_t{p[3]} << 24);
    return static_cast<std::int32_t>(v);
}

// Inverse of readInt32. Going through unsigned gives negative values their two's complement bytes.
void writeInt32(std::uint8_t* p, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
    p[2] = static_cast<std::uint8_t>(v >> 16);
    p[3] = static_cast<std::uint8_t>(v >> 24);
}

}  // namespace

constinit os::Vector<KeyRecord> keyList;
constinit ActionBindingTable actionBindings = unsetBindings();
constinit ActionBindingTable defaultBindings = unsetBindings();

// A key starts with one way of pressing it; more can be appended to entries, and the searches
// below look at each of them.
KeyRecord::KeyRecord(const os::String& name, std::int32_t code, bool pressed, std::int32_t extra)
    : name(name) {
    entries.pushBack(KeyEntry{code, static_cast<std::uint8_t>(pressed ? 1 : 0), extra});
}

void KeyBindings::init() {
    // Emptied first so that a second init rebuilds the list instead of appending to it. The list
    // must be complete before the defaults and load run, as both look up keys in it.
    keyList.clearAndFree();
    keyList.reserve(static_cast<std::uint32_t>(std::size(kKeys)));
    for (const KeyDefinition& key : kKeys)
        keyList.pushBack(KeyRecord(os::String(key.name), key.code, key.pressed, 0));

    // Unbound defaults get the same cleared form load uses, so the two tables can be compared
    // directly.
    defaultBindings.fill(kCleared);
    for (const DefaultBinding& d : kDefaults) {
        defaultBindings[static_cast<std::size_t>(d.action)] = ActionBinding{keyIndexByName(d.key), d.marked};
    }

    // A failed load leaves actionBindings as it was, so the defaults have to be copied in here.
    if (!load()) actionBindings = defaultBindings;
}

bool KeyBindings::load() {
    const os::ByteBuffer block = settings::Settings::instance().KeyBinds.get();
    const std::uint32_t size = block.size();
    // 30 bytes leave a remainder of 10 and are refused; 40 bytes are two records. The check also
    // guarantees that the loop below reads whole records only.
    if (size == 0 || size % kRecordSize != 0) return false;

    // Actions without a record end up unbound, not on their default key.
    actionBindings.fill(kCleared);
    for (std::uint32_t at = 0; at < size; at += kRecordSize) {
        const std::uint8_t* record = block.at(at);
        const std::int32_t action = readInt32(record);
        // Only this record is skipped; the ones after it still load.
        if (action < 0 || action >= kActionCount) continue;
        ActionBinding& binding = actionBindings[static_cast<std::size_t>(action)];
        // An unknown key gives -1, yet the mark is still taken from the record, so such an action
        // holds 0 or 1 there instead of the cleared 0xFF. A later record for the same action
        // replaces an earlier one.
        binding.keyIndex =
            findKey(readInt32(record + 8), readInt32(record + 12) != 0, readInt32(record + 16));
        binding.marked = readInt32(record + 4) != 0 ? 1 : 0;
    }
    return true;
}

// Counts first, then fills. Both loops must skip by the same test, or the records would not fit
// the block: six bound actions make 6 * 20 = 120 bytes.
void KeyBindings::save() {
    std::uint32_t count = 0;
    for (const ActionBinding& b : actionBindings) {
        if (b.keyIndex != -1) ++count;
    }

    os::ByteBuffer block;
    // When the memory cannot be had, the setting keeps its previous content.
    if (!block.resize(count * kRecordSize)) return;
    std::uint32_t at = 0;
    for (int action = 0; action < kActionCount; ++action) {
        const ActionBinding& b = actionBindings[static_cast<std::size_t>(action)];
        if (b.keyIndex == -1) continue;
        std::uint8_t* record = block.at(at);
        at += kRecordSize;
        // A binding whose key is not (or no longer) in keyList, or whose key
        // has no entry, keeps its place with zeros: load drops it again.
        KeyEntry entry{};
        if (b.keyIndex >= 0 && static_cast<std::uint32_t>(b.keyIndex) < keyList.size() &&
            !keyList[static_cast<std::uint32_t>(b.keyIndex)].entries.isEmpty()) {
            // Only the key's first press is stored. That is enough for load, whose findKey
            // compares it with the entries of each key and so gets back to an index.
            entry = keyList[static_cast<std::uint32_t>(b.keyIndex)].entries[0];
        }
        writeInt32(record, action);
        // Reduced to 0 or 1, so a mark of 0xFF on a bound action comes back as 1.
        writeInt32(record + 4, b.marked != 0 ? 1 : 0);
        writeInt32(record + 8, entry.code);
        writeInt32(record + 12, entry.pressed != 0 ? 1 : 0);
        writeInt32(record + 16, entry.extra);
    }
    settings::Settings::instance().KeyBinds.set(block);
}

// Translated at each call from the fixed English text in the table.
os::String KeyBindings::actionName(int index) {
    if (index < 0 || index >= kActionCount) return os::String();
    const char16_t* name = kActionNames[index];
    if (name == nullptr) return os::String();
    return os::tr(name);
}

int KeyBindings::actionForKey(int keyIndex) {
    // Unbound actions hold -1 too; they are bound to no key.
    if (keyIndex < 0) return -1;
    for (int action = 0; action < kActionCount; ++action) {
        if (actionBindings[static_cast<std::size_t>(action)].keyIndex == keyIndex) return action;
    }
    return -1;
}

int KeyBindings::findKey(std::int32_t code, bool pressed, std::int32_t extra) {
    // The flag becomes exactly 0 or 1, because the comparison is of the whole entry: one holding
    // another nonzero byte in pressed would not match.
    const KeyEntry wanted{code, static_cast<std::uint8_t>(pressed ? 1 : 0), extra};
    for (std::uint32_t i = 0; i < keyList.size(); ++i) {
        for (const KeyEntry& entry : keyList[i].entries) {
            if (entry == wanted) return static_cast<int>(i);
        }
    }
    return -1;
}

// Plain-function core behind the dispatch template: context is the caller's callable and run knows
// its type. The callable is borrowed for the length of the call and not kept.
bool KeyBindings::dispatchTo(std::uint16_t keyWord, bool pressed, std::int32_t extra, void* context,
                             bool (*run)(void*, int)) {
    // Only the high byte names the key: 0x2601 gives 0x26, which is 38, the code of Up. The low
    // byte is ignored.
    const std::int32_t code = keyWord >> 8;
    const std::uint8_t pressedByte = pressed ? 1 : 0;
    for (int action = 0; action < kActionCount; ++action) {
        const std::int32_t keyIndex = actionBindings[static_cast<std::size_t>(action)].keyIndex;
        // Bindings that point outside keyList (the tables edited by hand, or
        // keyList rebuilt smaller) match nothing.
        if (keyIndex < 0 || static_cast<std::uint32_t>(keyIndex) >= keyList.size()) continue;
        for (const KeyEntry& entry : keyList[static_cast<std::uint32_t>(keyIndex)].entries) {
            if (entry.code == code && entry.pressed == pressedByte && entry.extra == extra) {
                // A refusal goes on with the remaining entries and then with higher actions. A
                // callback that returns false must not have rebuilt keyList, since the loop is
                // still walking its entries.
                if (run(context, action)) return true;
            }
        }
    }
    return false;
}

}  // namespace ui
