#include "app/modules/ModuleTable.h"

#include <algorithm>

#include "base/system/Exception.h"

namespace app {

ModuleTable::ModuleTable() : slots_(os::moduleClassCount()) {}

ModuleTable::~ModuleTable() { clear(); }

Module* ModuleTable::enter(std::unique_ptr<Module> module) {
    if (module == nullptr) return nullptr;
    const std::uint32_t id = module->typeId();
    // A class numbered on first use, after the table was sized, still gets
    // its slot.
    if (id >= slots_.size()) slots_.resize(static_cast<std::size_t>(id) + 1);
    if (slots_[id] != nullptr) throw os::Exception(u"A module of this class is already present");
    order_.push_back(id);
    slots_[id] = std::move(module);
    return slots_[id].get();
}

Module* ModuleTable::build(ModuleFactory& factory) { return enter(factory.create()); }

Module* ModuleTable::at(std::uint32_t id) const { return id < slots_.size() ? slots_[id].get() : nullptr; }

void ModuleTable::destroy(std::uint32_t id) {
    if (id >= slots_.size() || slots_[id] == nullptr) return;
    order_.erase(std::find(order_.begin(), order_.end(), id));
    // The slot is empty before the module's destructor runs, so that a
    // module that looks others up while it goes finds no dying one.
    std::unique_ptr<Module> module = std::move(slots_[id]);
    module.reset();
}

void ModuleTable::clear() {
    while (!order_.empty()) destroy(order_.back());
}

}  // namespace app
