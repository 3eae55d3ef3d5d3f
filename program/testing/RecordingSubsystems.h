// Subsystems for the order tests: every object built through them
// writes "build <name>" to one shared log when made and "delete <name>"
// when destroyed, and every call and question writes "run <step>" and
// "ask <dialog>", so one list of lines shows the whole order of a start-up
// and shut-down.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "program/root/Subsystems.h"

namespace program::testing {

using Log = std::vector<std::string>;

class RecordingSubsystems final : public Subsystems {
public:
    explicit RecordingSubsystems(Log& log) : log_(log) {}

    Member service(ServiceId id, Navigator& navigator) override;
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override;
    // Logs "release <member>".
    void releasing(ServiceId id, Navigator& navigator) override;
    void run(Step step) override;
    // Logs "run <step> <argument>" and runs the hook set for the step.
    void runWith(Step step, std::intptr_t argument) override;
    // The value set for the query, else 0; logs nothing (the exit sequence
    // asks on every step).
    std::int32_t query(Query query) override;
    // The answer set for the dialog, else its unbuilt answer.
    std::int32_t ask(Dialog dialog) override;
    // A window logged as "MapWindow"; when shown it runs the show hook,
    // which by default closes it at once, so a modal run over it returns.
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override;

    void setAnswer(Dialog dialog, std::int32_t answer) { answers_[dialog] = answer; }
    // Runs when the map window is shown, in place of closing it.
    void setMapWindowShown(std::function<void(app::Window&)> shown) { shown_ = std::move(shown); }

    void setQuery(Query query, std::int32_t value) { queries_[query] = value; }
    // Runs after the step was logged, with the argument (0 for run).
    void setRunHook(Step step, std::function<void(std::intptr_t)> hook) { hooks_[step] = std::move(hook); }

private:
    void runHook(Step step, std::intptr_t argument);

    Log& log_;
    std::map<Query, std::int32_t> queries_;
    std::map<Step, std::function<void(std::intptr_t)>> hooks_;
    std::map<Dialog, std::int32_t> answers_;
    std::function<void(app::Window&)> shown_;
};

}  // namespace program::testing
