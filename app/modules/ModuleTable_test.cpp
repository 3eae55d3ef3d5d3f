/*
 * Exercises the module table with small modules that write to a shared log when they are built and
 * destroyed. A tag type makes each alias a separate module class, and a factory either builds one
 * or answers null. The tests then compare slots, returned pointers and the exact log, so the order
 * of construction and deletion is part of what they check.
 */
#include "app/modules/ModuleTable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/Exception.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

// Modules that log their construction and destruction, and what they found
// in the table while they went.
template <class Tag>
class LoggingModule : public ModuleOf<LoggingModule<Tag>> {
public:
    // Without a table the destructor skips its slot check. Modules made by Factory are built that
    // way, as it passes only a name and the log.
    LoggingModule(std::string name, Log& log, const ModuleTable* table = nullptr)
        : name_(std::move(name)), log_(log), table_(table) {
        log_.push_back("new " + name_);
    }
    ~LoggingModule() override {
        std::string entry = "delete " + name_;
        // A slot that still points here adds a suffix, which would break the exact log comparison.
        if (table_ != nullptr && table_->at(this->typeId()) == this) entry += " (still listed)";
        log_.push_back(entry);
    }

private:
    std::string name_;
    // Held by reference, so the tests declare the log before the table, whose remaining modules
    // still write to it when they are deleted.
    Log& log_;
    const ModuleTable* table_;
};

// The tags are empty; they only give the template distinct arguments, and so distinct module ids.
struct TagA {};
struct TagB {};
struct TagC {};
struct TagNeverBuilt {};
using ModuleA = LoggingModule<TagA>;
using ModuleB = LoggingModule<TagB>;
using ModuleC = LoggingModule<TagC>;
using ModuleNeverBuilt = LoggingModule<TagNeverBuilt>;

template <class M>
class Factory final : public ModuleFactory {
public:
    Factory(std::string name, Log& log, bool builds = true)
        : name_(std::move(name)), log_(log), builds_(builds) {}
    std::unique_ptr<Module> create() override {
        // Null without touching the log, which lets a test tell a factory that declined from a
        // module built and then dropped.
        if (!builds_) return nullptr;
        return std::make_unique<M>(name_, log_);
    }

private:
    std::string name_;
    Log& log_;
    bool builds_;
};

TEST(ModuleTableTest, IdsAreDenseAndTheTableHasASlotForEachClass) {
    // The last class has an id and a slot although no object of it is ever made.
    const std::vector<std::uint32_t> ids{ModuleA::moduleId(), ModuleB::moduleId(), ModuleC::moduleId(),
                                         ModuleNeverBuilt::moduleId()};
    ModuleTable table;
    EXPECT_EQ(table.slotCount(), os::moduleClassCount());
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_LT(ids[i], table.slotCount());
        for (std::size_t j = i + 1; j < ids.size(); ++j) EXPECT_NE(ids[i], ids[j]);
    }
    // typeId answers the class id, whatever the object.
    Log log;
    ModuleB b("b", log);
    const Module& asModule = b;
    EXPECT_EQ(asModule.typeId(), ModuleB::moduleId());
}

TEST(ModuleTableTest, ModulesLandInTheirClassSlotAndMissingOnesAreNull) {
    Log log;
    ModuleTable table;
    Factory<ModuleA> a("a", log);
    Factory<ModuleB> b("b", log, /*builds=*/false);
    Factory<ModuleC> c("c", log);
    Module* builtA = table.build(a);
    EXPECT_EQ(table.build(b), nullptr);
    Module* builtC = table.build(c);

    EXPECT_EQ(table.find<ModuleA>(), builtA);
    EXPECT_EQ(table.at(ModuleC::moduleId()), builtC);
    EXPECT_EQ(table.find<ModuleB>(), nullptr);
    EXPECT_EQ(table.find<ModuleNeverBuilt>(), nullptr);
    // An id past the last slot answers null like an empty slot.
    EXPECT_EQ(table.at(table.slotCount() + 5), nullptr);
    EXPECT_EQ(log, (Log{"new a", "new c"}));
}

TEST(ModuleTableTest, ClearDeletesTheLastEnteredFirstAndEachModuleLeavesItsSlotBeforeItGoes) {
    Log log;
    {
        // The inner scope ends the table's life before the log is compared, so the deletions made
        // by its destructor are included.
        ModuleTable table;
        table.enter(std::make_unique<ModuleC>("c", log, &table));
        table.enter(std::make_unique<ModuleA>("a", log, &table));
        table.enter(std::make_unique<ModuleB>("b", log, &table));
        table.destroy<ModuleA>();
        EXPECT_EQ(table.find<ModuleA>(), nullptr);
        table.destroy<ModuleA>();  // an empty slot: nothing happens
    }
    // Entered c, a, b; a goes first by the explicit destroy, then b and c in reverse order of
    // entry.
    EXPECT_EQ(log, (Log{"new c", "new a", "new b", "delete a", "delete b", "delete c"}));
}

TEST(ModuleTableTest, ASecondModuleOfAClassIsRefusedAndTheFirstStays) {
    Log log;
    ModuleTable table;
    Module* first = table.enter(std::make_unique<ModuleA>("first", log));
    // The argument is built before enter runs, so the log shows the second module created and then
    // deleted by the refusal.
    EXPECT_THROW(table.enter(std::make_unique<ModuleA>("second", log)), os::Exception);
    EXPECT_EQ(table.find<ModuleA>(), first);
    EXPECT_EQ(log, (Log{"new first", "new second", "delete second"}));
    EXPECT_EQ(table.enter(nullptr), nullptr);
}

}  // namespace
}  // namespace app
