// The "KeyBinds" block comes from the settings file, which a person can edit
// or another program can damage: whatever it holds, loading it must leave
// every action unbound or bound to a known key, and what is saved from that
// must load back to the same bindings.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "base/collections/ByteBuffer.h"
#include "settings/Settings.h"
#include "ui/dialogs/KeyBindings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 64 * 1024) return 0;
    os::BinarySetting& stored = settings::Settings::instance().KeyBinds;
    stored.set(os::ByteBuffer(static_cast<std::uint32_t>(size), data));
    ui::KeyBindings::init();
    for (const ui::ActionBinding& binding : ui::actionBindings) {
        if (binding.keyIndex < -1 || binding.keyIndex >= static_cast<std::int32_t>(ui::keyList.size()))
            std::abort();
        if (binding.marked > 1 && binding.keyIndex != -1) std::abort();
    }
    // Every key the program knows, both ways: the search must stay inside
    // the tables whatever the bindings are.
    for (std::uint32_t k = 0; k < ui::keyList.size(); ++k) {
        for (const ui::KeyEntry& entry : ui::keyList[k].entries) {
            const auto word = static_cast<std::uint16_t>((entry.code & 0xFF) << 8 | 1);
            (void)ui::KeyBindings::dispatch(word, entry.pressed != 0, entry.extra, [](int action) {
                if (action < 0 || action >= ui::kActionCount) std::abort();
                return false;
            });
        }
    }
    const ui::ActionBindingTable loaded = ui::actionBindings;
    bool anyBound = false;
    for (const ui::ActionBinding& binding : loaded) anyBound = anyBound || binding.keyIndex != -1;
    ui::KeyBindings::save();
    // Nothing bound saves an empty block, which loads nothing; otherwise the
    // saved block loads back to what it was saved from.
    if (ui::KeyBindings::load() != anyBound) std::abort();
    for (std::size_t i = 0; anyBound && i < loaded.size(); ++i) {
        if (loaded[i].keyIndex != -1 && !(ui::actionBindings[i] == loaded[i])) std::abort();
    }
    return 0;
}
