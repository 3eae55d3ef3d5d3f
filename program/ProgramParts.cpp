#include "program/ProgramParts.h"

#include "app/core/Services.h"
#include "app/modules/Module.h"
#include "program/Navigator.h"
#include "program/PlaceholderMapWindow.h"
#include "program/UnitPreferences.h"
#include "skin/package/DayNightSkin.h"
#include "ui/daynight/DayNight.h"
#include "ui/dialogs/AgreementScreen.h"

namespace program {

// Of the members only the unit preferences and the day and night switch are
// the program's own yet; the others stay empty, and the sequences test them
// before use.
std::unique_ptr<app::Service> ProgramParts::service(ServiceId id, Navigator& navigator) {
    if (id == ServiceId::Units) return std::make_unique<UnitPreferences>(navigator);
    if (id == ServiceId::DayNightSwitch) return skin::makeDayNightSwitch(navigator);
    return nullptr;
}

std::unique_ptr<app::Module> ProgramParts::module(ModuleId, Navigator&) { return nullptr; }

void ProgramParts::run(Step step) {
    if (step == Step::EvaluateDayNight) {
        if (ui::DayNight* dayNight = ui::DayNight::current()) dayNight->update();
    }
}

std::int32_t ProgramParts::ask(Dialog dialog) {
    if (dialog == Dialog::Agreement) return ui::showAgreement();
    return unbuiltAnswer(dialog);
}

std::unique_ptr<app::Window> ProgramParts::mapWindow(Navigator& navigator) {
    return std::make_unique<PlaceholderMapWindow>(navigator);
}

}  // namespace program
