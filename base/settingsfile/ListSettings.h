// Settings that hold a family of values under one key, by item index.  Each
// item is its own entry in the store, tagged with its index in decimal;
// there is no count entry, so a list is as long as its highest index plus
// one.  Indexes from 65536 on are refused (a stored item, setAt and fromText
// alike), so that a damaged or hostile file cannot make a list allocate
// without bound; getAt of such an index gives the fallback.
//
// The items are guarded by the registry's value lock; a change is written at
// once, or left to the storage's next due save for a setting with
// deferredSave or inside an update batch, and then told to the listeners.
#pragma once

#include <cstdint>

#include "base/collections/ByteBuffer.h"
#include "base/collections/Vector.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"

namespace os {

class StringListSetting : public Setting {
public:
    StringListSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultItem = u"",
                      bool deferredSave = false);
    ~StringListSetting() override;
    // The item, from the cache, else the store, else fallback (then cached).
    String getAt(std::uint32_t index, const String& fallback);
    String getAt(std::uint32_t index);
    void setAt(std::uint32_t index, const String& value);
    std::uint32_t count();
    // Moves values stored under one key per item (pattern formatted with the
    // index) into the list; the old per-item keys leave the store.
    void importItemKeys(const char16_t* pattern, std::uint32_t count);

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct ListItemOps;
    String defaultItem_;
    Vector<String> items_;
    Vector<std::uint8_t> itemLoaded_;
};

class BinaryListSetting : public Setting {
public:
    BinaryListSetting(SettingsRegistry& registry, const char16_t* key, bool deferredSave = false);
    ~BinaryListSetting() override;
    ByteBuffer getAt(std::uint32_t index, const ByteBuffer& fallback);
    ByteBuffer getAt(std::uint32_t index);
    void setAt(std::uint32_t index, const ByteBuffer& value);
    std::uint32_t count();

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct ListItemOps;
    Vector<ByteBuffer> items_;  // the default item is the empty block
    Vector<std::uint8_t> itemLoaded_;
};

class BoolListSetting : public Setting {
public:
    BoolListSetting(SettingsRegistry& registry, const char16_t* key, bool defaultItem = false,
                    bool deferredSave = false);
    ~BoolListSetting() override;
    bool getAt(std::uint32_t index, bool fallback);
    bool getAt(std::uint32_t index);
    void setAt(std::uint32_t index, bool value);
    std::uint32_t count();

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct ListItemOps;
    bool defaultItem_;
    Vector<std::uint8_t> items_;
    Vector<std::uint8_t> itemLoaded_;
};

class IntListSetting : public Setting {
public:
    IntListSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultItem = 0,
                   bool deferredSave = false);
    ~IntListSetting() override;
    std::int32_t getAt(std::uint32_t index, std::int32_t fallback);
    std::int32_t getAt(std::uint32_t index);
    void setAt(std::uint32_t index, std::int32_t value);
    std::uint32_t count();

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct ListItemOps;
    std::int32_t defaultItem_;
    Vector<std::int32_t> items_;
    Vector<std::uint8_t> itemLoaded_;
};

}  // namespace os
