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

// Suspends the registry's change notifier (when it has one) around the
// work's invoke and returns its result.  The notifier is made on its first
// use: a registry without one is not silenced, and the settings subsystem
// installs its notifier at start.  The flag is cleared again when the work
// throws.  Application thread only, like the registry's other operations.
std::int32_t invokeSilently(os::SettingsRegistry& registry, SettingsWork& work);

}  // namespace settings
