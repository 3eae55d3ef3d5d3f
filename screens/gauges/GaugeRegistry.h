// The catalogue of every dashboard and trip-computer field: 14 groups in a
// fixed order, each with its fields in registration order.  Screens look a
// field up by its key and keep the kind; the registry hands every published
// fix and the loss of the position to the fields, resets them, and writes
// their values to text files for scripts.
//
// The keys, their groups, their order and their flags are the registry's
// own table.  A family of fields gives the value source and the caption of
// each of its keys through a factory added to GaugeFactories before the
// registry is created; a key without one is a slot whose field has no
// value (drawn as "-") until its family exists.
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/modules/SkinLoadTimeGauge.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "gps/pipeline/FixFollowers.h"
#include "screens/gauges/GaugeField.h"

namespace os {
class SettingsRegistry;
class UnitPreferences;
}  // namespace os

namespace screens {

// One field: its key, flags, texts and value source.
class GaugeKind {
public:
    // Tells fields from groups in the chooser's lists.
    static constexpr std::uint8_t kTag = 0;

    // Translatable caption and description, translated when read.
    GaugeKind(std::unique_ptr<GaugeField> source, std::int32_t group, const os::String& key,
              const os::TrText& caption, const os::TrText& description, bool resettable,
              bool ignoresSimulatedFixes, std::uint32_t displayMask);
    // Ready caption and description, read as they stand.
    GaugeKind(std::unique_ptr<GaugeField> source, std::int32_t group, const os::String& key,
              const os::String& caption, const os::String& description, bool resettable,
              bool ignoresSimulatedFixes, std::uint32_t displayMask);
    GaugeKind(const GaugeKind&) = delete;
    GaugeKind& operator=(const GaugeKind&) = delete;

    std::uint8_t tag() const { return kTag; }
    const os::String& key() const { return key_; }
    std::int32_t group() const { return group_; }
    bool resettable() const { return resettable_; }
    bool ignoresSimulatedFixes() const { return ignoresSimulatedFixes_; }
    // Bits of GaugeRegistry::kMapScreen and kDashboard; 0 offers the field
    // only while the gauges are unlocked.
    std::uint32_t displayMask() const { return displayMask_; }
    // Null only in principle: every registration passes one.
    GaugeField* source() const { return source_.get(); }

    os::String caption() const;
    os::String description() const;
    // What a panel shows over the value: the source's own caption when it
    // gives one, else caption().
    os::String shownCaption() const;

private:
    std::unique_ptr<GaugeField> source_;
    std::int32_t group_;
    os::String key_;
    bool resettable_;
    bool ignoresSimulatedFixes_;
    std::uint32_t displayMask_;
    os::TrText captionRecord_{nullptr, nullptr};
    os::TrText descriptionRecord_{nullptr, nullptr};
    os::String captionText_;
    os::String descriptionText_;
};

// One dashboard category with its fields; it owns their kinds.
class GaugeGroup {
public:
    static constexpr std::uint8_t kTag = 1;

    GaugeGroup(const char16_t* id, const os::TrText& caption) : id_(id), caption_(caption) {}
    GaugeGroup(const GaugeGroup&) = delete;
    GaugeGroup& operator=(const GaugeGroup&) = delete;

    std::uint8_t tag() const { return kTag; }
    const os::String& id() const { return id_; }
    // Untranslated; shown through os::tr.
    const os::TrText& caption() const { return caption_; }
    const std::vector<std::unique_ptr<GaugeKind>>& kinds() const { return kinds_; }

private:
    friend class GaugeRegistry;

    os::String id_;
    os::TrText caption_;
    std::vector<std::unique_ptr<GaugeKind>> kinds_;
};

// What a family gives for one of its keys.  With a null caption.text the
// ready texts are used, untranslated.
struct GaugeSource {
    std::unique_ptr<GaugeField> field;
    os::TrText caption{nullptr, nullptr};
    os::TrText description{nullptr, nullptr};
    os::String readyCaption;
    os::String readyDescription;
};

using GaugeFactory = std::function<GaugeSource()>;

// The factories of the keys the families fill, gathered before the registry
// is created.  A family that shares state between its keys captures it in
// their factories.
class GaugeFactories {
public:
    // False, and nothing kept, for a key the registry does not have or one
    // that has a factory already.
    bool add(const os::String& key, GaugeFactory factory);
    // The families' usual case: make builds the field anew at each call,
    // whose caption and description are translated when read.
    bool add(const char16_t* key, const char16_t* caption, const char16_t* description,
             std::function<std::unique_ptr<GaugeField>()> make);
    // Null when the key has none.
    const GaugeFactory* find(const os::String& key) const;

private:
    std::unordered_map<std::u16string, GaugeFactory> factories_;
};

// The skin load time gauge of the application, in its place among the
// system fields.
void addSkinLoadTimeGauge(GaugeFactories& factories, app::SkinLoadTimeGauge::LoadTime loadTime);

class GaugeRegistry final : public gps::FixFollower {
public:
    static constexpr std::int32_t kGroupCount = 14;
    static constexpr std::int32_t kFieldCount = 145;
    // Where a field may be chosen (bits of the display mask).
    static constexpr std::uint32_t kMapScreen = 1;
    static constexpr std::uint32_t kDashboard = 2;

    // The group numbers.
    enum Group : std::int32_t {
        kTrip1 = 0,
        kTrip2 = 1,
        kMax = 2,
        kNavigation = 3,
        kGpsData = 4,
        kAltitude = 5,
        kPrecision = 6,
        kDgps = 7,
        kArea = 8,
        kSonar = 9,
        kMap = 10,
        kSystem = 11,
        kWeather = 12,
        kInet = 13,
    };

    // One row of the registry's table, in registration order.
    struct Slot {
        const char16_t* key;
        std::int32_t group;
        bool resettable;
        bool ignoresSimulatedFixes;
        std::uint32_t displayMask;
    };
    static const std::array<Slot, kFieldCount>& slots();

    // The yes/no question of the reset; true for Yes.  Empty: the dialog
    // toolkit's message box.
    using Ask = std::function<bool(const os::String& question)>;

    // settings, when given, batches the saves of the fields that store
    // state as they go.
    explicit GaugeRegistry(Ask ask = {}, os::SettingsRegistry* settings = nullptr);
    ~GaugeRegistry() override;
    GaugeRegistry(const GaugeRegistry&) = delete;
    GaugeRegistry& operator=(const GaugeRegistry&) = delete;

    // Builds the groups, then every field in the table's order: each slot's
    // source comes from its factory, or is an empty one.  Each source is
    // attached right after its kind joined its group.
    void create(const GaugeFactories& factories);
    // Every group and field goes; lookups then find nothing.
    void destroy();

    // Null before create, after destroy and outside 0..13.
    const GaugeGroup* group(std::int32_t number) const;
    // Null for an empty key and a key not registered; keys compare exactly.
    GaugeKind* findField(const os::String& key) const;
    bool isSelectable(const GaugeKind& kind, std::uint32_t mask) const;

    void setGaugesUnlocked(bool on) { gaugesUnlocked_ = on; }
    bool gaugesUnlocked() const { return gaugesUnlocked_; }
    // The panels draw nothing while it is off.
    void setGaugesDrawable(bool on) { gaugesDrawable_ = on; }
    bool gaugesDrawable() const { return gaugesDrawable_; }

    // To every field, but a simulated fix skips the fields that ignore
    // simulated fixes.
    void broadcastFix(const app::GpsFix& fix);
    void broadcastFixLost();
    // Resets every field; true.
    bool resetAll();
    // Asks "Do you really want to reset all dashboard fields?": false and
    // nothing changed on No; every field reset and true on Yes.
    bool confirmAndResetAll();

    // Appends the kind's value text (without its unit) and a line end to the
    // text file; for a null kind a fixed notice instead.  File errors throw
    // the streams' exceptions.
    static void writeValue(const GaugeKind* kind, const os::String& path, const os::UnitPreferences& units);
    // One line for each field, in registry order.
    void writeAllValues(const os::String& path, const os::UnitPreferences& units) const;

    void onPublishedFix(const app::GpsFix& fix) override { broadcastFix(fix); }
    void onPositionLost() override { broadcastFixLost(); }

    // The registry of the running program, which the dashboard, the route
    // panels and the cells look their fields up in; null before and after.
    static GaugeRegistry* installed();
    static void install(GaugeRegistry* registry);
    // The installed registry's kind of the key; null without one.
    static GaugeKind* findInstalled(const os::String& key);

private:
    template <class F>
    void forEachKind(F&& f) const;

    Ask ask_;
    os::SettingsRegistry* settings_;
    std::array<std::unique_ptr<GaugeGroup>, kGroupCount> groups_;
    bool gaugesUnlocked_ = false;
    bool gaugesDrawable_ = false;
};

}  // namespace screens
