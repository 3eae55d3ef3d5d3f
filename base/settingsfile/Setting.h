// os::Setting: the base of every typed setting, and the scalar kinds
// (boolean, unsigned and signed integer, 64-bit unsigned, text, path, byte
// block) with the memory-only FixedSetting.
//
// A scalar setting caches its value.  get: the cached value once loaded,
// else the storage's read operation, else the fallback (either one is then
// cached).  set: clamp, nothing at all when the value is already cached, else
// cache and mark modified, then either saveIfDue (inside a batch, or with
// deferredSave) or the store operation of the kind, then the change notice.
//
// Values are guarded by the registry's value lock: shared to read or compare,
// exclusive to change, and never held while the storage or the registry's
// notifier is called (the storage calls back into settings).  The numeric
// kinds keep their value and the loaded flag in atomics, so that a get of a
// loaded number takes no lock at all; their writers still take the exclusive
// lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "base/collections/ByteBuffer.h"
#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/text/String.h"

namespace os {

class RWLock;
class Setting;
class SettingsRegistry;
class SettingsStorage;

// Told of changed settings, on the application thread: once per delivery,
// with every setting it listens to that changed since its last call, each
// once, sorted by identity (SettingsRegistry::addListener).
class SettingListener {
public:
    virtual ~SettingListener() = default;
    virtual void settingsChanged(const List<Setting*>& settings) = 0;
};

class Setting {
public:
    // Registers with the registry (appended; sorted on its next lookup).
    // With deferredSave a change waits for the storage's next due save
    // instead of being written at once.
    Setting(SettingsRegistry& registry, const char16_t* key, bool deferredSave = false);
    // Every kind's destructor calls leaveRegistry first, so that the
    // storage can still save the leaving value.
    virtual ~Setting();
    Setting(const Setting&) = delete;
    Setting& operator=(const Setting&) = delete;

    const String& key() const { return key_; }
    // The cached value changed and is not yet in the storage.
    bool isModified() const { return modified_.load(std::memory_order_relaxed) != 0; }
    void setModified(bool modified) { modified_.store(modified ? 1 : 0, std::memory_order_relaxed); }
    // The storage's save skips a setting that is not persisted, and drops
    // its value when it leaves the registry.
    bool isNotPersisted() const { return notPersisted_ != 0; }
    void setNotPersisted(bool notPersisted) { notPersisted_ = notPersisted ? 1 : 0; }
    bool deferredSave() const { return deferredSave_; }
    // The cached value is valid (it came from the storage, a set or a
    // fallback); once loaded a setting stays loaded.
    bool isLoaded() const { return loaded_.load(std::memory_order_acquire); }
    // A secret (a login token) is kept in the owner-only credentials file,
    // never in the settings file, its backups or profiles.
    bool isSecret() const { return secret_; }
    void setSecret(bool secret) { secret_ = secret; }
    // A setting read with a fallback other than its default must have even
    // its default value written once it holds one (stored, set or read), or
    // the next start reads the fallback.  A reset takes the choice back: the
    // key leaves the file and the next start reads the fallback again.
    bool isAlwaysWritten() const { return alwaysWritten_; }
    void setAlwaysWritten(bool alwaysWritten) { alwaysWritten_ = alwaysWritten; }
    // Always written, and holding a value chosen since it was built or reset.
    bool writesDefault() const { return alwaysWritten_ && chosen_.load(std::memory_order_acquire); }
    // Null once the registry is gone.
    SettingsRegistry* registry() const { return registry_; }

    // Converts the text through the storage's parse operations, stores the
    // (clamped) value, marks it loaded and not modified, and notifies the
    // listeners when the value changed.  False, with nothing changed, when the
    // text does not convert.
    virtual bool loadLine(SettingsStorage& storage, const String& text) = 0;
    // Appends the setting's line(s) when the value differs from the default
    // or the setting is always written, else calls the matching write-default
    // operation; without force nothing happens when the value equals its
    // default.  Clears the modified flag.
    virtual bool save(SettingsStorage& storage, String& line, bool force) = 0;
    // Back to the default, written or scheduled and told like any change.
    virtual void reset() = 0;
    // reset, then not modified, so that a following load may overwrite it.
    virtual void resetClean();
    // The value as text, for exchanging settings.
    virtual void toText(String& out) = 0;
    // Sets the value from text; throws SettingFormatException before
    // anything changes when the text does not convert.
    virtual void fromText(const String& text) = 0;

protected:
    // Leaves the registry, which hands the value to the storage so that it
    // survives the next save.  Idempotent.
    void leaveRegistry();
    // The storage, or null while the registry has none (then defaults serve).
    SettingsStorage* storage() const;
    // The registry's value lock; once the registry is gone, a process-wide
    // one, so that late changes of orphaned settings still exclude readers.
    RWLock& valueLock() const;
    // For the step after a change made under the exclusive lock: when the
    // change waits (deferredSave, or an update batch is open) calls the
    // storage's saveIfDue and gives null; otherwise gives the storage that
    // the kind stores into now (null while there is none).  After the store
    // the kind clears modified, then calls changed().
    SettingsStorage* storageForChange();
    // Loaded and modified, under the exclusive lock held by the caller.
    void markChanged() {
        modified_.store(1, std::memory_order_relaxed);
        chosen_.store(true, std::memory_order_relaxed);
        loaded_.store(true, std::memory_order_release);
    }
    void markLoaded() {
        modified_.store(0, std::memory_order_relaxed);
        chosen_.store(true, std::memory_order_relaxed);
        loaded_.store(true, std::memory_order_release);
    }
    // After a reset's set: the value is no one's choice.
    void forgetChoice() { chosen_.store(false, std::memory_order_release); }
    // A set to the value held still counts when it makes the choice.
    bool choiceMissing() const { return alwaysWritten_ && !chosen_.load(std::memory_order_acquire); }
    // Records the change for the listeners of the setting through the
    // registry (SettingsRegistry::addListener); nothing without a registry.
    void changed();

private:
    friend class SettingsRegistry;
    // The shared steps of the kinds whose value is read under the lock.
    friend struct LockedValues;
    SettingsRegistry* registry_;
    String key_;
    std::atomic<std::uint8_t> modified_{0};
    std::uint8_t notPersisted_ = 0;
    bool deferredSave_;
    std::atomic<bool> loaded_{false};
    bool secret_ = false;
    bool alwaysWritten_ = false;
    std::atomic<bool> chosen_{false};
};

// How each numeric kind travels through the storage, and its text form.
struct BoolSettingTraits;
struct EnumSettingTraits;
struct IntSettingTraits;
struct UInt64SettingTraits;

// The body the numeric kinds share: the value and the loaded flag are
// atomics, so a get of a loaded value takes no lock.  Value is the value
// type; a range, when given, is compared as Value compares.  Traits tells
// how the value is read, parsed, stored and written (through a 32-bit signed
// or a 64-bit unsigned integer) and its text form.
template <class Value, class Traits>
class NumericSetting : public Setting {
public:
    // The cached value; else the stored one; else fallback.  Either one is
    // cached, so a later get with another fallback gives the same value.
    Value get(Value fallback) {
        return isLoaded() ? value_.load(std::memory_order_acquire) : fetch(fallback);
    }
    Value get() { return get(default_); }
    void set(Value value);
    Value defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

protected:
    NumericSetting(SettingsRegistry& registry, const char16_t* key, Value defaultValue, bool deferredSave);
    NumericSetting(SettingsRegistry& registry, const char16_t* key, Value defaultValue, Value minimum,
                   Value maximum, bool deferredSave);
    // True when the value is cached or the storage holds one (then cached);
    // false, with nothing changed, otherwise.  Tells a stored value from a
    // default.  Public in the kinds that offer it.
    bool loadStored();

private:
    // get while not loaded: the stored value, else fallback, then cached.
    Value fetch(Value fallback);
    Value clamp(Value value) const;

    Value default_;
    Value minimum_{};
    Value maximum_{};
    std::atomic<Value> value_;
    bool hasRange_ = false;
};

// The members are defined, and the four kinds instantiated, in Setting.cpp.
extern template class NumericSetting<bool, BoolSettingTraits>;
extern template class NumericSetting<std::int32_t, EnumSettingTraits>;
extern template class NumericSetting<std::uint32_t, IntSettingTraits>;
extern template class NumericSetting<std::uint64_t, UInt64SettingTraits>;

// 0 or 1; stored as the 32-bit integer 0 or 1, and any non-zero stored
// integer reads as true.  Text form "0" or "1", nothing else.
class BoolSetting : public NumericSetting<bool, BoolSettingTraits> {
public:
    BoolSetting(SettingsRegistry& registry, const char16_t* key, bool defaultValue = false,
                bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, deferredSave) {}
    ~BoolSetting() override { leaveRegistry(); }
    using NumericSetting::loadStored;
};

// A signed 32-bit value (a choice among named values), optionally clamped to
// a range compared signed.  Text form "%d".
class EnumSetting : public NumericSetting<std::int32_t, EnumSettingTraits> {
public:
    EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue = 0,
                bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, deferredSave) {}
    EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue,
                std::int32_t minimum, std::int32_t maximum, bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, minimum, maximum, deferredSave) {}
    ~EnumSetting() override { leaveRegistry(); }
    using NumericSetting::loadStored;
};

// A signed 32-bit quantity (a coordinate, not a choice): never clamped, so
// every int32 value is kept as it was set.  Text form "%d".
class SignedIntSetting : public NumericSetting<std::int32_t, EnumSettingTraits> {
public:
    SignedIntSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue = 0,
                     bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, deferredSave) {}
    ~SignedIntSetting() override { leaveRegistry(); }
};

// An unsigned 32-bit value, optionally clamped to a range (compared
// unsigned).  Stored as a signed 32-bit integer with the same bits; text
// form "%u".
class IntSetting : public NumericSetting<std::uint32_t, IntSettingTraits> {
public:
    IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue = 0,
               bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, deferredSave) {}
    IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue,
               std::uint32_t minimum, std::uint32_t maximum, bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, minimum, maximum, deferredSave) {}
    ~IntSetting() override { leaveRegistry(); }
};

// A value that lives only in memory under a registered key: a stored entry
// of the key is consumed and never written back.
class FixedSetting : public Setting {
public:
    FixedSetting(SettingsRegistry& registry, const char16_t* key, bool value);
    FixedSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t value);
    ~FixedSetting() override { leaveRegistry(); }
    // The value as given to the constructor (a bool as 0 or 1).
    std::uint32_t value() const { return value_; }
    // Each of these only clears modified; the text forms do nothing.
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    std::uint32_t value_;
};

// Text form "%llu".
class UInt64Setting : public NumericSetting<std::uint64_t, UInt64SettingTraits> {
public:
    UInt64Setting(SettingsRegistry& registry, const char16_t* key, std::uint64_t defaultValue = 0,
                  bool deferredSave = false)
        : NumericSetting(registry, key, defaultValue, deferredSave) {}
    ~UInt64Setting() override { leaveRegistry(); }
};

// The text form is the text itself.
class StringSetting : public Setting {
public:
    StringSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue = u"",
                  bool deferredSave = false);
    ~StringSetting() override { leaveRegistry(); }
    String get(const String& fallback);
    String get();
    void set(const String& value);
    // As BoolSetting::loadStored.
    bool loadStored();
    const String& defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    String default_;
    String value_;
};

// A path in normal form; fromText brings the text to it.
class PathSetting : public Setting {
public:
    PathSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue = u"",
                bool deferredSave = false);
    ~PathSetting() override { leaveRegistry(); }
    Path get(const Path& fallback);
    Path get();
    void set(const Path& value);
    const Path& defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    Path default_;
    Path value_;
};

// A byte block whose default is empty.  The settings file keeps it in its own
// letter encoding; the text form is Base64 (standard alphabet, "=" padding;
// the empty block is the empty text).
class BinarySetting : public Setting {
public:
    BinarySetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave = false);
    ~BinarySetting() override { leaveRegistry(); }
    ByteBuffer get(const ByteBuffer& fallback);
    ByteBuffer get();
    void set(const ByteBuffer& value);
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    // Decodes up to the first character outside the alphabet; never throws.
    void fromText(const String& text) override;

private:
    ByteBuffer value_;
};

}  // namespace os
