// Start-up order of the process-wide services, and the numbering of event and
// module classes.
//
// The string pool and the memory-holder registry are function-local statics:
// the first use builds them, whichever unit comes first, and they are
// destroyed after every static built later.  Class ids come from two
// process-wide counters.  A class is numbered by a static initialiser of the
// unit that uses it, or on first use if that comes earlier, so an id is never
// read before it is assigned.  Dispatchers grow their buckets when a
// subscription needs it, so a class numbered after a dispatcher was built is
// served too.
//
// The linker drops units of a static library that nothing refers to, and
// their initialisers with them; areas whose units only register things are
// linked whole.
#pragma once

#include <cstdint>

namespace os {

class String;

// Makes sure the string pool and the memory-holder registry exist.  Units
// whose statics allocate call it before building them.
void ensureBaseServices();

// Each call hands out the next id, counting from 0.
std::uint32_t nextEventClassId();
std::uint32_t nextModuleClassId();
// How many ids were handed out so far: after start-up the number of event
// (module) classes of the program.
std::uint32_t eventClassCount();
std::uint32_t moduleClassCount();

// The id of the event class Tag.
template <class Tag>
class EventClassId {
public:
    static std::uint32_t value() {
        static const std::uint32_t id = nextEventClassId();
        static_cast<void>(&registered_);
        return id;
    }

private:
    // Numbers the class during start-up, in every program that uses it.
    static inline const std::uint32_t registered_ = value();
};

// The id of the module class Tag: its slot in the application's registry.
template <class Tag>
class ModuleClassId {
public:
    static std::uint32_t value() {
        static const std::uint32_t id = nextModuleClassId();
        static_cast<void>(&registered_);
        return id;
    }

private:
    static inline const std::uint32_t registered_ = value();
};

// Names of the kinds of GPS source, indexed by the kind; an index past the
// table gives the empty string.
constexpr std::uint32_t GpsSourceKindCount = 8;
const String& gpsSourceKindName(std::uint32_t kind);

}  // namespace os
