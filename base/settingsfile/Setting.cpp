#include "base/settingsfile/Setting.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingTexts.h"
#include "base/settingsfile/SettingsStorage.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Checksums.h"
#include "base/system/Exception.h"
#include "base/threads/RWLock.h"

namespace os {

namespace {

template <class T>
T clampTo(T value, bool hasRange, T minimum, T maximum) {
    if (!hasRange) return value;
    if (value < minimum) return minimum;
    if (value > maximum) return maximum;
    return value;
}

}  // namespace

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

void Setting::afterSet(bool (*store)(Setting& self, SettingsStorage& storage, std::uint32_t index),
                       std::uint32_t index) {
    markChanged();
    if (SettingsStorage* s = storageForChange()) {
        store(*this, *s, index);
        setModified(false);
    }
    changed();
}

// --- BoolSetting --------------------------------------------------------------

BoolSetting::BoolSetting(SettingsRegistry& registry, const char16_t* key, bool defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

bool BoolSetting::fetch(bool fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    std::int32_t stored = 0;
    const bool w = s->readInt32(key(), stored) ? stored != 0 : fallback;
    WriteLock lock(valueLock());
    // Loaded meanwhile: the read itself hands a stored entry to loadLine, and
    // another thread may have set a value.
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

bool BoolSetting::loadStored() {
    if (isLoaded()) return true;
    SettingsStorage* s = storage();
    std::int32_t stored = 0;
    if (!s || !s->readInt32(key(), stored)) return false;
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_.store(stored != 0, std::memory_order_release);
        markLoaded();
    }
    return true;
}

void BoolSetting::set(bool value) {
    if (isLoaded() && value_.load(std::memory_order_acquire) == value) return;
    {
        WriteLock lock(valueLock());
        value_.store(value, std::memory_order_release);
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeInt32(key(), value ? 1 : 0);
        setModified(false);
    }
    changed();
}

bool BoolSetting::loadLine(SettingsStorage& storage, const String& text) {
    std::int32_t stored = 0;
    if (!storage.parseInt32(key(), stored, text)) return false;
    const bool w = stored != 0;
    bool old = false;
    {
        WriteLock lock(valueLock());
        old = value_.exchange(w, std::memory_order_acq_rel);
        markLoaded();
    }
    if (w != old) changed();
    return true;
}

bool BoolSetting::save(SettingsStorage& storage, String& line, bool force) {
    const bool v = value_.load(std::memory_order_acquire);
    if (v == default_) {
        if (!force) return true;
        storage.writeDefaultInt32(key(), v ? 1 : 0, line);
    } else {
        storage.writeInt32(key(), v ? 1 : 0, line);
    }
    setModified(false);
    return true;
}

void BoolSetting::reset() { set(default_); }

void BoolSetting::toText(String& out) { out = String(get() ? u"1" : u"0"); }

void BoolSetting::fromText(const String& text) {
    if (text.equals(String(u"1"))) {
        set(true);
    } else if (text.equals(String(u"0"))) {
        set(false);
    } else {
        throw SettingFormatException(u"Failed to deserialize boolean value");
    }
}

// --- EnumSetting --------------------------------------------------------------

EnumSetting::EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

EnumSetting::EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue,
                         std::int32_t minimum, std::int32_t maximum, bool deferredSave)
    : Setting(registry, key, deferredSave),
      default_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      value_(defaultValue),
      hasRange_(true) {}

std::int32_t EnumSetting::fetch(std::int32_t fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    std::int32_t stored = 0;
    const std::int32_t w =
        s->readInt32(key(), stored) ? clampTo(stored, hasRange_, minimum_, maximum_) : fallback;
    WriteLock lock(valueLock());
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

bool EnumSetting::loadStored() {
    if (isLoaded()) return true;
    SettingsStorage* s = storage();
    std::int32_t stored = 0;
    if (!s || !s->readInt32(key(), stored)) return false;
    WriteLock lock(valueLock());
    if (!isLoaded()) {
        value_.store(clampTo(stored, hasRange_, minimum_, maximum_), std::memory_order_release);
        markLoaded();
    }
    return true;
}

void EnumSetting::set(std::int32_t value) {
    const std::int32_t w = clampTo(value, hasRange_, minimum_, maximum_);
    if (isLoaded() && value_.load(std::memory_order_acquire) == w) return;
    {
        WriteLock lock(valueLock());
        value_.store(w, std::memory_order_release);
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeInt32(key(), w);
        setModified(false);
    }
    changed();
}

bool EnumSetting::loadLine(SettingsStorage& storage, const String& text) {
    std::int32_t stored = 0;
    if (!storage.parseInt32(key(), stored, text)) return false;
    const std::int32_t w = clampTo(stored, hasRange_, minimum_, maximum_);
    std::int32_t old = 0;
    {
        WriteLock lock(valueLock());
        old = value_.exchange(w, std::memory_order_acq_rel);
        markLoaded();
    }
    if (w != old) changed();
    return true;
}

bool EnumSetting::save(SettingsStorage& storage, String& line, bool force) {
    const std::int32_t v = value_.load(std::memory_order_acquire);
    if (v == default_) {
        if (!force) return true;
        storage.writeDefaultInt32(key(), v, line);
    } else {
        storage.writeInt32(key(), v, line);
    }
    setModified(false);
    return true;
}

void EnumSetting::reset() { set(default_); }

void EnumSetting::toText(String& out) { out = String::fromInt(get()); }

void EnumSetting::fromText(const String& text) {
    std::int32_t v = 0;
    if (!parseSettingInt32(text, v)) throw SettingFormatException(u"Failed to deserialize int32 value");
    set(v);
}

// --- IntSetting ---------------------------------------------------------------

IntSetting::IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue,
                       bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

IntSetting::IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue,
                       std::uint32_t minimum, std::uint32_t maximum, bool deferredSave)
    : Setting(registry, key, deferredSave),
      default_(defaultValue),
      minimum_(minimum),
      maximum_(maximum),
      value_(defaultValue),
      hasRange_(true) {}

std::uint32_t IntSetting::fetch(std::uint32_t fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    std::int32_t stored = 0;
    const std::uint32_t w = s->readInt32(key(), stored)
                                ? clampTo(static_cast<std::uint32_t>(stored), hasRange_, minimum_, maximum_)
                                : fallback;
    WriteLock lock(valueLock());
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

void IntSetting::set(std::uint32_t value) {
    const std::uint32_t w = clampTo(value, hasRange_, minimum_, maximum_);
    if (isLoaded() && value_.load(std::memory_order_acquire) == w) return;
    {
        WriteLock lock(valueLock());
        value_.store(w, std::memory_order_release);
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeInt32(key(), static_cast<std::int32_t>(w));
        setModified(false);
    }
    changed();
}

bool IntSetting::loadLine(SettingsStorage& storage, const String& text) {
    std::int32_t stored = 0;
    if (!storage.parseInt32(key(), stored, text)) return false;
    const std::uint32_t w = clampTo(static_cast<std::uint32_t>(stored), hasRange_, minimum_, maximum_);
    std::uint32_t old = 0;
    {
        WriteLock lock(valueLock());
        old = value_.exchange(w, std::memory_order_acq_rel);
        markLoaded();
    }
    if (w != old) changed();
    return true;
}

bool IntSetting::save(SettingsStorage& storage, String& line, bool force) {
    const std::uint32_t v = value_.load(std::memory_order_acquire);
    if (v == default_) {
        if (!force) return true;
        storage.writeDefaultInt32(key(), static_cast<std::int32_t>(v), line);
    } else {
        storage.writeInt32(key(), static_cast<std::int32_t>(v), line);
    }
    setModified(false);
    return true;
}

void IntSetting::reset() { set(default_); }

void IntSetting::toText(String& out) { out = String::fromUInt(get()); }

void IntSetting::fromText(const String& text) {
    std::uint32_t v = 0;
    if (!parseSettingUInt32(text, v)) throw SettingFormatException(u"Failed to deserialize uint32 value");
    set(v);
}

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

// --- UInt64Setting ------------------------------------------------------------

UInt64Setting::UInt64Setting(SettingsRegistry& registry, const char16_t* key, std::uint64_t defaultValue,
                             bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

std::uint64_t UInt64Setting::fetch(std::uint64_t fallback) {
    SettingsStorage* s = storage();
    if (!s) return fallback;
    std::uint64_t stored = 0;
    const std::uint64_t w = s->readUInt64(key(), stored) ? stored : fallback;
    WriteLock lock(valueLock());
    if (isLoaded()) return value_.load(std::memory_order_relaxed);
    value_.store(w, std::memory_order_release);
    markLoaded();
    return w;
}

void UInt64Setting::set(std::uint64_t value) {
    if (isLoaded() && value_.load(std::memory_order_acquire) == value) return;
    {
        WriteLock lock(valueLock());
        value_.store(value, std::memory_order_release);
        markChanged();
    }
    if (SettingsStorage* s = storageForChange()) {
        s->storeUInt64(key(), value);
        setModified(false);
    }
    changed();
}

bool UInt64Setting::loadLine(SettingsStorage& storage, const String& text) {
    std::uint64_t w = 0;
    if (!storage.parseUInt64(key(), w, text)) return false;
    std::uint64_t old = 0;
    {
        WriteLock lock(valueLock());
        old = value_.exchange(w, std::memory_order_acq_rel);
        markLoaded();
    }
    if (w != old) changed();
    return true;
}

bool UInt64Setting::save(SettingsStorage& storage, String& line, bool force) {
    const std::uint64_t v = value_.load(std::memory_order_acquire);
    if (v == default_) {
        if (!force) return true;
        storage.writeDefaultUInt64(key(), v, line);
    } else {
        storage.writeUInt64(key(), v, line);
    }
    setModified(false);
    return true;
}

void UInt64Setting::reset() { set(default_); }

void UInt64Setting::toText(String& out) { out = String::fromUInt64(get()); }

void UInt64Setting::fromText(const String& text) {
    std::uint64_t v = 0;
    if (!parseSettingUInt64(text, v)) throw SettingFormatException(u"Failed to deserialize uint64 value");
    set(v);
}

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
