/*
 * Keeps values under text keys for two setting kinds, one of strings and one of 32-bit integers.
 * The public methods hand over to the MapItemOps templates, and ValueKind supplies the storage
 * calls and conversions that depend on the value type. A get looks in the cached pairs, then in
 * the storage, and caches what it returns; a set changes the cache first, then stores or defers,
 * then reports the change. The pairs and their sorted_ flag change together under the exclusive
 * value lock. Binary search needs sorted pairs, so code that searches either sees sorted_ set or
 * calls sortPairs first.
 */
#include "base/settingsfile/MapSettings.h"

#include <algorithm>

#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/threads/RWLock.h"

namespace os {

namespace {

// How each map kind stores, writes and converts its values.
template <class M>
struct ValueKind;

template <>
struct ValueKind<StringMapSetting> {
    using Value = String;
    static bool read(SettingsStorage& s, const String& key, Value& v, const String& tag) {
        return s.readString(key, v, &tag);
    }
    // Here the tag is an output: the storage puts the entry's map key in it, and loadLine files
    // the value under that key.
    static bool parse(SettingsStorage& s, const String& key, Value& v, const String& text, String& tag) {
        return s.parseString(key, v, text, &tag);
    }
    static bool store(SettingsStorage& s, const String& key, const Value& v, const String& tag) {
        return s.storeString(key, v, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Value& v, String& line,
                      const String& tag) {
        s.writeString(key, v, line, &tag);
    }
    static bool same(const Value& a, const Value& b) { return a.equals(b); }
    static void appendText(String& out, const Value& v) { out.append(v); }
    static std::uint32_t textLength(const Value& v) { return v.length(); }
    static void fromText(const String& text, Value& v) { v = text; }
};

template <>
struct ValueKind<IntMapSetting> {
    using Value = std::int32_t;
    static bool read(SettingsStorage& s, const String& key, Value& v, const String& tag) {
        return s.readInt32(key, v, &tag);
    }
    static bool parse(SettingsStorage& s, const String& key, Value& v, const String& text, String& tag) {
        return s.parseInt32(key, v, text, &tag);
    }
    static bool store(SettingsStorage& s, const String& key, const Value& v, const String& tag) {
        return s.storeInt32(key, v, &tag);
    }
    static void write(SettingsStorage& s, const String& key, const Value& v, String& line,
                      const String& tag) {
        s.writeInt32(key, v, line, &tag);
    }
    static bool same(const Value& a, const Value& b) { return a == b; }
    static void appendText(String& out, const Value& v) { out.append(String::fromInt(v)); }
    // An upper bound that spares formatting the number: the longest value, -2147483648, takes 11
    // characters.
    static std::uint32_t textLength(const Value&) { return 11; }
    static void fromText(const String& text, Value& v) {
        if (!parseSettingInt32(text, v)) throw SettingFormatException(u"Failed to deserialize int32 value");
    }
};

}  // namespace

// The algorithms both map kinds share; a friend of each kind, so that it
// reaches their pairs and the protected parts of Setting through them.
struct MapItemOps {
    template <class M>
    using Value = typename ValueKind<M>::Value;

    template <class M>
    static bool keyBefore(const typename M::Pair& a, const typename M::Pair& b) {
        return a.key.compareRange(b.key) < 0;
    }

    // Sorts the pairs when they are not in key order.  They are out of order
    // only behind the first pair that breaks it, usually a single new key,
    // so only that tail is sorted and merged in.  Exclusive lock held.
    template <class M>
    static void sortPairs(M& self) {
        if (self.sorted_) return;
        auto* begin = self.pairs_.begin();
        auto* end = self.pairs_.end();
        // With keys a, c, e, b the sorted run ends before b; the one-element tail needs no
        // sorting, and the merge gives a, b, c, e.
        auto* tail = std::is_sorted_until(begin, end, keyBefore<M>);
        std::sort(tail, end, keyBefore<M>);
        std::inplace_merge(begin, tail, end, keyBefore<M>);
        self.sorted_ = true;
    }

    // The pair's index, or -1.  The pairs must be sorted.
    template <class M>
    static std::int32_t find(const M& self, const String& mapKey) {
        std::uint32_t low = 0;
        std::uint32_t high = self.pairs_.size();
        while (low < high) {
            const std::uint32_t mid = low + (high - low) / 2;
            const int c = self.pairs_[mid].key.compareRange(mapKey);
            if (c == 0) return static_cast<std::int32_t>(mid);
            if (c < 0) {
                low = mid + 1;
            } else {
                high = mid;
            }
        }
        return -1;
    }

    // Exclusive lock held.  A key beyond the last one is appended and keeps
    // the order; any other new key is appended out of order, to be sorted by
    // the next lookup.
    template <class M>
    static void put(M& self, const String& mapKey, const Value<M>& value) {
        // A key strictly beyond the last one cannot be in the list yet, so it needs no search.
        // With a and c cached in order, d is appended here and sorted_ stays true, while b goes on
        // to the search below.
        if (self.sorted_ && (self.pairs_.isEmpty() || self.pairs_.back().key.compareRange(mapKey) < 0)) {
            self.pairs_.pushBack(typename M::Pair{mapKey, value});
            return;
        }
        // Sorts what an earlier put may have left out of order. The search needs that, and finding
        // the existing pair keeps a key from being listed twice.
        sortPairs(self);
        const std::int32_t at = find(self, mapKey);
        if (at >= 0) {
            self.pairs_[static_cast<std::uint32_t>(at)].value = value;
            return;
        }
        self.sorted_ = false;
        self.pairs_.pushBack(typename M::Pair{mapKey, value});
    }

    // The cached value of mapKey.  Sorting needs the exclusive lock, so the
    // shared one serves only while the pairs are in order.
    template <class M>
    static bool cached(M& self, const String& mapKey, Value<M>& value) {
        {
            ReadLock lock(self.valueLock());
            if (self.sorted_) {
                const std::int32_t at = find(self, mapKey);
                // value is left untouched on a miss; loadLine relies on this to keep its default.
                if (at < 0) return false;
                value = self.pairs_[static_cast<std::uint32_t>(at)].value;
                return true;
            }
        }
        // Another thread may have sorted or changed the pairs between the two locks, so the search
        // starts afresh; sortPairs returns at once if the order is already there.
        WriteLock lock(self.valueLock());
        sortPairs(self);
        const std::int32_t at = find(self, mapKey);
        if (at < 0) return false;
        value = self.pairs_[static_cast<std::uint32_t>(at)].value;
        return true;
    }

    // The fallback is cached like a stored value. With nothing stored for a key, get with fallback
    // 5 returns 5 and keeps it, and a later get with fallback 7 also returns 5.
    template <class M>
    static Value<M> get(M& self, const String& mapKey, const Value<M>& fallback) {
        Value<M> value{};
        if (cached(self, mapKey, value)) return value;
        value = fallback;
        // No lock is held during the read, since the storage may hand entries to loadLine, which
        // takes the same lock exclusively.
        if (SettingsStorage* storage = self.storage()) {
            Value<M> stored{};
            if (ValueKind<M>::read(*storage, self.key(), stored, mapKey)) value = stored;
        }
        WriteLock lock(self.valueLock());
        put(self, mapKey, value);
        return value;
    }

    // Changes the cache and the modified flag under the lock, and calls the storage and the
    // listeners only after releasing it. Without a storage the flag stays set and the listeners
    // are still told.
    template <class M>
    static void set(M& self, const String& mapKey, const Value<M>& value) {
        {
            WriteLock lock(self.valueLock());
            put(self, mapKey, value);
            self.setModified(true);
        }
        if (SettingsStorage* storage = self.storage()) {
            if (self.deferredSave() || self.registry()->updateCount() > 0) {
                storage->saveIfDue();
            } else {
                ValueKind<M>::store(*storage, self.key(), value, mapKey);
                self.setModified(false);
            }
        }
        self.changed();
    }

    template <class M>
    static bool loadLine(M& self, SettingsStorage& storage, const String& text) {
        Value<M> value{};
        String mapKey;
        if (!ValueKind<M>::parse(storage, self.key(), value, text, mapKey)) return false;
        // The value this entry replaces is the cached one, else the default.
        // The storage calls in the middle of its own load pass, so asking it
        // for the stored entry here would start a second pass inside the
        // first.
        Value<M> old = self.default_;
        cached(self, mapKey, old);
        {
            WriteLock lock(self.valueLock());
            put(self, mapKey, value);
            self.setModified(false);
        }
        // An entry equal to the default, for a key not cached before, is added without telling the
        // listeners.
        if (!ValueKind<M>::same(old, value)) self.changed();
        return true;
    }

    // Writes each cached pair, even one equal to the default. The pairs are copied under the
    // shared lock so that the storage is called without it and a set on another thread cannot
    // disturb the loop.
    template <class M>
    static bool save(M& self, SettingsStorage& storage, String& line) {
        storage.beginEntries(self.key(), line);
        Vector<typename M::Pair> pairs;
        {
            ReadLock lock(self.valueLock());
            pairs = self.pairs_;
        }
        for (const auto& pair : pairs) {
            makeRoom(line,
                     self.key().length() + pair.key.length() + 3 * ValueKind<M>::textLength(pair.value) + 24);
            ValueKind<M>::write(storage, self.key(), pair.value, line, pair.key);
        }
        self.setModified(false);
        return true;
    }

    // Empties the cache and sets the modified flag; it calls neither the storage nor the
    // listeners. sorted_ returns to true because an empty list is in order, which lets the next
    // put append directly.
    template <class M>
    static void reset(M& self) {
        WriteLock lock(self.valueLock());
        self.pairs_.clearAndFree();
        self.sorted_ = true;
        self.setModified(true);
    }

    // Joins the pairs as key:value with bars between them, so a = 1 and b = 20 give a:1|b:20. The
    // lock is held throughout, which works here because nothing in the loops calls the storage.
    template <class M>
    static void toText(M& self, String& out) {
        out = String();
        ReadLock lock(self.valueLock());
        std::uint64_t length = 0;
        for (const auto& pair : self.pairs_)
            length += pair.key.length() + ValueKind<M>::textLength(pair.value) + 2;
        if (length > 0 && length < 0x7FFFFFFFu) out.reserve(static_cast<std::uint32_t>(length));
        for (const auto& pair : self.pairs_) {
            if (!out.isEmpty()) out.appendChar(u'|');
            out.append(pair.key);
            out.appendChar(u':');
            ValueKind<M>::appendText(out, pair.value);
        }
    }

    // Adds or replaces the pairs named in the text; pairs it does not name stay.
    template <class M>
    static void fromText(M& self, const String& text) {
        Vector<String> pieces;
        text.split(String(u"|"), pieces);
        // Every value is converted before the first set, so that a bad one
        // leaves the map as it was.
        Vector<typename M::Pair> pairs;
        for (const String& piece : pieces) {
            // The first empty piece ends the reading, and pieces after it are ignored. An empty
            // text therefore sets nothing.
            if (piece.isEmpty()) break;
            const int colon = piece.find(u':');
            typename M::Pair pair{};
            // A piece without a colon serves as both key and value: the string map turns x into x
            // = x, and the integer map accepts 7 but throws for x.
            pair.key = colon < 0 ? piece : piece.substr(0, static_cast<std::uint32_t>(colon));
            ValueKind<M>::fromText(colon < 0 ? piece : piece.substr(static_cast<std::uint32_t>(colon) + 1),
                                   pair.value);
            pairs.pushBack(pair);
        }
        for (const auto& pair : pairs) set(self, pair.key, pair.value);
    }
};

// --- StringMapSetting -------------------------------------------------------------

StringMapSetting::StringMapSetting(SettingsRegistry& registry, const char16_t* key,
                                   const char16_t* defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue) {}

// Leaves the registry while the pairs and the overrides still exist; by the time the base
// destructor runs, both are gone. The base destructor's own call then does nothing.
StringMapSetting::~StringMapSetting() { leaveRegistry(); }

String StringMapSetting::get(const String& mapKey, const String& fallback) {
    return MapItemOps::get(*this, mapKey, fallback);
}

String StringMapSetting::get(const String& mapKey) { return MapItemOps::get(*this, mapKey, default_); }

void StringMapSetting::set(const String& mapKey, const String& value) {
    MapItemOps::set(*this, mapKey, value);
}

bool StringMapSetting::loadLine(SettingsStorage& storage, const String& text) {
    return MapItemOps::loadLine(*this, storage, text);
}

bool StringMapSetting::save(SettingsStorage& storage, String& line, bool) {
    return MapItemOps::save(*this, storage, line);
}

void StringMapSetting::reset() { MapItemOps::reset(*this); }

void StringMapSetting::toText(String& out) { MapItemOps::toText(*this, out); }

void StringMapSetting::fromText(const String& text) { MapItemOps::fromText(*this, text); }

// --- IntMapSetting ----------------------------------------------------------------

IntMapSetting::IntMapSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue,
                             bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue) {}

IntMapSetting::~IntMapSetting() { leaveRegistry(); }

std::int32_t IntMapSetting::get(const String& mapKey, std::int32_t fallback) {
    return MapItemOps::get(*this, mapKey, fallback);
}

std::int32_t IntMapSetting::get(const String& mapKey) { return MapItemOps::get(*this, mapKey, default_); }

void IntMapSetting::set(const String& mapKey, std::int32_t value) { MapItemOps::set(*this, mapKey, value); }

bool IntMapSetting::loadLine(SettingsStorage& storage, const String& text) {
    return MapItemOps::loadLine(*this, storage, text);
}

bool IntMapSetting::save(SettingsStorage& storage, String& line, bool) {
    return MapItemOps::save(*this, storage, line);
}

void IntMapSetting::reset() { MapItemOps::reset(*this); }

void IntMapSetting::toText(String& out) { MapItemOps::toText(*this, out); }

// One value that is not an int32 throws SettingFormatException before the first pair is set.
void IntMapSetting::fromText(const String& text) { MapItemOps::fromText(*this, text); }

}  // namespace os
