// os::Setting: the base of the typed settings, as the settings storage uses
// it, and the kinds the base library needs (boolean, integer, text, path,
// list, 64-bit unsigned, bytes).  The settings subsystem adds its own kinds
// on this base.
//
// get: the cached value once loaded, else a lookup through the storage's read
// operation, else the default.  set: cache, mark modified, then either saveIfDue
// (inside a batch, or for a setting with deferredSave) or the store
// operation of the kind, then notify the listeners.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"
#include "base/collections/List.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"
#include "base/text/String.h"

namespace os {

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
    bool isModified() const { return modified_ != 0; }
    void setModified(bool modified) { modified_ = modified ? 1 : 0; }
    // The storage's save skips a setting that is not persisted, and drops
    // its value when it leaves the registry.
    bool isNotPersisted() const { return notPersisted_ != 0; }
    void setNotPersisted(bool notPersisted) { notPersisted_ = notPersisted ? 1 : 0; }
    bool deferredSave() const { return deferredSave_; }
    bool isLoaded() const { return loaded_; }
    // A secret (a login token) is kept in the owner-only credentials file,
    // never in the settings file, its backups or profiles.
    bool isSecret() const { return secret_; }
    void setSecret(bool secret) { secret_ = secret; }
    // Null once the registry is gone.
    SettingsRegistry* registry() const { return registry_; }

    // Converts the text through the storage's parse operations, stores the
    // value, marks it loaded and not modified, and notifies the listeners when
    // the value changed.  False when the text does not convert.
    virtual bool loadLine(SettingsStorage& storage, const String& text) = 0;
    // Appends the setting's line(s) when the value differs from the default,
    // else calls the matching format-default operation; without force nothing
    // happens when the value equals its default.  Clears the modified flag.
    virtual bool save(SettingsStorage& storage, String& line, bool force) = 0;
    // Back to the default, written or scheduled and told like any change.
    virtual void reset();
    // reset, then not modified, so that a following load may overwrite it.
    virtual void resetClean();
    // The value as text, for exchanging settings.
    virtual void toText(String& out);
    // Sets the value from text; throws SettingFormatException before
    // anything changes when the text does not convert.
    virtual void fromText(const String& text);

protected:
    // Leaves the registry, which hands the value to the storage so that it
    // survives the next save.  Idempotent.
    void leaveRegistry();
    // The storage, or null while the registry has none (then defaults serve).
    SettingsStorage* storage() const;
    // After a set: saveIfDue or store (through store), then the notification.
    void afterSet(bool (*store)(Setting& self, SettingsStorage& storage, std::uint32_t index), std::uint32_t index = 0);
    void markLoaded() {
        loaded_ = true;
        modified_ = 0;
    }
    // Records the change for the listeners of the setting through the
    // registry (SettingsRegistry::addListener); nothing without a registry.
    void changed();

private:
    friend class SettingsRegistry;
    SettingsRegistry* registry_;
    String key_;
    std::uint8_t modified_ = 0;
    std::uint8_t notPersisted_ = 0;
    bool deferredSave_;
    bool loaded_ = false;
    bool secret_ = false;
};

class BoolSetting : public Setting {
public:
    BoolSetting(SettingsRegistry& registry, const char16_t* key, bool defaultValue = false, bool deferredSave = false);
    ~BoolSetting() override { leaveRegistry(); }
    bool get();
    void set(bool value);
    bool defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    bool default_;
    bool value_;
};

class EnumSetting : public Setting {
public:
    EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue = 0, bool deferredSave = false);
    ~EnumSetting() override { leaveRegistry(); }
    std::int32_t get();
    void set(std::int32_t value);
    std::int32_t defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    std::int32_t default_;
    std::int32_t value_;
};

// An unsigned 32-bit value, optionally clamped to a range (compared
// unsigned).
class IntSetting : public Setting {
public:
    IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue = 0,
               bool deferredSave = false);
    IntSetting(SettingsRegistry& registry, const char16_t* key, std::uint32_t defaultValue, std::uint32_t minimum,
               std::uint32_t maximum, bool deferredSave = false);
    ~IntSetting() override { leaveRegistry(); }
    std::uint32_t get(std::uint32_t fallback);
    std::uint32_t get();
    void set(std::uint32_t value);
    std::uint32_t defaultValue() const { return default_; }
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    std::uint32_t default_;
    std::uint32_t minimum_ = 0;
    std::uint32_t maximum_ = 0;
    std::uint32_t value_;
    bool hasRange_ = false;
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
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    std::uint32_t value_;
};

class UInt64Setting : public Setting {
public:
    UInt64Setting(SettingsRegistry& registry, const char16_t* key, std::uint64_t defaultValue = 0,
                  bool deferredSave = false);
    ~UInt64Setting() override { leaveRegistry(); }
    std::uint64_t get();
    void set(std::uint64_t value);
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    std::uint64_t default_;
    std::uint64_t value_;
};

class StringSetting : public Setting {
public:
    StringSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue = u"",
                bool deferredSave = false);
    ~StringSetting() override { leaveRegistry(); }
    String get();
    void set(const String& value);
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    String default_;
    String value_;
};

class PathSetting : public Setting {
public:
    PathSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue = u"",
                bool deferredSave = false);
    ~PathSetting() override { leaveRegistry(); }
    Path get();
    void set(const Path& value);
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    Path default_;
    Path value_;
};

class BinarySetting : public Setting {
public:
    BinarySetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave = false);
    ~BinarySetting() override { leaveRegistry(); }
    ByteBuffer get();
    void set(const ByteBuffer& value);
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    ByteBuffer value_;  // the default is empty
};

// A list of texts by element index; an element is set when it is not empty
// (the default of every element).  Each set element is its own tagged line.
class StringListSetting : public Setting {
public:
    StringListSetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave = false);
    ~StringListSetting() override { leaveRegistry(); }
    // The element, or the empty text for an index never set.
    String get(std::uint32_t index);
    // Grows the list as needed; false when memory runs out.
    bool set(std::uint32_t index, const String& value);
    std::uint32_t size();
    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;

private:
    void ensureLoaded();
    Vector<String> values_;
};

}  // namespace os
