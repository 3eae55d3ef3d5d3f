// Doubles for the warnings presenter and its sounds: warning objects whose
// distances the test sets, a list model the test fills, a sound module that
// keeps what it is given, and an environment with a settable vehicle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <vector>

#include "app/sound/SoundItems.h"
#include "app/sound/SoundModuleSeam.h"
#include "screens/warnings/WarningSounds.h"
#include "screens/warnings/WarningsPresenter.h"
#include "warnings/engine/WarningsListModel.h"

namespace screens::testing {

// Lets a test drive the warnings presenter by hand. The test builds warnings, sets their distances
// and shows them through the model, which dispatches the events a listener waits for. The
// environment hands out the recorder as the sound module, along with the vehicle's position and
// speed. Sound items wait in the recorder's queue until the test plays, stops or clears them,
// while a separate log of them stays readable.
class ScriptedWarning final : public warnings::WarningObject {
public:
    // The key is the only part of the id that varies, so two warnings made with the same key have
    // the same id.
    ScriptedWarning(std::uint32_t key, std::int32_t type)
        : id_(warnings::WarningId::fromWords(key, 0, 0, 0)) {
        record_.type = type;
    }

    static os::RefPtr<ScriptedWarning> make(std::uint32_t key, std::int32_t type) {
        return os::RefPtr<ScriptedWarning>::adopt(new ScriptedWarning(key, type));
    }

    warnings::WarningId id() const override { return id_; }
    std::int32_t category() const override { return category_; }
    std::int32_t sourceKind() const override { return 0; }
    bool isActive() const override { return true; }
    bool isShown() const override { return true; }
    // Read from the record even after dropRecord, which clears only the flag; the position works
    // the same way.
    std::int32_t type() const override { return record_.type; }
    float distanceToAlert() const override { return toAlert_; }
    float distanceToEnd() const override { return toEnd_; }
    float distanceAhead() const override { return ahead_; }
    os::Point position() const override { return os::Point{record_.x, record_.y}; }
    void setShown(bool) override {}
    os::RefPtr<warnings::WarningObject> linkedObject() const override { return linked_; }
    os::RefPtr<warnings::WarningDataView> dataView() const override {
        // A place wins over the record. With neither, as after dropRecord alone, the view is null.
        if (place_ != nullptr)
            return os::RefPtr<warnings::WarningDataView>::adopt(
                new warnings::WarningDataView(warnings::WarningDataView::foundPlaceClass(), place_));
        if (!hasRecord_) return nullptr;
        return os::RefPtr<warnings::WarningDataView>::adopt(
            new warnings::WarningDataView(warnings::WarningDataView::alertRecordClass(), &record_));
    }

    // A point object: the alert span lies before it, the zone ends at it.
    void placeAt(float ahead, float span) {
        // placeAt(500, 300) gives 500 ahead, 200 to the alert and 500 to the end. With ahead at
        // 100 the alert distance is -200: the vehicle is already inside the span.
        ahead_ = ahead;
        toAlert_ = ahead - span;
        toEnd_ = ahead;
    }
    // A zone begun at its start (ahead) whose end lies zoneEnd ahead.
    void zoneAt(float ahead, float zoneEnd) {
        ahead_ = ahead;
        // The alert span is fixed at 300 here: zoneAt(-100, 400) gives -400 to the alert and 400
        // to the end. Only the distances change; the linked object comes from makeZone.
        toAlert_ = ahead - 300.0f;
        toEnd_ = zoneEnd;
    }
    // The partner has a fixed key, so the partners of two zones share one id. Its type 43 is one
    // past the last type that has a setting.
    void makeZone() { linked_ = os::RefPtr<warnings::WarningObject>::adopt(new ScriptedWarning(0xE0D, 43)); }
    void setOverspeed(std::int32_t level) { record_.overspeedLevel = level; }
    void setPosition(os::Point p) {
        record_.x = p.x;
        record_.y = p.y;
    }
    void setSpeedLimit(std::int32_t limit) { record_.speedLimit = limit; }
    // A place or route point: no speed-camera record.
    void dropRecord(std::int32_t category) {
        hasRecord_ = false;
        category_ = category;
    }
    void showPlace(const void* place, std::int32_t category) {
        // Kept as a bare pointer and never deleted here, so the test must keep the place alive
        // while views of it can be asked for.
        place_ = place;
        dropRecord(category);
    }

private:
    warnings::WarningId id_;
    std::int32_t category_ = warnings::kSpeedCategory;
    warnings::SpeedcamAlertRecord record_;
    bool hasRecord_ = true;
    const void* place_ = nullptr;
    // The same distances as placeAt(1000, 300).
    float ahead_ = 1000.0f;
    float toAlert_ = 700.0f;
    float toEnd_ = 1000.0f;
    os::RefPtr<warnings::WarningObject> linked_;
};

inline warnings::WarningList listOf(std::initializer_list<os::RefPtr<ScriptedWarning>> warnings) {
    warnings::WarningList list;
    // Order and duplicates are kept; each entry takes its own reference to the warning.
    for (const auto& w : warnings) list.push_back(os::RefPtr<warnings::WarningObject>(w.get()));
    return list;
}

// The engine's mirror as the test scripts it: every change dispatches what
// the real model dispatches for it.
class ScriptedWarningsModel final : public warnings::WarningsListModel {
public:
    void update(const warnings::WarningList& list) override {
        // Stored before the dispatch, so a listener that calls allWarnings from the event reads
        // the new list.
        all_ = list;
        warnings::WarningsListReplacedEvent replaced;
        events_.dispatch(replaced);
        // Passes the member itself, so the active list stays as it was and only its event goes
        // out. After a bare update it can still hold warnings that the new list lacks.
        setActive(active_);
    }
    void allWarnings(warnings::WarningList& out) const override { out = all_; }
    void activeWarnings(warnings::WarningList& out) const override { out = active_; }

    // Both lists at once: all, then the active ones of it.
    void show(const warnings::WarningList& all, const warnings::WarningList& active) {
        // Set without an event, since update announces it. Listeners get two events, replaced and
        // then active changed, and already see both new lists at the first.
        active_ = active;
        update(all);
    }
    void setActive(const warnings::WarningList& active) {
        // Taken as given: nothing checks that these warnings are also in the full list.
        active_ = active;
        warnings::ActiveWarningsChangedEvent changed;
        events_.dispatch(changed);
    }
    void advance(float metres) {
        // Only the event is sent. The warnings keep their distances, so the test moves them itself
        // with placeAt or zoneAt.
        warnings::WarningsListModelProgressEvent progress;
        progress.metres = metres;
        events_.dispatch(progress);
    }

private:
    warnings::WarningList all_;
    warnings::WarningList active_;
};

// What reached the sound module, in order.
struct RecordedWarningSound {
    std::int32_t kind = -1;
    // Beeps: the sound name of the level; tones: their value as text.
    os::String name;
    // Stays -1 when the item was not a tone.
    std::int32_t toneValue = -1;
    std::optional<app::VoiceMessage> message;
};

// Keeps two things apart: a log of what was enqueued, which only forget empties, and the queue of
// live items, which this class owns.
class WarningSoundRecorder final : public app::SoundModuleSeam {
public:
    ~WarningSoundRecorder() override { clearQueue(); }

    void enqueue(app::SoundItem* item, bool force) override {
        std::lock_guard<std::mutex> lock(mutex_);
        // Stays true once any item came with force.
        forced_ = forced_ || force;
        RecordedWarningSound sound;
        sound.kind = item->kind;
        // The details are copied out now because the item may be deleted long before the test
        // looks at the log. An item of none of the three classes leaves only its kind.
        if (auto* beep = dynamic_cast<BeepRequest*>(item))
            sound.name = WarningBeepPlayer::soundName(beep->level);
        if (auto* tone = dynamic_cast<app::WarningToneItem*>(item)) sound.toneValue = tone->value;
        if (auto* spoken = dynamic_cast<app::WarningSoundItem*>(item)) sound.message = spoken->message;
        sounds_.push_back(sound);
        // From here the recorder owns the item; stop, playNext or clearQueue deletes it.
        queue_.push_back(item);
    }
    void stop(std::int32_t kind) override {
        // Items are gathered under the lock but deleted after it is released: a destructor that
        // called back into the recorder would otherwise block on the mutex, which is not
        // recursive.
        std::vector<app::SoundItem*> dropped;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // Logged even when nothing in the queue matches.
            stops_.push_back(kind);
            std::erase_if(queue_, [&](app::SoundItem* item) {
                // Kind -1 drops everything. With kinds 1, 2, 2 queued, stop(2) leaves the first
                // item.
                if (kind != -1 && item->kind != kind) return false;
                dropped.push_back(item);
                return true;
            });
        }
        for (app::SoundItem* item : dropped) delete item;
    }
    void playRouteOut(const void*) override {}
    void playRouteCalculated(const void*) override {}
    void playViaPoint(const void*) override {}
    void playRouteIncludesVignettes() override {}
    void playRouteEnd(const void*) override {}
    std::uint32_t remainingMs() override { return 0; }
    void setRouteSoundOwner(const void*) override {}
    void clearRouteSoundOwner() override {}
    void toggleMute() override {}
    void keyClick() override {}

    // Plays the oldest queued item to its end (or cut short) as the player
    // thread does: its chain is made, the item deleted, then the chain.
    bool playNext(bool cutShort = false) {
        app::SoundItem* item = nullptr;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (queue_.empty()) return false;
            item = queue_.front();
            // Taken out under the lock, so no other call can play or delete the same item.
            queue_.erase(queue_.begin());
        }
        app::SoundFile* chain = item->makeChain();
        delete item;
        // An item may make no chain; it still counts as played and the result is true.
        if (chain != nullptr) {
            // Set before the chain is deleted, so code that runs on deletion can tell a cut from a
            // full play.
            chain->interrupted = cutShort ? 1 : 0;
            app::SoundFile::deleteChain(chain);
        }
        return true;
    }
    void clearQueue() {
        std::vector<app::SoundItem*> queue;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            // The swap empties the queue in one step and leaves the deleting for after the lock.
            queue.swap(queue_);
        }
        for (app::SoundItem* item : queue) delete item;
    }

    std::vector<RecordedWarningSound> sounds() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return sounds_;
    }
    std::vector<std::int32_t> stops() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return stops_;
    }
    std::size_t queued() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.size();
    }
    void forget() {
        std::lock_guard<std::mutex> lock(mutex_);
        // The queue is left alone, so queued() can be above 0 while sounds() is empty.
        sounds_.clear();
        stops_.clear();
    }
    bool forced() const { return forced_; }

private:
    mutable std::mutex mutex_;
    std::vector<RecordedWarningSound> sounds_;
    std::vector<std::int32_t> stops_;
    std::vector<app::SoundItem*> queue_;
    bool forced_ = false;
};

class ScriptedPresenterEnvironment final : public WarningsPresenterEnvironment {
public:
    app::SoundModuleSeam* soundModule() override { return &sounds; }
    os::Point vehiclePosition() override { return vehicle; }
    float vehicleSpeed() override { return speed; }
    std::int32_t messageDuration(const app::WarningSoundItem&) override { return durationMs; }
    void refreshMap() override {
        // Counted before the throw, so a failed refresh is counted too.
        ++mapRefreshes;
        if (failRefresh) throw std::runtime_error("the map window is gone");
    }
    void requestUpdate() override { ++updates; }

    // Lives inside the environment, so the pointer from soundModule() is good only as long as the
    // environment is.
    WarningSoundRecorder sounds;
    os::Point vehicle{0, 0};
    float speed = 0.0f;
    std::int32_t durationMs = 0;
    bool failRefresh = false;
    std::int32_t mapRefreshes = 0;
    std::int32_t updates = 0;
};

}  // namespace screens::testing
