// The program's own answers at the start-up door: the objects that exist in
// the program today, and for every subsystem still missing the answer that
// lets the start-up go on.
#pragma once

#include "program/StartupParts.h"

namespace program {

class ProgramParts final : public StartupParts {
public:
    std::unique_ptr<app::Service> service(ServiceId id, Navigator& navigator) override;
    std::unique_ptr<app::Module> module(ModuleId id, Navigator& navigator) override;
    void run(Step step) override;
    std::int32_t ask(Dialog dialog) override;
    std::unique_ptr<app::Window> mapWindow(Navigator& navigator) override;
};

}  // namespace program
