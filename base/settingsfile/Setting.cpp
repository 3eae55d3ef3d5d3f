#include "base/settingsfile/Setting.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/system/Exception.h"
#include "base/threads/RWLock.h"

namespace os {

// --- Setting ------------------------------------------------------------------

Setting::Setting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : registry_(&registry), key_(key), deferredSave_(deferredSave) {
    registry.registerSetting(*this);
}

Setting::~Setting() { leaveRegistry(); }

void Setting::leaveRegistry() {
    if (!registry_) return;
    SettingsRegistry* registry = registry_;
    registry->unregisterSetting(*this);
    registry_ = nullptr;
}

void Setting::resetClean() {
    reset();
    setModified(false);
}

SettingsStorage* Setting::storage() const { return registry_ ? registry_->storage() : nullptr; }

RWLock& Setting::valueLock() const {
    if (registry_) return registry_->valueLock();
    // Never destroyed: settings with static storage may still change after
    // it would have been.
    static RWLock* const orphans = new RWLock();
    return *orphans;
}

SettingsStorage* Setting::storageForChange() {
    SettingsStorage* s = storage();
    if (!s) return nullptr;
    if (deferredSave_ || registry_->updateCount() > 0) {
        s->saveIfDue();
        return nullptr;
    }
    return s;
}

void Setting::changed() {
    if (registry_) registry_->notifyChanged(*this);
}

// --- NumericSetting -----------------------------------------------------------

namespace {

// The storage operations for the integer a numeric kind travels as.
template <class Stored>
struct StoredOps;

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
    static bool fromStored(std::int32_t stored) { return stored != 0; }
    static std::int32_t toStored(bool value) { return value ? 1 : 0; }
    static String text(bool value) { return String(value ? u"1" : u"0"); }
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
    static std::uint32_t fromStored(std::int32_t stored) { return static_cast<std::uint32_t>(stored); }
    static std::int32_t toStored(std::uint32_t value) { return static_cast<std::int32_t>(value); }
    static String text(std::uint32_t value) { return String::fromUInt(value); }
    static bool parseText(const String& text, std::uint32_t& value) { return parseSettingUInt32(text, value); }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize uint32 value";
};

struct UInt64SettingTraits {
    using Stored = std::uint64_t;
    static std::uint64_t fromStored(std::uint64_t stored) { return stored; }
    static std::uint64_t toStored(std::uint64_t value) { return value; }
    static String text(std::uint64_t value) { return String::fromUInt64(value); }
    static bool parseText(const String& text, std::uint64_t& value) { return parseSettingUInt64(text, value); }
    static constexpr const char16_t* kFormatError = u"Failed to deserialize uint64 value";
};

template <class Value, class Traits>
NumericSetting<Value, Traits>::NumericSetting(SettingsRegistry& registry, const char16_t* key, Value defaultValue,
                                              bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

template <class Value, class Traits>
NumericSetting<Value, Traits>::NumericSetting(SettingsRegistry& registry, const char16_t* key, Value defaultValue,
                                              Value minimum, Value maximum, bool deferredSave)
    : Setting(registry, key, deferredSave),
      default_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      value_(defaultValue),
      hasRange_(true) {}

template <class Value, class Traits>
Value NumericSetting<Value, Traits>::clamp(Value value) const {
    if (!hasRange_) return value;
    if (value < minimum_) return minimum_;
    if (value > maximum_) return maximum_;
    return value;
}

template <class Value, class Traits>
Value NumericSetting<Value, Traits>::fetch(Value fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    typename Traits::Stored stored = 0;
    const Value w =
        StoredOps<typename Traits::Stored>::read(*s, key(), stored) ? clamp(Traits::fromStored(stored)) : fallback;
    WriteLock lock(valueLock());
    // Loaded meanwhile: the read itself hands a stored entry to loadLine, and
    // another thread may have set a value.
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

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
    if (isLoaded() && value_.load(std::memory_order_acquire) == w) return;
    {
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
    if (w != old) changed();
    return true;
}

template <class Value, class Traits>
bool NumericSetting<Value, Traits>::save(SettingsStorage& storage, String& line, bool force) {
    const Value v = value_.load(std::memory_order_acquire);
    if (v == default_) {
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
}

template <class Value, class Traits>
void NumericSetting<Value, Traits>::toText(String& out) {
    out = Traits::text(get());
}

template <class Value, class Traits>
void NumericSetting<Value, Traits>::fromText(const String& text) {
    Value v{};
    if (!Traits::parseText(text, v)) throw SettingFormatException(Traits::kFormatError);
    set(v);
}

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

void FixedSetting::fromText(const String&) {}

// --- StringSetting ------------------------------------------------------------

StringSetting::StringSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                             bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

String StringSetting::get(const String& fallback) {
    if (isLoaded()) {
        ReadLock lock(valueLock());
        return value_;
    }
    SettingsStorage* s = storage();
    if (!s) return fallback;
    String stored;
    const bool found = s->readString(key(), stored);
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_ = found ? stored : fallback;
        markLoaded();
    }
    return value_;
}

String StringSetting::get() { return get(default_); }

bool StringSetting::loadStored() {
    if (isLoaded()) return true;
    SettingsStorage* s = storage();
    String stored;
    if (!s || !s->readString(key(), stored)) return false;
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_ = stored;
        markLoaded();
    }
    return true;
}

void StringSetting::set(const String& value) {
    {
        ReadLock lock(valueLock());
        if (isLoaded() && value_.equals(value)) return;
    }
    {
        WriteLock lock(valueLock());
        value_ = value;
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeString(key(), value);
        setModified(false);
    }
    changed();
}

bool StringSetting::loadLine(SettingsStorage& storage, const String& text) {
    String w;
    if (!storage.parseString(key(), w, text)) return false;
    bool same = false;
    {
        WriteLock lock(valueLock());
        same = value_.equals(w);
        value_ = w;
        markLoaded();
    }
    if (!same) changed();
    return true;
}

bool StringSetting::save(SettingsStorage& storage, String& line, bool force) {
    String v;
    {
        ReadLock lock(valueLock());
        v = value_;
    }
    if (v.equals(default_)) {
        if (!force) return true;
        storage.writeDefaultString(key(), v, line);
    } else {
        storage.writeString(key(), v, line);
    }
    setModified(false);
    return true;
}

void StringSetting::reset() { set(default_); }

void StringSetting::toText(String& out) { out = get(); }

void StringSetting::fromText(const String& text) { set(text); }

// --- PathSetting --------------------------------------------------------------

PathSetting::PathSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                         bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

Path PathSetting::get(const Path& fallback) {
    if (isLoaded()) {
        ReadLock lock(valueLock());
        return value_;
    }
    SettingsStorage* s = storage();
    if (!s) return fallback;
    Path stored;
    const bool found = s->readPath(key(), stored);
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_ = found ? stored : fallback;
        markLoaded();
    }
    return value_;
}

Path PathSetting::get() { return get(default_); }

void PathSetting::set(const Path& value) {
    {
        ReadLock lock(valueLock());
        if (isLoaded() && value_.equals(value)) return;
    }
    {
        WriteLock lock(valueLock());
        value_ = value;
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storePath(key(), value);
        setModified(false);
    }
    changed();
}

bool PathSetting::loadLine(SettingsStorage& storage, const String& text) {
    Path w;
    if (!storage.parsePath(key(), w, text)) return false;
    bool same = false;
    {
        WriteLock lock(valueLock());
        same = value_.equals(w);
        value_ = w;
        markLoaded();
    }
    if (!same) changed();
    return true;
}

bool PathSetting::save(SettingsStorage& storage, String& line, bool force) {
    Path v;
    {
        ReadLock lock(valueLock());
        v = value_;
    }
    if (v.equals(default_)) {
        if (!force) return true;
        storage.writeDefaultPath(key(), v, line);
    } else {
        storage.writePath(key(), v, line);
    }
    setModified(false);
    return true;
}

void PathSetting::reset() { set(default_); }

void PathSetting::toText(String& out) { out = get().text(); }

void PathSetting::fromText(const String& text) { set(Path(text)); }

// --- BinarySetting ------------------------------------------------------------

BinarySetting::BinarySetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : Setting(registry, key, deferredSave) {}

ByteBuffer BinarySetting::get(const ByteBuffer& fallback) {
    if (isLoaded()) {
        ReadLock lock(valueLock());
        return value_;
    }
    SettingsStorage* s = storage();
    if (!s) return fallback;
    ByteBuffer stored;
    const bool found = s->readBinary(key(), stored);
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_ = found ? stored : fallback;
        markLoaded();
    }
    return value_;
}

ByteBuffer BinarySetting::get() { return get(ByteBuffer()); }

void BinarySetting::set(const ByteBuffer& value) {
    {
        ReadLock lock(valueLock());
        if (isLoaded() && value_.equals(value)) return;
    }
    {
        WriteLock lock(valueLock());
        value_ = value;
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeBinary(key(), value);
        setModified(false);
    }
    changed();
}

bool BinarySetting::loadLine(SettingsStorage& storage, const String& text) {
    ByteBuffer w;
    if (!storage.parseBinary(key(), w, text)) return false;
    bool same = false;
    {
        WriteLock lock(valueLock());
        same = value_.equals(w);
        value_ = w;
        markLoaded();
    }
    if (!same) changed();
    return true;
}

bool BinarySetting::save(SettingsStorage& storage, String& line, bool force) {
    ByteBuffer v;
    {
        ReadLock lock(valueLock());
        v = value_;
    }
    if (v.size() == 0) {
        if (!force) return true;
        storage.writeDefaultBinary(key(), v, line);
    } else {
        storage.writeBinary(key(), v, line);
    }
    setModified(false);
    return true;
}

void BinarySetting::reset() { set(ByteBuffer()); }

void BinarySetting::toText(String& out) { out = base64Text(get()); }

void BinarySetting::fromText(const String& text) { set(bytesOfBase64(text)); }

}  // namespace os
