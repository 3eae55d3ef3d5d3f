// The warnings display of the map screen: it mirrors the engine's results
// through its own list model, hands all warnings ahead and the active ones
// to its two gauges, decides which of them shows, lets the user dismiss the
// active warnings and bring them back, hides long zones by itself, pins the
// names of the places in the event gauge's rows on the map, and gates the
// warning sounds of its two players.
//
// Application thread, except for the sound gate, which the sound player
// thread reaches through the beep player.  The mutex guards the lists, the
// dismissed ids, the zone state, the travelled distances and the labels;
// the players are refreshed only with it released, because the player
// thread takes the beep player's mutex before it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "base/settingsfile/Setting.h"
#include "base/threads/EventHandlers.h"
#include "base/threads/Mutex.h"
#include "render/context/LabelLayout.h"
#include "screens/warnings/WarningSounds.h"
#include "warnings/objects/WarningObject.h"

namespace render {
class MapRenderContext;
}

namespace warnings {
class WarningsEngine;
class WarningsListModel;
struct WarningsListReplacedEvent;
struct ActiveWarningsChangedEvent;
struct WarningsListModelProgressEvent;
}  // namespace warnings

namespace screens {

class WarningEventGaugeView;
class WarningNotifyGaugeView;

// What the presenter asks of the screen besides the sounds' needs.
class WarningsPresenterEnvironment : public WarningSoundEnvironment {
public:
    // The map window lays out its overlays again and redraws.
    virtual void refreshMap();
    // A redraw of the screen on top.
    virtual void requestUpdate();

    static WarningsPresenterEnvironment& application();
};

class WarningsPresenter final : public os::SettingListener, public WarningSoundListener {
public:
    // Zone states.
    static constexpr std::int32_t kNormal = 0;
    static constexpr std::int32_t kLongZone = 1;
    static constexpr std::int32_t kLongZoneHidden = 2;
    static constexpr std::int32_t kDismissed = 3;
    // Metres driven inside long zones before they hide, and of zone end
    // ahead at which they show again.
    static constexpr float kLongZoneMetres = 3000.0f;

    // Over its own model of the engine's list (null: a model that stays
    // empty); a null environment is the live application's.
    explicit WarningsPresenter(warnings::WarningsEngine* engine,
                               WarningsPresenterEnvironment* environment = nullptr);
    // Over a model of the caller's.
    WarningsPresenter(std::unique_ptr<warnings::WarningsListModel> model,
                      WarningsPresenterEnvironment* environment);
    ~WarningsPresenter() override;
    WarningsPresenter(const WarningsPresenter&) = delete;
    WarningsPresenter& operator=(const WarningsPresenter&) = delete;

    // Each time the map screen builds its overlays; the context places the
    // name labels (null: none).
    void attach(WarningEventGaugeView* eventGauge, WarningNotifyGaugeView* notifyGauge,
                render::MapRenderContext* renderContext);

    bool hasWarnings() const;
    // Some active warning is not dismissed.
    bool hasVisibleAlerts() const;
    // True when either gauge changed its hidden flag.
    bool updateVisibility(bool hideBoth);
    // The user's tap on the notify gauge.
    void dismissAll();
    // The user's request to show the alerts again.
    void restore();
    // The screen rectangles of the name labels the map shows.
    void labelRects(std::vector<os::Rect>& out) const;

    // --- os::SettingListener ----------------------------------------------------------------
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    // --- WarningSoundListener: the gate -------------------------------------------------------
    void requestSound(WarningSoundPlayer& player, app::SoundItem* item) override;

    std::int32_t zoneState() const;
    warnings::WarningList activeWarnings() const;
    warnings::WarningList allWarnings() const;
    std::vector<warnings::WarningId> dismissedIds() const;
    warnings::WarningsListModel& model() { return *model_; }
    WarningBeepPlayer& beepPlayer() { return beep_; }
    WarningVoiceAnnouncer& voiceAnnouncer() { return announcer_; }

private:
    void onListReplaced(warnings::WarningsListReplacedEvent& event);
    void onActiveChanged(warnings::ActiveWarningsChangedEvent& event);
    void onProgress(warnings::WarningsListModelProgressEvent& event);
    void listReplaced();
    void activeChanged();
    void logAlerts(const warnings::WarningList& before) const;
    void handListsToGauges();
    void removeLabels();
    void placeLabels();
    void refreshMap();
    void updateZoneState();
    void refreshSounds();

    WarningsPresenterEnvironment& environment_;
    WarningEventGaugeView* eventGauge_ = nullptr;
    WarningNotifyGaugeView* notifyGauge_ = nullptr;
    render::MapRenderContext* renderContext_ = nullptr;
    warnings::WarningList all_;
    warnings::WarningList active_;
    std::unique_ptr<warnings::WarningsListModel> model_;
    std::unique_ptr<os::EventConnections> connections_;
    // Ascending, without duplicates.
    std::vector<warnings::WarningId> dismissed_;
    std::int32_t zoneState_ = kNormal;
    // The distance to each object when the long-zone state took it in.
    std::map<warnings::WarningId, float> travelled_;
    std::vector<render::PinnedLabel> labels_;
    WarningBeepPlayer beep_;
    WarningVoiceAnnouncer announcer_;
    mutable os::Mutex mutex_;
};

}  // namespace screens
