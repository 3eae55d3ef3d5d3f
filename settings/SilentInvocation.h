// Runs a piece of work during which changed settings do not tell their
// listeners: the cloud synchronisation applies a batch of downloaded
// settings this way.  This is an operation of the settings registry; it is
// a free function because the registry's class lies in the base library.
#pragma once

#include <cstdint>

namespace os {
class SettingsRegistry;
}  // namespace os

namespace settings {

class SettingsWork {
public:
    virtual ~SettingsWork() = default;
    virtual std::int32_t invoke() = 0;
};

// Makes the registry's change notifier (when it has one) silent around the
// work's invoke and returns its result: changes made meanwhile are dropped,
// never told.  The registry has its notifier once it was opened with an
// application; a registry without one is not silenced.  The flag is put back
// as it was, also when the work throws, so a nested silent run leaves the
// outer one silent.  Application thread only, like the registry's other
// operations.
std::int32_t invokeSilently(os::SettingsRegistry& registry, SettingsWork& work);

}  // namespace settings
