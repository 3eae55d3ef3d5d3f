/*
 * Connects single-valued settings to a registry and, through it, to the storage that holds their
 * entries. Setting supplies the registry link, the lock and the rule for storing now or later; the
 * numeric kinds keep an atomic value, while texts, paths and byte blocks go through LockedValues.
 * A first read takes the value from the storage and marks it loaded; a set changes memory first,
 * then stores or defers, then notifies. Entries come in through loadLine and go out through save.
 * A value and its loaded mark change together under the value lock, which is released before
 * storage or listeners are called.
 */
#include "base/settingsfile/Setting.h"

#include <utility>

#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/threads/RWLock.h"

namespace os {

// --- Setting ------------------------------------------------------------------

Setting::Setting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : registry_(&registry), key_(key), deferredSave_(deferredSave) {
    // Runs before the derived part is built, so registerSetting must not depend on the overrides:
    // a virtual call made here would not reach them.
    registry.registerSetting(*this);
}

Setting::~Setting() { leaveRegistry(); }

// Can be called twice, as happens when a derived destructor calls it before ~Setting. Afterwards
// storage() gives null, valueLock() gives the shared orphan lock and changed() does nothing.
void Setting::leaveRegistry() {
    if (!registry_) return;
    SettingsRegistry* registry = registry_;
    registry->unregisterSetting(*this);
    registry_ = nullptr;
}

// The flag is cleared after reset because reset may set it, as the map settings do.
void Setting::resetClean() {
    reset();
    setModified(false);
}

SettingsStorage* Setting::storage() const { return registry_ ? registry_->storage() : nullptr; }

// One lock serves the settings of a registry together, and one more serves those that have left
// theirs. Holding it for one setting therefore blocks changes to its neighbours.
RWLock& Setting::valueLock() const {
    if (registry_) return registry_->valueLock();
    // Never destroyed: settings with static storage may still change after
    // it would have been.
    static RWLock* const orphans = new RWLock();
    return *orphans;
}

// Returns the storage only when the caller should store at once. Null means there is no storage or
// the change is deferred; in the second case saveIfDue has been called, so the caller must have
// put the new value in place before.
SettingsStorage* Setting::storageForChange() {
    SettingsStorage* s = storage();
    if (!s) return nullptr;
    if (deferredSave_ || registry_->updateCount() > 0) {
        s->saveIfDue();
        return nullptr;
    }
    return s;
}

// The callers release the value lock first, so a listener can read or set settings without waiting
// on a lock its own thread holds.
void Setting::changed() {
    if (registry_) registry_->notifyChanged(*this);
}

// --- NumericSetting -----------------------------------------------------------

namespace {

// The storage operations for the integer a numeric kind travels as.
template <class Stored>
struct StoredOps;

// Serves the bool, enum and 32-bit unsigned kinds, which all travel as a signed 32-bit integer.
template <>
struct StoredOps<std::int32_t> {
    static bool read(SettingsStorage& s, const String& key, std::int32_t& v) { return s.readInt32(key, v); }
    static bool parse(SettingsStorage& s, const String& key, std::int32_t& v, const String& text) {
        return s.parseInt32(key, v, text);
    }
    static void store(SettingsStorage& s, const String& key, std::int32_t v) { s.storeInt32(key, v); }
    static void write(SettingsStorage& s, const String& key, std::int32_t v, String& line) {
        s.writeInt32(key, v, line);
    }
    static void writeDefault(SettingsStorage& s, const String& key, std::int32_t v, String& line) {
        s.writeDefaultInt32(key, v, line);
    }
};

template <>
struct StoredOps<std::uint64_t> {
    static bool read(SettingsStorage& s, const String& key, std::uint64_t& v) { return s.readUInt64(key, v); }
    static bool parse(SettingsStorage& s, const String& key, std::uint64_t& v, const String& text) {
        return s.parseUInt64(key, v, text);
    }
    static void store(SettingsStorage& s, const String& key, std::uint64_t v) { s.storeUInt64(key, v); }
    static void write(SettingsStorage& s, const String& key, std::uint64_t v, String& line) {
        s.writeUInt64(key, v, line);
    }
    static void writeDefault(SettingsStorage& s, const String& key, std::uint64_t v, String& line) {
        s.writeDefaultUInt64(key, v, line);
    }
};

}  // namespace

// Each traits struct gives the integer the value travels as (Stored), the
// conversions to and from it, the text form, and the message of the
// SettingFormatException that fromText throws for a text that does not
// convert.
struct BoolSettingTraits {
    using Stored = std::int32_t;
    // A non-zero integer reads as true, and toStored turns that into 1: a stored 5 becomes 1 when
    // the value is next written.
    static bool fromStored(std::int32_t stored) { return stored != 0; }
    static std::int32_t toStored(bool value) { return value ? 1 : 0; }
    static String text(bool value) { return String(value ? u"1" : u"0"); }
    // Stricter than fromStored: only 1 and 0 are accepted, and text such as 5 or true returns
    // false with value left alone.
    static bool parseText(const String& text, bool& value) {
        if (text.equals(String(u"1"))) {
            value = true;
        } else if (text.equals(String(u"0"))) {
            value = false;
        } else {
            return false;
        }
        return true;
    }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize boolean value";
};

struct EnumSettingTraits {
    using Stored = std::int32_t;
    static std::int32_t fromStored(std::int32_t stored) { return stored; }
    static std::int32_t toStored(std::int32_t value) { return value; }
    static String text(std::int32_t value) { return String::fromInt(value); }
    static bool parseText(const String& text, std::int32_t& value) { return parseSettingInt32(text, value); }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize int32 value";
};

// The same bits as a signed 32-bit integer.
struct IntSettingTraits {
    using Stored = std::int32_t;
    // 4000000000 is stored as -294967296 and comes back as 4000000000; the text form below shows
    // the unsigned number.
    static std::uint32_t fromStored(std::int32_t stored) { return static_cast<std::uint32_t>(stored); }
    static std::int32_t toStored(std::uint32_t value) { return static_cast<std::int32_t>(value); }
    static String text(std::uint32_t value) { return String::fromUInt(value); }
    static bool parseText(const String& text, std::uint32_t& value) {
        return parseSettingUInt32(text, value);
    }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize uint32 value";
};

struct UInt64SettingTraits {
    using Stored = std::uint64_t;
    static std::uint64_t fromStored(std::uint64_t stored) { return stored; }
    static std::uint64_t toStored(std::uint64_t value) { return value; }
    static String text(std::uint64_t value) { return String::fromUInt64(value); }
    static bool parseText(const String& text, std::uint64_t& value) {
        return parseSettingUInt64(text, value);
    }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize uint64 value";
};

template <class Value, class Traits>
NumericSetting<Value, Traits>::NumericSetting(SettingsRegistry& registry, const char16_t* key,
                                              Value defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

// The default is taken as given, while reset passes it through set and so through clamp; it
// belongs within the limits, and minimum must not exceed maximum.
template <class Value, class Traits>
NumericSetting<Value, Traits>::NumericSetting(SettingsRegistry& registry, const char16_t* key,
                                              Value defaultValue, Value minimum, Value maximum,
                                              bool deferredSave)
    : Setting(registry, key, deferredSave),
      default_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      value_(defaultValue),
      hasRange_(true) {}

// The limits are inclusive: with 1 to 10, 0 becomes 1, 10 stays and 50 becomes 10.
template <class Value, class Traits>
Value NumericSetting<Value, Traits>::clamp(Value value) const {
    if (!hasRange_) return value;
    if (value < minimum_) return minimum_;
    if (value > maximum_) return maximum_;
    return value;
}

// Reads the entry, or takes the fallback, and marks the setting loaded either way, so the first
// fallback sticks: later calls return it even when given another. Without a storage the fallback
// is returned but not kept, leaving a later call free to load.
template <class Value, class Traits>
Value NumericSetting<Value, Traits>::fetch(Value fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    typename Traits::Stored stored = 0;
    const Value w = StoredOps<typename Traits::Stored>::read(*s, key(), stored)
                        ? clamp(Traits::fromStored(stored))
                        : fallback;
    WriteLock lock(valueLock());
    // Loaded meanwhile: the read itself hands a stored entry to loadLine, and
    // another thread may have set a value.
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    // The value goes in before the loaded mark, because set checks the mark without the lock and
    // then compares the value.
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

// Differs from fetch when there is no entry: it returns false and leaves the setting unloaded, so
// the value is not fixed to a fallback.
template <class Value, class Traits>
bool NumericSetting<Value, Traits>::loadStored() {
    if (isLoaded()) return true;
    SettingsStorage* s = storage();
    typename Traits::Stored stored = 0;
    if (!s || !StoredOps<typename Traits::Stored>::read(*s, key(), stored)) return false;
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_.store(clamp(Traits::fromStored(stored)), std::memory_order_release);
        markLoaded();
    }
    return true;
}

template <class Value, class Traits>
void NumericSetting<Value, Traits>::set(Value value) {
    const Value w = clamp(value);
    // An equal value counts only once loaded. With default 0 and a stored 5 not yet read, value_
    // is 0, and set(0) must still go through or the 5 would come back later.
    if (isLoaded() && value_.load(std::memory_order_acquire) == w && !choiceMissing()) return;
    {
        // The value is atomic, yet the lock is needed: fetch and loadStored test the loaded mark
        // and write the value under it, and must not overwrite a value set in between.
        WriteLock lock(valueLock());
        value_.store(w, std::memory_order_release);
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        StoredOps<typename Traits::Stored>::store(*s, key(), Traits::toStored(w));
        setModified(false);
    }
    changed();
}

// Replaces the value even when one is already loaded. Text that does not parse returns false and
// changes nothing.
template <class Value, class Traits>
bool NumericSetting<Value, Traits>::loadLine(SettingsStorage& storage, const String& text) {
    typename Traits::Stored stored = 0;
    if (!StoredOps<typename Traits::Stored>::parse(storage, key(), stored, text)) return false;
    const Value w = clamp(Traits::fromStored(stored));
    Value old{};
    {
        WriteLock lock(valueLock());
        old = value_.exchange(w, std::memory_order_acq_rel);
        markLoaded();
    }
    // On a first load old is the constructor's default, so an entry equal to the default notifies
    // nobody.
    if (w != old) changed();
    return true;
}

// With default 3, a value of 4 is written; a value of 3 is skipped without force, goes out through
// writeDefault with force, and is written like 4 when writesDefault() holds.
template <class Value, class Traits>
bool NumericSetting<Value, Traits>::save(SettingsStorage& storage, String& line, bool force) {
    const Value v = value_.load(std::memory_order_acquire);
    if (v == default_ && !writesDefault()) {
        if (!force) return true;
        StoredOps<typename Traits::Stored>::writeDefault(storage, key(), Traits::toStored(v), line);
    } else {
        StoredOps<typename Traits::Stored>::write(storage, key(), Traits::toStored(v), line);
    }
    setModified(false);
    return true;
}

template <class Value, class Traits>
void NumericSetting<Value, Traits>::reset() {
    set(default_);
    // Needed even when set returned early because the value was already the default.
    forgetChoice();
}

template <class Value, class Traits>
void NumericSetting<Value, Traits>::toText(String& out) {
    out = Traits::text(get());
}

// Bad text throws before set, so the setting keeps its value. A number outside the limits is
// clamped, not refused: with 1 to 10, the text 50 sets 10.
template <class Value, class Traits>
void NumericSetting<Value, Traits>::fromText(const String& text) {
    Value v{};
    if (!Traits::parseText(text, v)) throw SettingFormatException(Traits::kFormatError);
    set(v);
}

// The member functions above are defined only here, so each kind used elsewhere needs its
// instantiation in this list; a new kind without one fails to link.
template class NumericSetting<bool, BoolSettingTraits>;
template class NumericSetting<std::int32_t, EnumSettingTraits>;
template class NumericSetting<std::uint32_t, IntSettingTraits>;
template class NumericSetting<std::uint64_t, UInt64SettingTraits>;

// --- FixedSetting -------------------------------------------------------------

FixedSetting::FixedSetting(SettingsRegistry& registry, const char16_t* key, bool value)
    : Setting(registry, key), value_(value ? 1 : 0) {}

FixedSetting::FixedSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t value)
    : Setting(registry, key), value_(value) {}

// The entry is consumed: the registered key claims it, and nothing is ever
// written back, so the key leaves the file at the next save.
bool FixedSetting::loadLine(SettingsStorage&, const String&) {
    setModified(false);
    return true;
}

bool FixedSetting::save(SettingsStorage&, String&, bool) {
    setModified(false);
    return true;
}

void FixedSetting::reset() { setModified(false); }

void FixedSetting::toText(String&) {}

// Ignores the text, so unlike the numeric kinds it never throws for a bad one.
void FixedSetting::fromText(const String&) {}

// --- Settings whose value is read under the lock --------------------------------
//
// Texts, paths and byte blocks cannot be read atomically: every read takes
// the value lock shared, every change takes it exclusively, and neither is
// held while the storage or the registry is called.  Ops names the storage's
// operations of the kind.

namespace {

// LockedValues expects these five functions of each kind; read and parse fill v and report whether
// they succeeded.
struct StringOps {
    static bool read(SettingsStorage& s, const String& key, String& v) { return s.readString(key, v); }
    static bool parse(SettingsStorage& s, const String& key, String& v, const String& text) {
        return s.parseString(key, v, text);
    }
    static void store(SettingsStorage& s, const String& key, const String& v) { s.storeString(key, v); }
    static void write(SettingsStorage& s, const String& key, const String& v, String& line) {
        s.writeString(key, v, line);
    }
    static void writeDefault(SettingsStorage& s, const String& key, const String& v, String& line) {
        s.writeDefaultString(key, v, line);
    }
};

struct PathOps {
    static bool read(SettingsStorage& s, const String& key, Path& v) { return s.readPath(key, v); }
    static bool parse(SettingsStorage& s, const String& key, Path& v, const String& text) {
        return s.parsePath(key, v, text);
    }
    static void store(SettingsStorage& s, const String& key, const Path& v) { s.storePath(key, v); }
    static void write(SettingsStorage& s, const String& key, const Path& v, String& line) {
        s.writePath(key, v, line);
    }
    static void writeDefault(SettingsStorage& s, const String& key, const Path& v, String& line) {
        s.writeDefaultPath(key, v, line);
    }
};

struct BinaryOps {
    static bool read(SettingsStorage& s, const String& key, ByteBuffer& v) { return s.readBinary(key, v); }
    static bool parse(SettingsStorage& s, const String& key, ByteBuffer& v, const String& text) {
        return s.parseBinary(key, v, text);
    }
    static void store(SettingsStorage& s, const String& key, const ByteBuffer& v) { s.storeBinary(key, v); }
    static void write(SettingsStorage& s, const String& key, const ByteBuffer& v, String& line) {
        s.writeBinary(key, v, line);
    }
    static void writeDefault(SettingsStorage& s, const String& key, const ByteBuffer& v, String& line) {
        s.writeDefaultBinary(key, v, line);
    }
};

}  // namespace

// The algorithms for values that need the lock. value is a reference to the setting's own member,
// so it may be touched only under self.valueLock(); V needs a default constructor, copying and
// equals.
struct LockedValues {
    template <class Ops, class V>
    static V get(Setting& self, V& value, const V& fallback) {
        if (self.isLoaded()) {
            ReadLock lock(self.valueLock());
            return value;
        }
        SettingsStorage* s = self.storage();
        if (!s) return fallback;
        V stored;
        const bool found = Ops::read(*s, self.key(), stored);
        WriteLock lock(self.valueLock());
        // Loaded meanwhile: the read itself hands a stored entry to loadLine,
        // and another thread may have set a value.
        if (!self.isLoaded()) {
            // With nothing stored, the first fallback is kept: get with a and then with b returns
            // a both times.
            value = found ? stored : fallback;
            self.markLoaded();
        }
        return value;
    }

    template <class Ops, class V>
    static bool loadStored(Setting& self, V& value) {
        if (self.isLoaded()) return true;
        SettingsStorage* s = self.storage();
        V stored;
        if (!s || !Ops::read(*s, self.key(), stored)) return false;
        WriteLock lock(self.valueLock());
        if (!self.isLoaded()) {
            value = stored;
            self.markLoaded();
        }
        return true;
    }

    template <class Ops, class V>
    static void set(Setting& self, V& value, const V& w) {
        {
            // This block must end before the exclusive lock is taken; a thread that kept the
            // shared lock would wait for itself.
            ReadLock lock(self.valueLock());
            if (self.isLoaded() && value.equals(w) && !self.choiceMissing()) return;
        }
        {
            WriteLock lock(self.valueLock());
            value = w;
            self.markChanged();
        }
        if (SettingsStorage* s = self.storageForChange()) {
            // Stores the argument and not value, which another thread may change once the lock is
            // released.
            Ops::store(*s, self.key(), w);
            self.setModified(false);
        }
        self.changed();
    }

    template <class Ops, class V>
    static bool loadLine(Setting& self, V& value, SettingsStorage& storage, const String& text) {
        V w;
        if (!Ops::parse(storage, self.key(), w, text)) return false;
        bool same = false;
        {
            WriteLock lock(self.valueLock());
            // The comparison comes before the move, which leaves w without dependable content, and
            // its result is kept so that changed() runs after the lock is released.
            same = value.equals(w);
            value = std::move(w);
            self.markLoaded();
        }
        if (!same) self.changed();
        return true;
    }

    template <class Ops, class V>
    static bool save(Setting& self, const V& value, const V& defaultValue, SettingsStorage& storage,
                     String& line, bool force) {
        // A copy made under the shared lock lets the storage calls run without it.
        V v;
        {
            ReadLock lock(self.valueLock());
            v = value;
        }
        if (v.equals(defaultValue) && !self.writesDefault()) {
            if (!force) return true;
            Ops::writeDefault(storage, self.key(), v, line);
        } else {
            Ops::write(storage, self.key(), v, line);
        }
        self.setModified(false);
        return true;
    }
};

// --- StringSetting ------------------------------------------------------------

StringSetting::StringSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                             bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

String StringSetting::get(const String& fallback) {
    return LockedValues::get<StringOps>(*this, value_, fallback);
}

String StringSetting::get() { return get(default_); }

bool StringSetting::loadStored() { return LockedValues::loadStored<StringOps>(*this, value_); }

void StringSetting::set(const String& value) { LockedValues::set<StringOps>(*this, value_, value); }

bool StringSetting::loadLine(SettingsStorage& storage, const String& text) {
    return LockedValues::loadLine<StringOps>(*this, value_, storage, text);
}

bool StringSetting::save(SettingsStorage& storage, String& line, bool force) {
    return LockedValues::save<StringOps>(*this, value_, default_, storage, line, force);
}

void StringSetting::reset() {
    set(default_);
    forgetChoice();
}

void StringSetting::toText(String& out) { out = get(); }

void StringSetting::fromText(const String& text) { set(text); }

// --- PathSetting --------------------------------------------------------------

PathSetting::PathSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                         bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

Path PathSetting::get(const Path& fallback) { return LockedValues::get<PathOps>(*this, value_, fallback); }

Path PathSetting::get() { return get(default_); }

void PathSetting::set(const Path& value) { LockedValues::set<PathOps>(*this, value_, value); }

bool PathSetting::loadLine(SettingsStorage& storage, const String& text) {
    return LockedValues::loadLine<PathOps>(*this, value_, storage, text);
}

bool PathSetting::save(SettingsStorage& storage, String& line, bool force) {
    return LockedValues::save<PathOps>(*this, value_, default_, storage, line, force);
}

void PathSetting::reset() {
    set(default_);
    forgetChoice();
}

void PathSetting::toText(String& out) { out = get().text(); }

void PathSetting::fromText(const String& text) { set(Path(text)); }

// --- BinarySetting ------------------------------------------------------------

BinarySetting::BinarySetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : Setting(registry, key, deferredSave) {}

ByteBuffer BinarySetting::get(const ByteBuffer& fallback) {
    return LockedValues::get<BinaryOps>(*this, value_, fallback);
}

// This kind has no default of its own; an empty block takes that part here, in save and in reset.
ByteBuffer BinarySetting::get() { return get(ByteBuffer()); }

void BinarySetting::set(const ByteBuffer& value) { LockedValues::set<BinaryOps>(*this, value_, value); }

bool BinarySetting::loadLine(SettingsStorage& storage, const String& text) {
    return LockedValues::loadLine<BinaryOps>(*this, value_, storage, text);
}

// An empty block counts as the default, so it is not written unless force or writesDefault() asks
// for it.
bool BinarySetting::save(SettingsStorage& storage, String& line, bool force) {
    return LockedValues::save<BinaryOps>(*this, value_, ByteBuffer(), storage, line, force);
}

void BinarySetting::reset() {
    set(ByteBuffer());
    forgetChoice();
}

// Base64 makes the bytes printable: 1, 2, 3 become AQID.
void BinarySetting::toText(String& out) { out = base64Text(get()); }

void BinarySetting::fromText(const String& text) { set(bytesOfBase64(text)); }

}  // namespace os
