// Settings that hold values by a text key under one key.  Each pair is its
// own entry in the store, tagged with its map key.  The pairs keep the order
// they were put in until a lookup sorts them by key (UTF-16 code units); the
// text form and the file list them in the order they have at that moment.
// There is no removal of one pair; reset removes them all.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/settingsfile/Setting.h"
#include "base/text/String.h"

namespace os {

class StringMapSetting : public Setting {
public:
    StringMapSetting(SettingsRegistry& registry, const char16_t* key, const char16_t* defaultValue = u"",
                     bool deferredSave = false);
    ~StringMapSetting() override;
    String get(const String& mapKey, const String& fallback);
    String get(const String& mapKey);
    // Stores and tells the listeners even when the value did not change.
    void set(const String& mapKey, const String& value);

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct MapItemOps;
    struct Pair {
        String key;
        String value;
    };
    String default_;
    bool sorted_ = true;
    Vector<Pair> pairs_;
};

class IntMapSetting : public Setting {
public:
    IntMapSetting(SettingsRegistry& registry, const char16_t* key, std::int32_t defaultValue = 0,
                  bool deferredSave = false);
    ~IntMapSetting() override;
    std::int32_t get(const String& mapKey, std::int32_t fallback);
    std::int32_t get(const String& mapKey);
    void set(const String& mapKey, std::int32_t value);

    bool loadLine(SettingsStorage& storage, const String& text) override;
    bool save(SettingsStorage& storage, String& line, bool force) override;
    void reset() override;
    void toText(String& out) override;
    void fromText(const String& text) override;

private:
    friend struct MapItemOps;
    struct Pair {
        String key;
        std::int32_t value;
    };
    std::int32_t default_;
    bool sorted_ = true;
    Vector<Pair> pairs_;
};

}  // namespace os
