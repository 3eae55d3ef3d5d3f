#include "settings/SilentInvocation.h"

#include "base/settingsfile/SettingsRegistry.h"

namespace settings {
namespace {

// Clears the flag on whatever notifier the registry has at the end, so a
// notifier replaced inside the work is never touched after it was deleted.
class Resume {
public:
    explicit Resume(os::SettingsRegistry& registry) : registry_(registry) {}
    ~Resume() {
        if (os::SettingsChangeNotifier* notifier = registry_.currentNotifier()) notifier->suspended = 0;
    }
    Resume(const Resume&) = delete;
    Resume& operator=(const Resume&) = delete;

private:
    os::SettingsRegistry& registry_;
};

}  // namespace

std::int32_t invokeSilently(os::SettingsRegistry& registry, SettingsWork& work) {
    if (os::SettingsChangeNotifier* notifier = registry.currentNotifier()) notifier->suspended = 1;
    Resume resume(registry);
    return work.invoke();
}

}  // namespace settings
