// The device's hardware keys and the actions of the program they are bound
// to: the keys the program knows, one binding per action, the bindings a
// fresh install starts with, and their stored form in the "KeyBinds"
// setting.  Screens reach the actions through KeyBindings::dispatch, which
// the dialog base calls for every key before the widgets see it.
//
// Application thread only; nothing here is locked.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <type_traits>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace ui {

// One way of pressing a key: the virtual-key code, whether it fires on the
// key going down (1) or coming up (0), and the third value of the platform's
// key record, which must match as well.
struct KeyEntry {
    std::int32_t code = 0;
    std::uint8_t pressed = 0;
    std::int32_t extra = 0;

    bool operator==(const KeyEntry&) const = default;
};

// A key the user can bind: its name as shown (never translated) and the
// presses that count as this key.
struct KeyRecord {
    KeyRecord() = default;
    KeyRecord(const os::String& name, std::int32_t code, bool pressed, std::int32_t extra);

    os::String name;
    os::Vector<KeyEntry> entries;
};

// The key bound to one action (-1: none) and the flag the key-assignment
// screen uses to decide whether the key may be taken away from this action.
struct ActionBinding {
    std::int32_t keyIndex = -1;
    std::uint8_t marked = 1;

    bool operator==(const ActionBinding&) const = default;
};

inline constexpr int kActionCount = 65;
using ActionBindingTable = std::array<ActionBinding, kActionCount>;

// The keys the program knows; a key is named by its index here.
extern constinit os::Vector<KeyRecord> keyList;
// The binding of each action, and the ones a reset goes back to.  Both hold
// {-1, 1} everywhere until KeyBindings::init runs: they are constant data, so
// code running during static initialisation already sees that state.
extern constinit ActionBindingTable actionBindings;
extern constinit ActionBindingTable defaultBindings;

class KeyBindings {
public:
    // Size of one stored binding: five little-endian int32 (action, marked,
    // code, pressed, extra).
    static constexpr std::uint32_t kRecordSize = 20;

    // Rebuilds keyList and defaultBindings, then takes actionBindings from
    // "KeyBinds", or from the defaults when that holds nothing usable.
    static void init();
    // actionBindings from "KeyBinds"; false (and nothing changed) when the
    // block is empty or not a whole number of records.
    static bool load();
    // Writes actionBindings into "KeyBinds".
    static void save();

    // The translated name of an action; empty outside 0..64 and for the
    // indices that have no name.
    static os::String actionName(int index);
    // The lowest action bound to the key, or -1.
    static int actionForKey(int keyIndex);
    // The first key with an entry equal to (code, pressed, extra), or -1.
    static int findKey(std::int32_t code, bool pressed, std::int32_t extra);

    // The key-binding search of a window: offers every action bound to a key
    // that matches the key word's code (its high byte), pressed and extra to
    // runAction, lowest action first, until runAction takes one (returns
    // true).  Returns whether one was taken.
    template <class RunAction>
    static bool dispatch(std::uint16_t keyWord, bool pressed, std::int32_t extra, RunAction&& runAction) {
        using Callable = std::remove_reference_t<RunAction>;
        void* context = const_cast<void*>(static_cast<const void*>(std::addressof(runAction)));
        return dispatchTo(keyWord, pressed, extra, context, [](void* c, int action) {
            return static_cast<bool>((*static_cast<Callable*>(c))(action));
        });
    }

private:
    static bool dispatchTo(std::uint16_t keyWord, bool pressed, std::int32_t extra, void* context,
                           bool (*run)(void*, int));
};

}  // namespace ui
