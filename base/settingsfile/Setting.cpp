#include "base/settingsfile/Setting.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/settingsfile/SettingsStorage.h"

namespace os {

namespace {

// Elements of a list beyond this index are refused: a line of a damaged or
// hostile file must not make the list allocate without bound.
constexpr std::uint32_t kMaxListElements = 65536;

}  // namespace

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

// Scaffolding until every kind has its own reset and text forms.
void Setting::reset() {}

void Setting::resetClean() {
    reset();
    setModified(false);
}

void Setting::toText(String& out) { out = String(); }

void Setting::fromText(const String&) {}

SettingsStorage* Setting::storage() const { return registry_ ? registry_->storage() : nullptr; }

void Setting::changed() {
    if (registry_) registry_->notifyChanged(*this);
}

void Setting::afterSet(bool (*store)(Setting& self, SettingsStorage& storage, std::uint32_t index),
                       std::uint32_t index) {
    loaded_ = true;
    modified_ = 1;
    if (SettingsStorage* s = storage()) {
        if (registry_->updateCount() > 0 || deferredSave_) {
            s->saveIfDue();
        } else {
            store(*this, *s, index);
        }
    }
    changed();
}

// --- BoolSetting ------------------------------------------------------------

BoolSetting::BoolSetting(SettingsRegistry& registry, const char16_t* key, bool defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

bool BoolSetting::get() {
    if (isLoaded()) return value_;
    std::int32_t v = 0;
    if (SettingsStorage* s = storage(); s && s->readInt32(key(), v) && !isLoaded()) return v != 0;
    return isLoaded() ? value_ : default_;
}

void BoolSetting::set(bool value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storeInt32(self.key(), static_cast<BoolSetting&>(self).value_ ? 1 : 0);
    });
}

bool BoolSetting::loadLine(SettingsStorage& storage, const String& text) {
    std::int32_t v = 0;
    if (!storage.parseInt32(key(), v, text)) return false;
    const bool was = isLoaded() ? value_ : default_;
    value_ = v != 0;
    markLoaded();
    if (was != value_) changed();
    return true;
}

bool BoolSetting::save(SettingsStorage& storage, String& line, bool force) {
    const bool current = isLoaded() ? value_ : default_;
    if (current != default_) {
        storage.writeInt32(key(), current ? 1 : 0, line);
    } else if (force) {
        storage.writeDefaultInt32(key(), default_ ? 1 : 0, line);
    }
    setModified(false);
    return true;
}

// --- EnumSetting -------------------------------------------------------------

EnumSetting::EnumSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue, bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

std::int32_t EnumSetting::get() {
    if (isLoaded()) return value_;
    std::int32_t v = 0;
    if (SettingsStorage* s = storage(); s && s->readInt32(key(), v) && !isLoaded()) return v;
    return isLoaded() ? value_ : default_;
}

void EnumSetting::set(std::int32_t value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storeInt32(self.key(), static_cast<EnumSetting&>(self).value_);
    });
}

bool EnumSetting::loadLine(SettingsStorage& storage, const String& text) {
    std::int32_t v = 0;
    if (!storage.parseInt32(key(), v, text)) return false;
    const std::int32_t was = isLoaded() ? value_ : default_;
    value_ = v;
    markLoaded();
    if (was != value_) changed();
    return true;
}

bool EnumSetting::save(SettingsStorage& storage, String& line, bool force) {
    const std::int32_t current = isLoaded() ? value_ : default_;
    if (current != default_) {
        storage.writeInt32(key(), current, line);
    } else if (force) {
        storage.writeDefaultInt32(key(), default_, line);
    }
    setModified(false);
    return true;
}

// --- UInt64Setting ----------------------------------------------------------

UInt64Setting::UInt64Setting(SettingsRegistry& registry, const char16_t* key, std::uint64_t defaultValue,
                             bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

std::uint64_t UInt64Setting::get() {
    if (isLoaded()) return value_;
    std::uint64_t v = 0;
    if (SettingsStorage* s = storage(); s && s->readUInt64(key(), v) && !isLoaded()) return v;
    return isLoaded() ? value_ : default_;
}

void UInt64Setting::set(std::uint64_t value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storeUInt64(self.key(), static_cast<UInt64Setting&>(self).value_);
    });
}

bool UInt64Setting::loadLine(SettingsStorage& storage, const String& text) {
    std::uint64_t v = 0;
    if (!storage.parseUInt64(key(), v, text)) return false;
    const std::uint64_t was = isLoaded() ? value_ : default_;
    value_ = v;
    markLoaded();
    if (was != value_) changed();
    return true;
}

bool UInt64Setting::save(SettingsStorage& storage, String& line, bool force) {
    const std::uint64_t current = isLoaded() ? value_ : default_;
    if (current != default_) {
        storage.writeUInt64(key(), current, line);
    } else if (force) {
        storage.writeDefaultUInt64(key(), default_, line);
    }
    setModified(false);
    return true;
}

// --- StringSetting ------------------------------------------------------------

StringSetting::StringSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                         bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

String StringSetting::get() {
    if (isLoaded()) return value_;
    String v;
    if (SettingsStorage* s = storage(); s && s->readString(key(), v) && !isLoaded()) return v;
    return isLoaded() ? value_ : default_;
}

void StringSetting::set(const String& value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storeString(self.key(), static_cast<StringSetting&>(self).value_);
    });
}

bool StringSetting::loadLine(SettingsStorage& storage, const String& text) {
    String v;
    if (!storage.parseString(key(), v, text)) return false;
    const bool same = (isLoaded() ? value_ : default_).equals(v);
    value_ = v;
    markLoaded();
    if (!same) changed();
    return true;
}

bool StringSetting::save(SettingsStorage& storage, String& line, bool force) {
    const String& current = isLoaded() ? value_ : default_;
    if (!current.equals(default_)) {
        storage.writeString(key(), current, line);
    } else if (force) {
        storage.writeDefaultString(key(), default_, line);
    }
    setModified(false);
    return true;
}

// --- PathSetting ------------------------------------------------------------

PathSetting::PathSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue,
                         bool deferredSave)
    : Setting(registry, key, deferredSave), default_(defaultValue), value_(defaultValue) {}

Path PathSetting::get() {
    if (isLoaded()) return value_;
    Path v;
    if (SettingsStorage* s = storage(); s && s->readPath(key(), v) && !isLoaded()) return v;
    return isLoaded() ? value_ : default_;
}

void PathSetting::set(const Path& value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storePath(self.key(), static_cast<PathSetting&>(self).value_);
    });
}

bool PathSetting::loadLine(SettingsStorage& storage, const String& text) {
    Path v;
    if (!storage.parsePath(key(), v, text)) return false;
    const bool same = (isLoaded() ? value_ : default_).equals(v);
    value_ = v;
    markLoaded();
    if (!same) changed();
    return true;
}

bool PathSetting::save(SettingsStorage& storage, String& line, bool force) {
    const Path& current = isLoaded() ? value_ : default_;
    if (!current.equals(default_)) {
        storage.writePath(key(), current, line);
    } else if (force) {
        storage.writeDefaultPath(key(), default_, line);
    }
    setModified(false);
    return true;
}

// --- BinarySetting -----------------------------------------------------------

BinarySetting::BinarySetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : Setting(registry, key, deferredSave) {}

ByteBuffer BinarySetting::get() {
    if (isLoaded()) return value_;
    ByteBuffer v;
    if (SettingsStorage* s = storage(); s && s->readBinary(key(), v) && !isLoaded()) return v;
    return isLoaded() ? value_ : ByteBuffer();
}

void BinarySetting::set(const ByteBuffer& value) {
    value_ = value;
    afterSet([](Setting& self, SettingsStorage& s, std::uint32_t) {
        return s.storeBinary(self.key(), static_cast<BinarySetting&>(self).value_);
    });
}

bool BinarySetting::loadLine(SettingsStorage& storage, const String& text) {
    ByteBuffer v;
    if (!storage.parseBinary(key(), v, text)) return false;
    const bool same = value_.equals(v);
    value_ = v;
    markLoaded();
    if (!same) changed();
    return true;
}

bool BinarySetting::save(SettingsStorage& storage, String& line, bool force) {
    if (value_.size() != 0) {
        storage.writeBinary(key(), value_, line);
    } else if (force) {
        storage.writeDefaultBinary(key(), value_, line);
    }
    setModified(false);
    return true;
}

// --- StringListSetting ------------------------------------------------------------

StringListSetting::StringListSetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave)
    : Setting(registry, key, deferredSave) {}

void StringListSetting::ensureLoaded() {
    if (isLoaded()) return;
    // A lookup pass applies this key's pending lines, element by element.
    String ignored;
    if (SettingsStorage* s = storage()) s->readString(key(), ignored);
}

String StringListSetting::get(std::uint32_t index) {
    ensureLoaded();
    return index < values_.size() ? values_[index] : String();
}

std::uint32_t StringListSetting::size() {
    ensureLoaded();
    return values_.size();
}

bool StringListSetting::set(std::uint32_t index, const String& value) {
    ensureLoaded();
    if (index >= kMaxListElements) return false;
    if (index >= values_.size() && !values_.resize(index + 1)) return false;
    values_[index] = value;
    afterSet(
        [](Setting& self, SettingsStorage& s, std::uint32_t element) {
            const String tag = String::fromUInt(element);
            return s.storeString(self.key(), static_cast<StringListSetting&>(self).values_[element], &tag);
        },
        index);
    return true;
}

bool StringListSetting::loadLine(SettingsStorage& storage, const String& text) {
    String tag;
    String v;
    if (!storage.parseString(key(), v, text, &tag)) return false;
    bool failed = false;
    const std::uint32_t index = tag.toUInt(&failed);
    if (failed || index >= kMaxListElements) return false;
    if (index >= values_.size() && !values_.resize(index + 1)) return false;
    const bool same = values_[index].equals(v);
    values_[index] = v;
    markLoaded();
    if (!same) changed();
    return true;
}

bool StringListSetting::save(SettingsStorage& storage, String& line, bool force) {
    bool any = false;
    for (std::uint32_t i = 0; i < values_.size(); ++i) {
        if (values_[i].isEmpty()) continue;
        if (!any) storage.beginEntries(key(), line);
        any = true;
        const String tag = String::fromUInt(i);
        storage.writeString(key(), values_[i], line, &tag);
    }
    if (!any && force) storage.writeDefaultString(key(), String(), line);
    setModified(false);
    return true;
}

}  // namespace os
