// Application-level actions bound to keys.  The window host asks it about
// every key press before the windows see it; a bound key is consumed.
#pragma once

#include <cstdint>

#include "app/modules/Module.h"
#include "base/collections/Vector.h"

namespace app {

class Application;
class KeyActionModule;

struct KeyBinding {
    using Action = void (*)(KeyActionModule& module, std::uint8_t code, const KeyBinding& binding);

    std::uint8_t code;
    // Compared with the key event's modifiers: 2 Control, 4 Shift.
    std::int32_t modifiers;
    Action action;
};

class KeyActionModule final : public ModuleOf<KeyActionModule> {
public:
    // The letter C with Control (and without Shift) closes the open map.
    static constexpr std::uint8_t kCloseMapCode = 67;
    static constexpr std::int32_t kCloseMapModifiers = 2;

    explicit KeyActionModule(Application& application);

    // Runs the first binding added for exactly this code and these
    // modifiers; false when none matches.  Codes above 255 never match.
    bool dispatch(std::int32_t code, std::int32_t modifiers);

    Application& application() { return application_; }
    const os::Vector<KeyBinding>& bindings() const { return bindings_; }

private:
    void add(const KeyBinding& binding);

    Application& application_;
    os::Vector<KeyBinding> bindings_;
};

}  // namespace app
