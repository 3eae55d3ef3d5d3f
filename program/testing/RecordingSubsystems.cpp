/*
 * Builds the objects a navigator asks for and keeps, in one log, the order in which they come and
 * go. Each of them holds a LifeRecord by value, so the build and delete lines follow from C++
 * construction and destruction and need no extra call. The log is held by reference all the way
 * down, so it must outlive the subsystems and the objects they hand out. Steps and dialogs are
 * logged before their hook or answer is looked up, while queries leave no line.
 */
#include "program/testing/RecordingSubsystems.h"

#include <utility>

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "app/window/Window.h"

namespace program::testing {

namespace {

// Writes its construction and destruction to the log.
class LifeRecord {
public:
    LifeRecord(Log& log, std::string name) : log_(log), name_(std::move(name)) {
        // Built from name_, since the parameter has already been moved from here.
        log_.push_back("build " + name_);
    }
    ~LifeRecord() { log_.push_back("delete " + name_); }
    // A copy would write a second delete line with no build line to match it.
    LifeRecord(const LifeRecord&) = delete;
    LifeRecord& operator=(const LifeRecord&) = delete;

private:
    Log& log_;
    std::string name_;
};

class RecordedService final : public app::Service {
public:
    RecordedService(Log& log, const char* name) : record_(log, name) {}

private:
    LifeRecord record_;
};

// One module class per id, so that each takes a slot of its own in the
// module table.
template <ModuleId id>
class RecordedModule final : public app::ModuleOf<RecordedModule<id>> {
public:
    explicit RecordedModule(Log& log) : record_(log, nameOf(id)) {}

private:
    LifeRecord record_;
};

// The id is a template argument and so must be a constant where this is called, which is why
// module() spells out a case for each id.
template <ModuleId id>
std::unique_ptr<app::Module> makeModule(Log& log) {
    return std::make_unique<RecordedModule<id>>(log);
}

class RecordedWindow final : public app::Window {
public:
    RecordedWindow(Log& log, std::function<void(app::Window&)> shown)
        : record_(log, "MapWindow"), shown_(std::move(shown)) {}

    // The colour becomes 0 whatever amount is passed.
    void dimColor(std::uint32_t& colour, std::int32_t) override { colour = 0; }
    // With a hook set, closed is left alone, so a hook that wants a modal run to end has to see to
    // it itself.
    void show() override {
        if (shown_)
            shown_(*this);
        else
            closed = true;
    }

private:
    LifeRecord record_;
    std::function<void(app::Window&)> shown_;
};

}  // namespace

Member RecordingSubsystems::service(ServiceId id, Navigator&) {
    // Built with the navigator itself, before any sequence runs: the order
    // logs leave it out, and a recording has no battery to watch.
    if (id == ServiceId::BatteryMonitor) return nullptr;
    return std::make_unique<RecordedService>(log_, nameOf(id));
}

std::unique_ptr<app::Module> RecordingSubsystems::module(ModuleId id, Navigator&) {
    switch (id) {
    case ModuleId::HostConnectors:
        return makeModule<ModuleId::HostConnectors>(log_);
    case ModuleId::MemoryMonitor:
        return makeModule<ModuleId::MemoryMonitor>(log_);
    case ModuleId::DeveloperCommands:
        return makeModule<ModuleId::DeveloperCommands>(log_);
    case ModuleId::MusicPlayer:
        return makeModule<ModuleId::MusicPlayer>(log_);
    case ModuleId::FmTransmitter:
        return makeModule<ModuleId::FmTransmitter>(log_);
    case ModuleId::RouteCalculationService:
        return makeModule<ModuleId::RouteCalculationService>(log_);
    case ModuleId::PathAhead:
        return makeModule<ModuleId::PathAhead>(log_);
    case ModuleId::RouteJamRuns:
        return makeModule<ModuleId::RouteJamRuns>(log_);
    case ModuleId::RouteFollowing:
        return makeModule<ModuleId::RouteFollowing>(log_);
    case ModuleId::WarningsEngine:
        return makeModule<ModuleId::WarningsEngine>(log_);
    case ModuleId::RouteCalculation:
        return makeModule<ModuleId::RouteCalculation>(log_);
    case ModuleId::News:
        return makeModule<ModuleId::News>(log_);
    case ModuleId::DispatchClient:
        return makeModule<ModuleId::DispatchClient>(log_);
    case ModuleId::Route:
        return makeModule<ModuleId::Route>(log_);
    case ModuleId::TrackWriter:
        return makeModule<ModuleId::TrackWriter>(log_);
    case ModuleId::UriQueue:
        return makeModule<ModuleId::UriQueue>(log_);
    case ModuleId::TmcReceiver:
        return makeModule<ModuleId::TmcReceiver>(log_);
    }
    // An id without a case above gets no module and leaves no build line.
    return nullptr;
}

// Destroys nothing: the delete line comes from the service's own LifeRecord once its owner lets it
// go.
void RecordingSubsystems::releasing(ServiceId id, Navigator&) {
    log_.push_back(std::string("release ") + nameOf(id));
}

void RecordingSubsystems::run(Step step) {
    log_.push_back(std::string("run ") + nameOf(step));
    // The hook runs after the line is in the log, so whatever it causes to be logged stands behind
    // its step.
    runHook(step, 0);
}

void RecordingSubsystems::runWith(Step step, std::intptr_t argument) {
    // The argument is written in decimal behind the name, so a step run with 5 ends in " 5"; run()
    // writes no number, although its hook receives 0.
    log_.push_back(std::string("run ") + nameOf(step) + " " + std::to_string(argument));
    runHook(step, argument);
}

void RecordingSubsystems::runHook(Step step, std::intptr_t argument) {
    const auto found = hooks_.find(step);
    if (found != hooks_.end()) found->second(argument);
}

std::int32_t RecordingSubsystems::query(Query query) {
    const auto found = queries_.find(query);
    return found != queries_.end() ? found->second : 0;
}

std::int32_t RecordingSubsystems::ask(Dialog dialog) {
    log_.push_back(std::string("ask ") + nameOf(dialog));
    const auto found = answers_.find(dialog);
    return found != answers_.end() ? found->second : unbuiltAnswer(dialog);
}

std::unique_ptr<app::Window> RecordingSubsystems::mapWindow(Navigator&) {
    // The window gets its own copy of the hook, so a hook set later affects the next window and
    // not this one.
    return std::make_unique<RecordedWindow>(log_, shown_);
}

}  // namespace program::testing
