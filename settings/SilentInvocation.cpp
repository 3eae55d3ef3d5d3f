#include "settings/SilentInvocation.h"

#include "base/settingsfile/SettingsRegistry.h"

namespace os {
namespace {

// Clears the flag on whatever notifier the registry has at the end, so a
// notifier replaced inside the work is never touched after it was deleted.
class Resume {
public:
    explicit Resume(SettingsRegistry& registry) : registry_(registry) {}
    ~Resume() {
        if (SettingsChangeNotifier* notifier = registry_.currentNotifier()) notifier->suspended = 0;
    }
    Resume(const Resume&) = delete;
    Resume& operator=(const Resume&) = delete;

private:
    SettingsRegistry& registry_;
};

}  // namespace

std::int32_t invokeSilently(SettingsRegistry& registry, SettingsWork& work) {
    if (SettingsChangeNotifier* notifier = registry.currentNotifier()) notifier->suspended = 1;
    Resume resume(registry);
    return work.invoke();
}

}  // namespace os
