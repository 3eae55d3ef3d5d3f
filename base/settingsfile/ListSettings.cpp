/*
 * Implements the string, binary, bool and int list settings with one set of template algorithms.
 * ItemKind supplies what differs between kinds (storage calls, comparison, text form), ListItemOps
 * does the work, and the public methods at the end do little more than forward to it. Each list
 * keeps two vectors of equal size, the items and a loaded flag for each, and uses both under the
 * registry's value lock. Storage is called and changed() raised with that lock released. Values
 * arrive through loadLine, getAt on demand, setAt or fromText, and leave through save or a direct
 * store.
 */
#include "base/settingsfile/ListSettings.h"

#include <memory>
#include <utility>
#include <vector>

#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/threads/RWLock.h"

namespace os {

namespace {

// Items from this index on are refused: a line of a damaged or hostile file
// must not make a list allocate without bound.
constexpr std::uint32_t kMaxListItems = 65536;

// How each list kind keeps, stores and writes its items.  Item is what the
// items vector holds; the storage sees Bool items as 32-bit integers.
template <class L>
struct ItemKind;

template <>
struct ItemKind<StringListSetting> {
    using Item = String;
    // Null because fromText below returns true for whatever it gets, so the throw that would use
    // this message is not reached for this kind.
    static constexpr const char16_t* kFailure = nullptr;
    static bool read(SettingsStorage& s, const String& key, Item& v, const String& tag) {
        return s.readString(key, v, &tag);
    }
    static bool parse(SettingsStorage& s, const String& key, Item& v, const String& text, String& tag) {
        return s.parseString(key, v, text, &tag);
    }
    static bool store(SettingsStorage& s, const String& key, const Item& v, const String& tag) {
        return s.storeString(key, v, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Item& v, String& line, const String& tag) {
        s.writeString(key, v, line, &tag);
    }
    static bool same(const Item& a, const Item& b) { return a.equals(b); }
    static void appendText(String& out, const Item& v) { out.append(v); }
    static std::uint32_t textLength(const Item& v) { return v.length(); }
    static bool fromText(const String& text, Item& v) {
        v = text;
        return true;
    }
};

template <>
struct ItemKind<BinaryListSetting> {
    using Item = ByteBuffer;
    static constexpr const char16_t* kFailure = nullptr;
    static bool read(SettingsStorage& s, const String& key, Item& v, const String& tag) {
        return s.readBinary(key, v, &tag);
    }
    static bool parse(SettingsStorage& s, const String& key, Item& v, const String& text, String& tag) {
        return s.parseBinary(key, v, text, &tag);
    }
    static bool store(SettingsStorage& s, const String& key, const Item& v, const String& tag) {
        return s.storeBinary(key, v, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Item& v, String& line, const String& tag) {
        s.writeBinary(key, v, line, &tag);
    }
    static bool same(const Item& a, const Item& b) { return a.equals(b); }
    static void appendText(String& out, const Item& v) { out.append(base64Text(v)); }
    // Base64 writes four characters for each started group of three bytes: 10 bytes give 12 / 3 *
    // 4 = 16 characters, none give 0.
    static std::uint32_t textLength(const Item& v) { return (v.size() + 2) / 3 * 4; }
    static bool fromText(const String& text, Item& v) {
        v = bytesOfBase64(text);
        return true;
    }
};

template <>
struct ItemKind<BoolListSetting> {
    using Item = std::uint8_t;
    static constexpr const char16_t* kFailure = u"Failed to deserialize boolean value";
    // Any number but 0 becomes 1, so a stored 5 reads as true and is written back as 1. Items thus
    // hold only 0 or 1, which lets same() compare them directly.
    static bool read(SettingsStorage& s, const String& key, Item& v, const String& tag) {
        std::int32_t n = 0;
        if (!s.readInt32(key, n, &tag)) return false;
        v = n != 0 ? 1 : 0;
        return true;
    }
    static bool parse(SettingsStorage& s, const String& key, Item& v, const String& text, String& tag) {
        std::int32_t n = 0;
        if (!s.parseInt32(key, n, text, &tag)) return false;
        v = n != 0 ? 1 : 0;
        return true;
    }
    static bool store(SettingsStorage& s, const String& key, const Item& v, const String& tag) {
        return s.storeInt32(key, v ? 1 : 0, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Item& v, String& line, const String& tag) {
        s.writeInt32(key, v ? 1 : 0, line, &tag);
    }
    static bool same(const Item& a, const Item& b) { return a == b; }
    static void appendText(String& out, const Item& v) { out.appendChar(v ? u'1' : u'0'); }
    static std::uint32_t textLength(const Item&) { return 1; }
    static bool fromText(const String& text, Item& v) {
        // Stricter than the storage path: only the single characters 0 and 1 pass, so 5 or 01 is
        // refused here. The length test comes first so that charAt(0) has a character to read.
        if (text.length() != 1 || (*text.charAt(0) != u'0' && *text.charAt(0) != u'1')) return false;
        v = *text.charAt(0) == u'1' ? 1 : 0;
        return true;
    }
};

template <>
struct ItemKind<IntListSetting> {
    using Item = std::int32_t;
    static constexpr const char16_t* kFailure = u"Failed to deserialize int32 value";
    static bool read(SettingsStorage& s, const String& key, Item& v, const String& tag) {
        return s.readInt32(key, v, &tag);
    }
    static bool parse(SettingsStorage& s, const String& key, Item& v, const String& text, String& tag) {
        return s.parseInt32(key, v, text, &tag);
    }
    static bool store(SettingsStorage& s, const String& key, const Item& v, const String& tag) {
        return s.storeInt32(key, v, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Item& v, String& line, const String& tag) {
        s.writeInt32(key, v, line, &tag);
    }
    static bool same(const Item& a, const Item& b) { return a == b; }
    static void appendText(String& out, const Item& v) { out.append(String::fromInt(v)); }
    // The longest int32 text, -2147483648, has 11 characters; an upper bound is enough because the
    // figure only sizes buffers.
    static std::uint32_t textLength(const Item&) { return 11; }
    static bool fromText(const String& text, Item& v) { return parseSettingInt32(text, v); }
};

}  // namespace

// The algorithms every list kind shares; a friend of each kind, so that it
// reaches their items and the protected parts of Setting through them.
struct ListItemOps {
    template <class L>
    using Item = typename ItemKind<L>::Item;

    static String defaultItem(const StringListSetting& self) { return self.defaultItem_; }
    static ByteBuffer defaultItem(const BinaryListSetting&) { return ByteBuffer(); }
    static std::uint8_t defaultItem(const BoolListSetting& self) { return self.defaultItem_ ? 1 : 0; }
    static std::int32_t defaultItem(const IntListSetting& self) { return self.defaultItem_; }

    // Both vectors reach index + 1 items; new items hold the default and are
    // not loaded.  The caller holds the exclusive lock.
    template <class L>
    static bool grow(L& self, std::uint32_t index) {
        if (index >= kMaxListItems) return false;
        const std::uint32_t n = self.items_.size();
        if (index < n) return true;
        // Room in steps, so that setting the items one after the other does
        // not copy the list once per item.
        std::uint32_t room = self.items_.capacity() * 2;
        // Capacity 8 and index 8 give room for 16; index 40 gives 41. The cap cannot undercut
        // index + 1, since index is below kMaxListItems.
        if (room < index + 1) room = index + 1;
        if (room > kMaxListItems) room = kMaxListItems;
        if (!self.items_.reserve(room) || !self.itemLoaded_.reserve(room)) return false;
        if (!self.items_.resize(index + 1)) return false;
        // The two vectors must stay the same size, because readers test an index against items_
        // alone and then read itemLoaded_. When the second cannot grow, the first is cut back to
        // its old size.
        if (!self.itemLoaded_.resize(index + 1)) {
            self.items_.resize(n);
            return false;
        }
        const Item<L> fill = defaultItem(self);
        for (std::uint32_t i = n; i <= index; ++i) self.items_[i] = fill;
        return true;
    }

    // Answers from memory when the item is loaded, else from storage, else with the fallback, and
    // remembers the answer as loaded. On an empty int list with nothing stored, getAt(3, 7)
    // returns 7, grows the list to four items and marks only item 3 loaded; a later getAt(3, 9)
    // then gives 7 as well, and save writes it. An index past the limit gets the fallback and
    // changes nothing.
    template <class L>
    static Item<L> getAt(L& self, std::uint32_t index, const Item<L>& fallback) {
        if (index >= kMaxListItems) return fallback;
        {
            ReadLock lock(self.valueLock());
            if (index < self.items_.size() && self.itemLoaded_[index]) return self.items_[index];
        }
        Item<L> value = fallback;
        // Neither lock is held during the storage read. A separate variable takes the result, so a
        // failed read cannot disturb the fallback in value.
        if (SettingsStorage* storage = self.storage()) {
            Item<L> stored{};
            if (ItemKind<L>::read(*storage, self.key(), stored, String::fromSmallUInt(index))) value = stored;
        }
        WriteLock lock(self.valueLock());
        if (grow(self, index)) {
            self.items_[index] = value;
            self.itemLoaded_[index] = 1;
        }
        return value;
    }

    // Sets one item and passes it on. A loaded item with the same value ends the call at once: no
    // modified mark, no save, no changed(). An item that is not loaded is taken even when the
    // value equals its default, since being loaded is what makes save write it.
    template <class L>
    static void setAt(L& self, std::uint32_t index, const Item<L>& value) {
        if (index >= kMaxListItems) return;
        {
            ReadLock lock(self.valueLock());
            if (index < self.items_.size() && self.itemLoaded_[index] &&
                ItemKind<L>::same(self.items_[index], value)) {
                return;
            }
        }
        {
            WriteLock lock(self.valueLock());
            if (!grow(self, index)) return;
            self.items_[index] = value;
            self.itemLoaded_[index] = 1;
            self.setModified(true);
        }
        if (SettingsStorage* storage = self.storage()) {
            // For a deferred setting, or while the registry's update count is above zero, the
            // modified mark stays and writing is left to saveIfDue; otherwise this one item is
            // stored now and the mark is cleared.
            if (self.deferredSave() || self.registry()->updateCount() > 0) {
                storage->saveIfDue();
            } else {
                ItemKind<L>::store(*storage, self.key(), value, String::fromSmallUInt(index));
                self.setModified(false);
            }
        }
        self.changed();
    }

    // Counts slots, loaded or not: setting only item 4 of an empty list gives 5.
    template <class L>
    static std::uint32_t count(L& self) {
        ReadLock lock(self.valueLock());
        return self.items_.size();
    }

    // Takes in one entry of the settings text: its value and, from the tag, its index. A tag that
    // does not parse as a number, or lies beyond the limit, makes the entry refused and leaves the
    // items unchanged.
    template <class L>
    static bool loadLine(L& self, SettingsStorage& storage, const String& text) {
        Item<L> value{};
        String tag;
        std::uint32_t index = 0;
        bool accepted =
            ItemKind<L>::parse(storage, self.key(), value, text, tag) && parseSettingUInt32(tag, index);
        bool differs = false;
        if (accepted) {
            WriteLock lock(self.valueLock());
            // Growing comes before the comparison, so a new slot already holds the default. An
            // entry equal to that default is marked loaded without counting as a change.
            accepted = grow(self, index);
            if (accepted) {
                differs = !ItemKind<L>::same(self.items_[index], value);
                self.items_[index] = std::move(value);
                self.itemLoaded_[index] = 1;
            }
        }
        if (differs) self.changed();
        self.setModified(false);
        return accepted;
    }

    template <class L>
    static bool save(L& self, SettingsStorage& storage, String& line) {
        storage.beginEntries(self.key(), line);
        // Copies are collected under the shared lock and written after it is released; indexes[i]
        // belongs to values[i], as items that are not loaded are left out. With items 0 and 3
        // loaded, indexes is {0, 3} and the tags are 0 and 3.
        std::vector<std::uint32_t> indexes;
        Vector<Item<L>> values;
        {
            ReadLock lock(self.valueLock());
            for (std::uint32_t i = 0; i < self.items_.size(); ++i) {
                if (!self.itemLoaded_[i]) continue;
                indexes.push_back(i);
                values.pushBack(self.items_[i]);
            }
        }
        // Every loaded item is written, one equal to the default included:
        // its entry is what makes it loaded when the file is read again.
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            makeRoom(line, 2 * self.key().length() + 3 * ItemKind<L>::textLength(values[i]) + 24);
            ItemKind<L>::write(storage, self.key(), values[i], line, String::fromSmallUInt(indexes[i]));
        }
        self.setModified(false);
        return true;
    }

    // Drops the items and their flags together, so count() is 0 and the next getAt finds nothing
    // loaded and turns to storage. The modified mark is set under the same lock.
    template <class L>
    static void reset(L& self) {
        WriteLock lock(self.valueLock());
        self.items_.clearAndFree();
        self.itemLoaded_.clearAndFree();
        self.setModified(true);
    }

    // Joins the items with a bar. An item that is not loaded leaves an empty piece, which keeps
    // the others at their index: 7 at 0 and 9 at 2 give 7||9.
    template <class L>
    static void toText(L& self, String& out) {
        out = String();
        ReadLock lock(self.valueLock());
        // Starts at the number of items to cover the bars, one more than needed. A total of
        // 0x7FFFFFFF or more skips the reserve and lets the appends grow the text.
        std::uint64_t length = self.items_.size();
        for (std::uint32_t i = 0; i < self.items_.size(); ++i) {
            if (self.itemLoaded_[i]) length += ItemKind<L>::textLength(self.items_[i]);
        }
        if (length > 0 && length < 0x7FFFFFFFu) out.reserve(static_cast<std::uint32_t>(length));
        for (std::uint32_t i = 0; i < self.items_.size(); ++i) {
            if (i > 0) out.appendChar(u'|');
            if (self.itemLoaded_[i]) ItemKind<L>::appendText(out, self.items_[i]);
        }
    }

    // Sets items from bar-separated text without shortening the list. Empty pieces leave their
    // items alone: 5||8 sets items 0 and 2, and items from 3 on stay as they are. changed() is
    // raised once for the whole text, not per item.
    template <class L>
    static void fromText(L& self, const String& text) {
        Vector<String> pieces;
        text.split(String(u"|"), pieces);
        // Every piece is parsed before anything changes, so that a bad one
        // leaves the whole list as it was.
        std::vector<std::uint32_t> indexes;
        Vector<Item<L>> values;
        for (std::uint32_t i = 0; i < pieces.size(); ++i) {
            if (pieces[i].isEmpty()) continue;
            Item<L> value{};
            if (!ItemKind<L>::fromText(pieces[i], value)) throw SettingFormatException(ItemKind<L>::kFailure);
            // Pieces past the limit are still parsed, since this test follows the throw: a bad one
            // there fails the whole text, a good one is dropped.
            if (i >= kMaxListItems) continue;
            indexes.push_back(i);
            values.pushBack(value);
        }
        // Empty text or bars alone end here, so below pieces has at least one entry and
        // pieces.size() - 1 cannot wrap.
        if (values.isEmpty()) return;

        std::vector<std::uint32_t> changedIndexes;
        Vector<Item<L>> changedValues;
        {
            WriteLock lock(self.valueLock());
            const std::uint32_t last = pieces.size() - 1;
            if (!grow(self, last < kMaxListItems ? last : kMaxListItems - 1)) return;
            for (std::uint32_t k = 0; k < values.size(); ++k) {
                const std::uint32_t i = indexes[k];
                if (self.itemLoaded_[i] && ItemKind<L>::same(self.items_[i], values[k])) continue;
                self.items_[i] = values[k];
                self.itemLoaded_[i] = 1;
                changedIndexes.push_back(i);
                changedValues.pushBack(values[k]);
            }
            if (changedIndexes.empty()) return;
            self.setModified(true);
        }
        if (SettingsStorage* storage = self.storage()) {
            if (self.deferredSave() || self.registry()->updateCount() > 0) {
                storage->saveIfDue();
            } else {
                for (std::uint32_t k = 0; k < changedValues.size(); ++k) {
                    ItemKind<L>::store(*storage, self.key(), changedValues[k],
                                       String::fromSmallUInt(changedIndexes[k]));
                }
                self.setModified(false);
            }
        }
        self.changed();
    }

    // Temporary settings under the old per-item keys, each handing over what
    // is stored under it and then leaving without its entry.
    static void importItemKeys(StringListSetting& self, const char16_t* pattern, std::uint32_t count) {
        SettingsRegistry* registry = self.registry();
        if (!registry) return;
        if (count > kMaxListItems) count = kMaxListItems;
        std::vector<std::unique_ptr<StringSetting>> temporaries;
        temporaries.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const String key = String::format(pattern, i);
            // The registry refers to a setting by address, so each one is made on the heap and
            // stays put whatever the vector does. With a pattern such as Item%u and a count of 3
            // the keys are Item0, Item1 and Item2.
            temporaries.push_back(std::make_unique<StringSetting>(*registry, key.c_str(), u"", false));
        }
        for (std::uint32_t i = 0; i < count; ++i) {
            StringSetting& temporary = *temporaries[i];
            if (temporary.loadStored()) self.setAt(i, temporary.get());
            // Has to precede the reset below, which destroys the setting and takes it out of the
            // registry.
            temporary.setNotPersisted(true);
            temporaries[i].reset();
        }
    }
};

// --- StringListSetting --------------------------------------------------------

StringListSetting::StringListSetting(SettingsRegistry& registry, const char16_t* key,
                                     const char16_t* defaultItem, bool deferredSave)
    : Setting(registry, key, deferredSave), defaultItem_(defaultItem) {}

// The call belongs in this destructor: once its body ends, items_ is destroyed and virtual calls
// no longer reach this class. The other kinds do the same.
StringListSetting::~StringListSetting() { leaveRegistry(); }

String StringListSetting::getAt(std::uint32_t index, const String& fallback) {
    return ListItemOps::getAt(*this, index, fallback);
}

String StringListSetting::getAt(std::uint32_t index) {
    return ListItemOps::getAt(*this, index, defaultItem_);
}

void StringListSetting::setAt(std::uint32_t index, const String& value) {
    ListItemOps::setAt(*this, index, value);
}

std::uint32_t StringListSetting::count() { return ListItemOps::count(*this); }

void StringListSetting::importItemKeys(const char16_t* pattern, std::uint32_t count) {
    ListItemOps::importItemKeys(*this, pattern, count);
}

bool StringListSetting::loadLine(SettingsStorage& storage, const String& text) {
    return ListItemOps::loadLine(*this, storage, text);
}

// The unnamed flag plays no part; loaded items are written whatever it says.
bool StringListSetting::save(SettingsStorage& storage, String& line, bool) {
    return ListItemOps::save(*this, storage, line);
}

void StringListSetting::reset() { ListItemOps::reset(*this); }

void StringListSetting::toText(String& out) { ListItemOps::toText(*this, out); }

void StringListSetting::fromText(const String& text) { ListItemOps::fromText(*this, text); }

// --- BinaryListSetting --------------------------------------------------------

BinaryListSetting::BinaryListSetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : Setting(registry, key, deferredSave) {}

BinaryListSetting::~BinaryListSetting() { leaveRegistry(); }

ByteBuffer BinaryListSetting::getAt(std::uint32_t index, const ByteBuffer& fallback) {
    return ListItemOps::getAt(*this, index, fallback);
}

ByteBuffer BinaryListSetting::getAt(std::uint32_t index) {
    return ListItemOps::getAt(*this, index, ByteBuffer());
}

void BinaryListSetting::setAt(std::uint32_t index, const ByteBuffer& value) {
    ListItemOps::setAt(*this, index, value);
}

std::uint32_t BinaryListSetting::count() { return ListItemOps::count(*this); }

bool BinaryListSetting::loadLine(SettingsStorage& storage, const String& text) {
    return ListItemOps::loadLine(*this, storage, text);
}

bool BinaryListSetting::save(SettingsStorage& storage, String& line, bool) {
    return ListItemOps::save(*this, storage, line);
}

void BinaryListSetting::reset() { ListItemOps::reset(*this); }

void BinaryListSetting::toText(String& out) { ListItemOps::toText(*this, out); }

// ItemKind accepts whatever bytesOfBase64 returns, so the format exception of
// ListItemOps::fromText does not arise for this kind.
void BinaryListSetting::fromText(const String& text) { ListItemOps::fromText(*this, text); }

// --- BoolListSetting ------------------------------------------------------------

BoolListSetting::BoolListSetting(SettingsRegistry& registry, const char16_t* key, bool defaultItem,
                                 bool deferredSave)
    : Setting(registry, key, deferredSave), defaultItem_(defaultItem) {}

BoolListSetting::~BoolListSetting() { leaveRegistry(); }

// Items are kept as bytes holding 0 or 1, so the flag is converted on the way in and back on the
// way out.
bool BoolListSetting::getAt(std::uint32_t index, bool fallback) {
    return ListItemOps::getAt(*this, index, static_cast<std::uint8_t>(fallback ? 1 : 0)) != 0;
}

bool BoolListSetting::getAt(std::uint32_t index) { return getAt(index, defaultItem_); }

void BoolListSetting::setAt(std::uint32_t index, bool value) {
    ListItemOps::setAt(*this, index, static_cast<std::uint8_t>(value ? 1 : 0));
}

std::uint32_t BoolListSetting::count() { return ListItemOps::count(*this); }

bool BoolListSetting::loadLine(SettingsStorage& storage, const String& text) {
    return ListItemOps::loadLine(*this, storage, text);
}

bool BoolListSetting::save(SettingsStorage& storage, String& line, bool) {
    return ListItemOps::save(*this, storage, line);
}

void BoolListSetting::reset() { ListItemOps::reset(*this); }

void BoolListSetting::toText(String& out) { ListItemOps::toText(*this, out); }

// Throws SettingFormatException when a piece is neither 0 nor 1, with the list left as it was;
// 1||0 sets items 0 and 2.
void BoolListSetting::fromText(const String& text) { ListItemOps::fromText(*this, text); }

// --- IntListSetting -------------------------------------------------------------

IntListSetting::IntListSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultItem,
                               bool deferredSave)
    : Setting(registry, key, deferredSave), defaultItem_(defaultItem) {}

IntListSetting::~IntListSetting() { leaveRegistry(); }

std::int32_t IntListSetting::getAt(std::uint32_t index, std::int32_t fallback) {
    return ListItemOps::getAt(*this, index, fallback);
}

std::int32_t IntListSetting::getAt(std::uint32_t index) {
    return ListItemOps::getAt(*this, index, defaultItem_);
}

void IntListSetting::setAt(std::uint32_t index, std::int32_t value) {
    ListItemOps::setAt(*this, index, value);
}

std::uint32_t IntListSetting::count() { return ListItemOps::count(*this); }

bool IntListSetting::loadLine(SettingsStorage& storage, const String& text) {
    return ListItemOps::loadLine(*this, storage, text);
}

bool IntListSetting::save(SettingsStorage& storage, String& line, bool) {
    return ListItemOps::save(*this, storage, line);
}

void IntListSetting::reset() { ListItemOps::reset(*this); }

void IntListSetting::toText(String& out) { ListItemOps::toText(*this, out); }

// Throws SettingFormatException when parseSettingInt32 refuses a piece, before any item changes;
// 4|-7 sets item 0 to 4 and item 1 to -7.
void IntListSetting::fromText(const String& text) { ListItemOps::fromText(*this, text); }

}  // namespace os
