#include "program/ProgramParts.h"

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "program/PlaceholderMapWindow.h"
#include "ui/dialogs/AgreementScreen.h"

namespace program {

// No subsystem behind a member is part of the program yet: each member
// stays empty, and the sequences test it before use.
std::unique_ptr<app::Service> ProgramParts::service(ServiceId, Navigator&) { return nullptr; }

std::unique_ptr<app::Module> ProgramParts::module(ModuleId, Navigator&) { return nullptr; }

void ProgramParts::run(Step) {}

std::int32_t ProgramParts::ask(Dialog dialog) {
    if (dialog == Dialog::Agreement) return ui::showAgreement();
    return unbuiltAnswer(dialog);
}

std::unique_ptr<app::Window> ProgramParts::mapWindow(Navigator& navigator) {
    return std::make_unique<PlaceholderMapWindow>(navigator);
}

}  // namespace program
