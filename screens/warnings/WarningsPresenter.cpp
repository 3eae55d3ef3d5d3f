/*
 * Copies the model's full and active warning lists and passes them to two gauges, the map labels
 * and the sound players. The model's list events replace those copies, while progress events move
 * the gauges on, settle the long-zone state and then refresh the sounds. The user's dismissal and
 * the automatic hiding of long zones share dismissed_, which hasVisibleAlerts weighs against
 * active_ to choose the gauge and gate the sounds. Some methods lock mutex_ while their caller
 * holds it, so os::Mutex has to let one thread lock it again.
 */
#include "screens/warnings/WarningsPresenter.h"

#include <algorithm>
#include <limits>

#include "app/core/Application.h"
#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/log/Log.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "render/context/MapRenderContext.h"
#include "screens/warnings/WarningGaugeViews.h"
#include "settings/Settings.h"
#include "ui/core/Widget.h"
#include "warnings/engine/WarningsListModel.h"
#include "warnings/sources/PlacesAhead.h"

namespace screens {

// --- WarningsPresenterEnvironment ---------------------------------------------------------------

void WarningsPresenterEnvironment::refreshMap() {
    app::Application::requestUpdateOf(app::Application::instance());
}

void WarningsPresenterEnvironment::requestUpdate() {
    app::Application::requestUpdateOf(app::Application::instance());
}

WarningsPresenterEnvironment& WarningsPresenterEnvironment::application() {
    static WarningsPresenterEnvironment environment;
    return environment;
}

// --- WarningsPresenter --------------------------------------------------------------------------

WarningsPresenter::WarningsPresenter(warnings::WarningsEngine* engine,
                                     WarningsPresenterEnvironment* environment)
    : WarningsPresenter(warnings::WarningsListModel::create(engine), environment) {}

// The model must not be null, as both sound players are built from *model_. Members are
// initialised in the order the class declares them, so model_ is ready before beep_ and
// announcer_.
WarningsPresenter::WarningsPresenter(std::unique_ptr<warnings::WarningsListModel> model,
                                     WarningsPresenterEnvironment* environment)
    : environment_(environment ? *environment : WarningsPresenterEnvironment::application()),
      model_(std::move(model)),
      connections_(std::make_unique<os::EventConnections>(this)),
      beep_(*model_, environment_),
      announcer_(*model_, environment_) {
    settings::Settings& s = settings::Settings::instance();
    s.registry().addListener(this, s.WarnsSoundType);
    s.registry().addListener(this, s.SoundMute);
    s.registry().addListener(this, s.VoicePackId);
    connections_->add(model_->events(), &WarningsPresenter::onListReplaced);
    connections_->add(model_->events(), &WarningsPresenter::onActiveChanged);
    connections_->add(model_->events(), &WarningsPresenter::onProgress);
    beep_.setListener(this);
    announcer_.setListener(this);
}

WarningsPresenter::~WarningsPresenter() {
    // Detached first, so that a beep the stop cuts short asks for no new
    // one; the stop then waits until the player let go of every beep.
    beep_.setListener(nullptr);
    announcer_.setListener(nullptr);
    if (app::SoundModuleSeam* sounds = environment_.soundModule()) sounds->stop(app::kBeepSound);
    settings::Settings::instance().removeListenerFromAll(this);
    {
        os::MutexLock lock(mutex_);
        removeLabels();
        travelled_.clear();
    }
    // The connections go before the model, whose events they are attached to.
    connections_.reset();
    model_.reset();
}

void WarningsPresenter::attach(WarningEventGaugeView* eventGauge, WarningNotifyGaugeView* notifyGauge,
                               render::MapRenderContext* renderContext) {
    {
        os::MutexLock lock(mutex_);
        // Old labels are taken off through the context that pinned them, so this has to come
        // before renderContext_ is replaced.
        removeLabels();
        eventGauge_ = eventGauge;
        notifyGauge_ = notifyGauge;
        renderContext_ = renderContext;
    }
    listReplaced();
}

bool WarningsPresenter::hasWarnings() const {
    os::MutexLock lock(mutex_);
    return !all_.empty();
}

bool WarningsPresenter::hasVisibleAlerts() const {
    os::MutexLock lock(mutex_);
    // Counts are compared, not ids, which works because activeChanged drops the ids of warnings
    // that left. One dismissed of two active gives 1 < 2, visible; with both dismissed, 2 < 2 is
    // false.
    return !all_.empty() && dismissed_.size() < active_.size();
}

bool WarningsPresenter::updateVisibility(bool hideBoth) {
    const bool notifyHidden = hideBoth || !hasVisibleAlerts();
    const bool eventHidden = hideBoth || !notifyHidden;
    bool changed = false;
    if (notifyGauge_ != nullptr) changed = notifyGauge_->widget().setHidden(notifyHidden);
    // setHidden stands left of ||, so it runs even when the notify gauge has already changed; the
    // other way round this gauge could keep its old flag.
    if (eventGauge_ != nullptr) changed = eventGauge_->widget().setHidden(eventHidden) || changed;
    return changed;
}

void WarningsPresenter::dismissAll() {
    {
        os::MutexLock lock(mutex_);
        // Makes updateZoneState leave the alerts hidden despite overspeed or a near zone end.
        // After an automatic hide it replaces this state with kLongZoneHidden.
        zoneState_ = kDismissed;
        travelled_.clear();
        dismissed_.clear();
        for (const auto& warning : active_) dismissed_.push_back(warning->id());
        // std::unique drops only neighbouring duplicates, so the ids are sorted first: 9, 3, 9
        // becomes 3, 9.
        std::sort(dismissed_.begin(), dismissed_.end());
        dismissed_.erase(std::unique(dismissed_.begin(), dismissed_.end()), dismissed_.end());
    }
    activeChanged();
}

void WarningsPresenter::restore() {
    {
        os::MutexLock lock(mutex_);
        zoneState_ = kNormal;
        travelled_.clear();
        dismissed_.clear();
    }
    activeChanged();
    // Outside the mutex: the players take their own, which the sound
    // player thread holds while it waits for this one.
    refreshSounds();
}

void WarningsPresenter::labelRects(std::vector<os::Rect>& out) const {
    out.clear();
    os::MutexLock lock(mutex_);
    if (renderContext_ == nullptr) return;
    for (const render::PinnedLabel& label : labels_) {
        os::Rect rect;
        if (renderContext_->pinnedLabelScreenRect(label, rect)) out.push_back(rect);
    }
}

void WarningsPresenter::settingsChanged(const os::List<os::Setting*>&) { refreshSounds(); }

void WarningsPresenter::requestSound(WarningSoundPlayer& player, app::SoundItem* item) {
    const bool fromBeeps = &player == &beep_;
    app::SoundModuleSeam* sounds = environment_.soundModule();
    if (item == nullptr) {
        // Not under the mutex: the stop waits for the sound player thread,
        // which may be on its way into this gate.
        if (fromBeeps && sounds != nullptr) sounds->stop(app::kBeepSound);
        return;
    }
    // Every return below destroys a refused item; an accepted one is released to enqueue. Declared
    // ahead of the lock, it is destroyed after the mutex is let go.
    std::unique_ptr<app::SoundItem> owned(item);
    settings::Settings& s = settings::Settings::instance();
    os::MutexLock lock(mutex_);
    if (sounds == nullptr || s.SoundMute.get() || !hasVisibleAlerts()) return;
    if (fromBeeps) {
        if (s.WarnsSoundType.get() == 0) return;
        // The front warning alone decides: level 2 or 3 lets the beep through, level 1 or a
        // missing record keeps it silent. Voice items skip this test and the sound type.
        const warnings::SpeedcamAlertRecord* record =
            active_.empty() ? nullptr : active_.front()->alertRecord();
        if (record == nullptr || record->overspeedLevel < 2) return;
    } else if (&player != &announcer_) {
        return;
    }
    sounds->enqueue(owned.release(), false);
}

std::int32_t WarningsPresenter::zoneState() const {
    os::MutexLock lock(mutex_);
    return zoneState_;
}

warnings::WarningList WarningsPresenter::activeWarnings() const {
    os::MutexLock lock(mutex_);
    return active_;
}

warnings::WarningList WarningsPresenter::allWarnings() const {
    os::MutexLock lock(mutex_);
    return all_;
}

std::vector<warnings::WarningId> WarningsPresenter::dismissedIds() const {
    os::MutexLock lock(mutex_);
    return dismissed_;
}

// --- The model's events -------------------------------------------------------------------------

void WarningsPresenter::onListReplaced(warnings::WarningsListReplacedEvent&) { listReplaced(); }

void WarningsPresenter::onActiveChanged(warnings::ActiveWarningsChangedEvent&) { activeChanged(); }

// The zone state is settled before the sounds, so a zone hidden by this step already fails the
// gate. Both run with the mutex released, because updateZoneState may call restore, which
// refreshes the players.
void WarningsPresenter::onProgress(warnings::WarningsListModelProgressEvent& event) {
    {
        os::MutexLock lock(mutex_);
        if (eventGauge_ != nullptr) eventGauge_->onProgress();
        if (notifyGauge_ != nullptr) notifyGauge_->advance(event.metres);
    }
    updateZoneState();
    refreshSounds();
    environment_.requestUpdate();
}

void WarningsPresenter::listReplaced() {
    os::MutexLock lock(mutex_);
    model_->allWarnings(all_);
    model_->activeWarnings(active_);
    // The event gauge needs the new lists first, since placeLabels reads its shown rows. The old
    // labels go in between, or their handles would mix with the new ones.
    handListsToGauges();
    removeLabels();
    placeLabels();
    refreshMap();
}

void WarningsPresenter::activeChanged() {
    os::MutexLock lock(mutex_);
    const warnings::WarningList before = active_;
    model_->activeWarnings(active_);
    logAlerts(before);
    // Ids of warnings that left the active list are forgotten.
    std::erase_if(dismissed_, [this](const warnings::WarningId& id) {
        return warnings::findWarningById(active_, id) == nullptr;
    });
    handListsToGauges();
    refreshMap();
}

// A line for each change of what the driver is warned of, not for each
// step of the distances: a run's log tells which warnings came and went.
void WarningsPresenter::logAlerts(const warnings::WarningList& before) const {
    const bool same = std::equal(before.begin(), before.end(), active_.begin(), active_.end(),
                                 [](const auto& a, const auto& b) { return a->id() == b->id(); });
    if (same) return;
    if (active_.empty()) {
        os::Log::printf(u"warnings: no alerts");
        return;
    }
    const warnings::WarningObject& first = *active_.front();
    try {
        os::Log::printf(u"warnings: %d alerts, the first of type %d at %d m",
                        static_cast<std::int32_t>(active_.size()), first.type(),
                        static_cast<std::int32_t>(first.distanceAhead()));
    } catch (const os::Exception&) {
        // A warning whose data cannot be read is shown without its line.
    }
}

void WarningsPresenter::handListsToGauges() {
    if (eventGauge_ != nullptr) eventGauge_->setLists(all_, active_);
    if (notifyGauge_ != nullptr) notifyGauge_->setLists(all_, active_);
}

void WarningsPresenter::removeLabels() {
    if (renderContext_ != nullptr)
        for (const render::PinnedLabel& label : labels_) renderContext_->removePinnedLabel(label);
    labels_.clear();
}

void WarningsPresenter::placeLabels() {
    if (eventGauge_ == nullptr || renderContext_ == nullptr) return;
    for (const auto& row : eventGauge_->shownRows()) {
        // A null row, a row without a data view and a view that yields no found place are all
        // skipped, so there can be fewer labels than rows.
        const os::RefPtr<warnings::WarningDataView> view = row ? row->dataView() : nullptr;
        const auto* place = view ? static_cast<const warnings::FoundPlace*>(
                                       view->as(warnings::WarningDataView::foundPlaceClass()))
                                 : nullptr;
        if (place == nullptr) continue;
        labels_.emplace_back();
        renderContext_->pinLabel(labels_.back(), place->info.typeCode, place->info.name, row->position(),
                                 place, 0, 0);
    }
}

void WarningsPresenter::refreshMap() {
    try {
        environment_.refreshMap();
    } catch (...) {
        // The lists are already up to date; the map shows them on its next
        // redraw.
    }
}

// --- Long zones ---------------------------------------------------------------------------------

void WarningsPresenter::updateZoneState() {
    // The flags carry the decision out of the locked block, because restore refreshes the sound
    // players and that must not happen under the mutex.
    bool runRestore = false;
    bool runDismiss = false;
    {
        os::MutexLock lock(mutex_);
        // With no active warnings this stays at the largest float, which is above 0, so an empty
        // list takes the kNormal branch below.
        float nearestStart = std::numeric_limits<float>::max();
        float nearestEnd = std::numeric_limits<float>::max();
        bool overspeed = false;
        bool allZones = true;
        for (const auto& warning : active_) {
            if (warning->linkedObject() == nullptr) {
                allZones = false;
                break;
            }
            nearestStart = std::min(nearestStart, warning->distanceAhead());
            nearestEnd = std::min(nearestEnd, warning->distanceToEnd());
            const warnings::SpeedcamAlertRecord* record = warning->alertRecord();
            overspeed = overspeed || (record != nullptr && record->overspeedLevel == 3);
        }
        // A point warning, no zone begun yet, or nothing active.
        if (!allZones || nearestStart > 0.0f) {
            // Tested ahead of kDismissed, so that state ends once no begun zone is left. The
            // dismissed ids are not touched here.
            zoneState_ = kNormal;
            return;
        }
        if (zoneState_ == kDismissed) return;
        // Showing wins over hiding. In a 5000 m zone the end is 3000 m ahead after 2000 m, so the
        // state is back at kNormal before 3000 m are driven.
        if (overspeed || nearestEnd <= kLongZoneMetres) {
            runRestore = zoneState_ == kLongZoneHidden;
            zoneState_ = kNormal;
        } else {
            const bool entered = zoneState_ == kNormal;
            if (entered) zoneState_ = kLongZone;
            float driven = std::numeric_limits<float>::max();
            for (const auto& warning : active_) {
                const warnings::WarningId id = warning->id();
                auto it = travelled_.find(id);
                // On entry, distances left from an earlier zone are overwritten; a zone that joins
                // later starts from its present distance. Stored 0 and now -3000 gives 0 - (-3000)
                // = 3000 m driven, enough to hide. Taking the minimum lets the zone with the least
                // distance covered hold back the hiding.
                if (entered || it == travelled_.end())
                    it = travelled_.insert_or_assign(id, warning->distanceAhead()).first;
                driven = std::min(driven, it->second - warning->distanceAhead());
            }
            runDismiss = zoneState_ == kLongZone && driven >= kLongZoneMetres;
        }
    }
    if (runRestore) restore();
    if (runDismiss) {
        dismissAll();
        os::MutexLock lock(mutex_);
        // dismissAll has just set kDismissed, which would block the automatic return; this state
        // lets overspeed or a near end restore the alerts.
        zoneState_ = kLongZoneHidden;
    }
}

void WarningsPresenter::refreshSounds() {
    // Holds a reference, so the front warning stays alive after the mutex is released even if an
    // event replaces active_ meanwhile.
    os::RefPtr<warnings::WarningObject> first;
    {
        os::MutexLock lock(mutex_);
        if (!active_.empty()) first = active_.front();
    }
    const std::int32_t soundType = first ? settings::Settings::instance().WarnsSoundType.get() : 0;
    beep_.update(first.get());
    announcer_.update(first.get(), first ? soundType : 0);
}

}  // namespace screens
