#include "program/ProgramParts.h"

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "program/PlaceholderMapWindow.h"
#include "ui/dialogs/AgreementScreen.h"
#include "ui/menus/MenuStack.h"

namespace program {

// The members whose subsystem is part of the program are built here; every
// other one stays empty, and the sequences test it before use.
std::unique_ptr<app::Service> ProgramParts::service(ServiceId id, Navigator&) {
    if (id == ServiceId::MenuStack) return std::make_unique<ui::MenuStack>();
    return nullptr;
}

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
