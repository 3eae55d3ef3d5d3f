/*
 * Mirrors the engine's list for a screen and keeps the active objects in a second, sorted list. A
 * changed engine list goes through update, which subscribes to the new objects, announces the
 * replacement and then rebuilds the active list; a change in one object rebuilds the active list
 * alone. Progress is passed on without touching either list. The engine is not owned and has to
 * outlive the model.
 */
#include "warnings/engine/WarningsListModel.h"

#include <algorithm>

#include "base/system/Exception.h"
#include "base/threads/EventHandlers.h"
#include "warnings/engine/WarningsEngine.h"

namespace warnings {

namespace {

class EngineListModel final : public WarningsListModel {
public:
    explicit EngineListModel(WarningsEngine* engine) : engineConnections_(this), objectConnections_(this) {
        if (engine == nullptr) return;
        engine_ = engine;
        engineConnections_.add(engine->events(), &EngineListModel::onListChanged);
        engineConnections_.add(engine->events(), &EngineListModel::onProgress);
        // Fills the lists at once; the events sent here reach nobody, since no listener can have
        // subscribed yet.
        update(engine->warnings());
    }

    ~EngineListModel() override {
        // The object subscriptions go before the objects they point into.
        objectConnections_.clear();
        engineConnections_.clear();
    }

    void update(const WarningList& list) override {
        // Must come before the assignment, which may release the last reference to an object still
        // subscribed to.
        objectConnections_.clear();
        all_ = list;
        for (const os::RefPtr<WarningObject>& object : all_)
            objectConnections_.add(object->events(), &EngineListModel::onObjectChanged);
        WarningsListReplacedEvent replaced;
        events_.dispatch(replaced);
        refreshActive();
    }

    void allWarnings(WarningList& out) const override { out = all_; }
    void activeWarnings(WarningList& out) const override { out = active_; }

private:
    void refreshActive() {
        active_.clear();
        for (const os::RefPtr<WarningObject>& object : all_)
            if (object->isActive()) active_.push_back(object);
        // Comparing can throw, and std::sort then leaves the range in an unspecified order,
        // possibly with moved-from entries. The active list is emptied instead; all_ is untouched
        // and the event below still goes out.
        try {
            std::sort(active_.begin(), active_.end(),
                      [](const os::RefPtr<WarningObject>& a, const os::RefPtr<WarningObject>& b) {
                          return compareWarningsByType(*a, *b) < 0;
                      });
        } catch (const os::IOException&) {
            active_.clear();
        }
        ActiveWarningsChangedEvent changed;
        events_.dispatch(changed);
    }

    void onListChanged(WarningsListChangedEvent&) { update(engine_->warnings()); }
    void onProgress(WarningsProgressEvent& event) {
        WarningsListModelProgressEvent progress;
        progress.metres = event.metres;
        events_.dispatch(progress);
    }
    void onObjectChanged(WarningObjectChangedEvent&) { refreshActive(); }

    WarningsEngine* engine_ = nullptr;
    WarningList all_;
    WarningList active_;
    os::EventConnections engineConnections_;
    os::EventConnections objectConnections_;
};

}  // namespace

std::unique_ptr<WarningsListModel> WarningsListModel::create(WarningsEngine* engine) {
    return std::make_unique<EngineListModel>(engine);
}

}  // namespace warnings
