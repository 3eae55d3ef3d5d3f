// The process's keyboard layouts: read on demand from the skin package's
// layout files ("kbrd_layouts_alpha*" for the alphabetic layouts,
// "kbrd_layouts_other*" for the rest), filtered by the keyboard settings,
// with identical character keys shared between layouts.  A change of those
// settings, a new skin package or a shortage of memory drops every layout and
// tells the keyboards, which load them again.
//
// Application thread, except the memory release, which may come from any
// thread: it runs only while no keyboard holds the set (KeyboardLayoutUse) and
// no call of the set is at work (each holds the memory holder's lock and busy
// count while it runs).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "base/memory/MemoryPressure.h"
#include "base/settingsfile/Setting.h"
#include "ui/keyboard/KeyboardLayout.h"

namespace os {
class InputStream;
}

namespace ui {

class KeyboardLayoutListener {
public:
    virtual ~KeyboardLayoutListener() = default;
    // Every layout was dropped; load again.
    virtual void layoutsChanged() = 0;
};

class KeyboardLayoutSet final : public app::Service, public os::SettingListener {
public:
    // The largest layout file taken; a larger entry is refused as damaged.
    static constexpr std::uint64_t kMaxFileBytes = 1u << 20;

    KeyboardLayoutSet();
    ~KeyboardLayoutSet() override;
    KeyboardLayoutSet(const KeyboardLayoutSet&) = delete;
    KeyboardLayoutSet& operator=(const KeyboardLayoutSet&) = delete;

    // The set the keyboards use: the installed one, else one made on first use.
    static KeyboardLayoutSet& current();
    // Not owned; null goes back to the set made on first use.
    static void setCurrent(KeyboardLayoutSet* set);

    // Loads the layouts of a kind once, from the toolkit's skin provider.  A
    // damaged file throws os::IOException (what was read before it stays).
    void load(std::int32_t kind);
    std::int32_t count(std::int32_t kind) const;
    KeyboardLayout* layout(std::int32_t index, std::int32_t kind) const;
    // Copies: a memory release from another thread may clear the set as
    // soon as the call returns.
    std::vector<std::uint16_t> languages();
    std::vector<os::String> layoutNames();

    void addListener(KeyboardLayoutListener* listener);
    void removeListener(KeyboardLayoutListener* listener);
    // Drops every layout, the shared keys and the lists, then tells the listeners.
    void reset();

    // Reads one layout file held in memory with the filters of its kind
    // (alphabetic: the keyboard settings; other: none).  Truncated or
    // inconsistent data throws os::IOException; layouts completed before stay.
    void readFile(const std::uint8_t* data, std::size_t size, bool alphabetic);
    // With explicit filters (the settings' values for alphabetic files).
    void readFile(const std::uint8_t* data, std::size_t size, bool alphabetic,
                  const os::String& languageFilter, const os::String& nameFilter);

    // The key to keep for this one: an equal shared character key when there
    // is one, else the key itself (entered into the shared keys unless it is
    // an image key or a language or symbols switch).
    KeyRef shareKey(KeyRef key);
    std::size_t sharedKeyCount() const { return shared_.size(); }

    // The memory holder: keyboards keep it busy while they live.
    os::CacheBase* memoryHolder() const;

    void settingsChanged(const os::List<os::Setting*>& settings) override;

private:
    struct KeyOrder {
        bool operator()(const KeyRef& a, const KeyRef& b) const;
    };
    void store(std::unique_ptr<KeyboardLayout> layout);
    void loadEntries(bool alphabetic);

    std::vector<std::unique_ptr<KeyboardLayout>> alphabetic_;
    std::unique_ptr<KeyboardLayout> kind2_;
    std::unique_ptr<KeyboardLayout> kind3_;
    std::unique_ptr<FilteredKeyboardLayout> generated_;
    std::vector<std::unique_ptr<KeyboardLayout>> others_;
    std::vector<std::uint16_t> languages_;
    std::vector<os::String> names_;
    // What languages_ and names_ hold, so that a file naming many layouts is not read in quadratic time.
    std::set<std::uint16_t> languageSet_;
    std::set<std::u16string> nameSet_;
    std::set<KeyRef, KeyOrder> shared_;
    std::uint8_t alphabeticLoaded_ = 0;
    std::uint8_t othersLoaded_ = 0;
    std::vector<KeyboardLayoutListener*> listeners_;
    os::MemoryPressure::Handle memory_ = nullptr;
    bool listening_ = false;
};

// Holds the layout set against the memory release while it lives: a keyboard
// keeps one for its whole life.
class KeyboardLayoutUse {
public:
    explicit KeyboardLayoutUse(KeyboardLayoutSet& set);
    ~KeyboardLayoutUse();
    KeyboardLayoutUse(const KeyboardLayoutUse&) = delete;
    KeyboardLayoutUse& operator=(const KeyboardLayoutUse&) = delete;

private:
    os::CacheBase* holder_;
};

}  // namespace ui
