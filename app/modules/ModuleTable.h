// The application's table of modules, one slot per module class id.  A slot
// stays empty when its module was not built; every user looks a module up by
// its class and must accept null.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/modules/Module.h"

namespace app {

class ModuleTable {
public:
    // One empty slot for every module class numbered so far.
    ModuleTable();
    // Deletes the modules still present, the last entered first.
    ~ModuleTable();
    ModuleTable(const ModuleTable&) = delete;
    ModuleTable& operator=(const ModuleTable&) = delete;

    // Enters the module in the slot its typeId names and returns it; null
    // stays null.  A slot that is taken already keeps its module, and the
    // new one is refused with an exception (it is deleted), so that no live
    // module is ever dropped behind its users' backs.
    Module* enter(std::unique_ptr<Module> module);
    // Builds a module through the factory and enters it; null when the
    // factory built none.
    Module* build(ModuleFactory& factory);

    Module* at(std::uint32_t id) const;
    template <class T>
    T* find() const {
        return static_cast<T*>(at(T::moduleId()));
    }
    // Deletes the module of the slot, if any; the slot is empty afterwards.
    void destroy(std::uint32_t id);
    template <class T>
    void destroy() {
        destroy(T::moduleId());
    }
    // Deletes every module, the last entered first.
    void clear();

    std::uint32_t slotCount() const { return static_cast<std::uint32_t>(slots_.size()); }

private:
    std::vector<std::unique_ptr<Module>> slots_;
    // Slot ids in the order their modules were entered.
    std::vector<std::uint32_t> order_;
};

}  // namespace app
