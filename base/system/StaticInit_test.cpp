#include "base/system/StaticInit.h"

#include <gtest/gtest.h>

#include <set>

#include "base/memory/MemoryPressure.h"
#include "base/text/String.h"

namespace os {
namespace {

// Classes numbered by this unit's initialisers; nothing below names them
// before the test reads the counters.
struct First {};
struct Second {};
struct Third {};
struct ModuleA {};
struct ModuleB {};

std::uint32_t (*const kEventIds[])() = {&EventClassId<First>::value, &EventClassId<Second>::value,
                                        &EventClassId<Third>::value};
std::uint32_t (*const kModuleIds[])() = {&ModuleClassId<ModuleA>::value, &ModuleClassId<ModuleB>::value};

TEST(StaticInit, ClassesAreNumberedAtStartUpBelowTheCounters) {
    const std::uint32_t events = eventClassCount();
    const std::uint32_t modules = moduleClassCount();
    EXPECT_GE(events, 3u);
    EXPECT_GE(modules, 2u);
    std::set<std::uint32_t> eventIds;
    for (auto id : kEventIds) eventIds.insert(id());
    std::set<std::uint32_t> moduleIds;
    for (auto id : kModuleIds) moduleIds.insert(id());
    // Reading the ids numbered nothing new: they were assigned before main.
    EXPECT_EQ(eventClassCount(), events);
    EXPECT_EQ(moduleClassCount(), modules);
    EXPECT_EQ(eventIds.size(), 3u);
    EXPECT_EQ(moduleIds.size(), 2u);
    EXPECT_LT(*eventIds.rbegin(), events);
    EXPECT_LT(*moduleIds.rbegin(), modules);
    // An id is the same on every read.
    EXPECT_EQ(EventClassId<Second>::value(), EventClassId<Second>::value());
}

TEST(StaticInit, BaseServicesAreMadeOnce) {
    MemoryPressure* registry = &MemoryPressure::instance();
    ensureBaseServices();
    ensureBaseServices();
    EXPECT_EQ(&MemoryPressure::instance(), registry);
}

TEST(StaticInit, GpsSourceKindNames) {
    const char16_t* const names[] = {u"",
                                     u"COM ports",
                                     u"Operating system (GPS API)",
                                     u"Demo track",
                                     u"Simulation by keyboard",
                                     u"Remote API",
                                     u"Simulation by reading a phone GPS log",
                                     u"Linux COM Ports"};
    for (std::uint32_t kind = 0; kind < GpsSourceKindCount; ++kind)
        EXPECT_TRUE(gpsSourceKindName(kind).equals(String(names[kind]))) << kind;
    EXPECT_TRUE(gpsSourceKindName(GpsSourceKindCount).isEmpty());
}

}  // namespace
}  // namespace os
