/*
 * Keeps a list of key bindings, filled by the constructor, and runs the action of the first one
 * that fits a key press.
 */
#include "app/modules/KeyActionModule.h"

#include <new>

#include "app/core/Application.h"

namespace app {
namespace {

void closeMap(KeyActionModule& module, std::uint8_t, const KeyBinding&) { module.application().closeMap(); }

}  // namespace

KeyActionModule::KeyActionModule(Application& application) : application_(application) {
    add(KeyBinding{kCloseMapCode, kCloseMapModifiers, &closeMap});
}

void KeyActionModule::add(const KeyBinding& binding) {
    if (!bindings_.pushBack(binding)) throw std::bad_alloc();
}

bool KeyActionModule::dispatch(std::int32_t code, std::int32_t modifiers) {
    // Binding codes are bytes, so the cast below loses nothing.
    if (code < 0 || code > 255) return false;
    for (std::uint32_t i = 0; i < bindings_.size(); ++i) {
        const KeyBinding& binding = bindings_[i];
        // Modifiers must be equal, not merely included: Control with Shift, 2 + 4 = 6, does not
        // close the map.
        if (binding.code != code || binding.modifiers != modifiers) continue;
        // A copy: the action gets a binding that cannot move under it.
        const KeyBinding copy = binding;
        copy.action(*this, static_cast<std::uint8_t>(code), copy);
        return true;
    }
    return false;
}

}  // namespace app
