#include "settings/SilentInvocation.h"

#include "base/settingsfile/SettingChangeNotifier.h"
#include "base/settingsfile/SettingsRegistry.h"

namespace settings {
namespace {

// Puts the flag back on whatever notifier the registry has at the end: the
// work may have opened the registry and so made one.
class Restore {
public:
    Restore(os::SettingsRegistry& registry, bool wasSilent) : registry_(registry), wasSilent_(wasSilent) {}
    ~Restore() {
        if (os::SettingChangeNotifier* notifier = registry_.changeNotifier()) notifier->setSilent(wasSilent_);
    }
    Restore(const Restore&) = delete;
    Restore& operator=(const Restore&) = delete;

private:
    os::SettingsRegistry& registry_;
    bool wasSilent_;
};

}  // namespace

std::int32_t invokeSilently(os::SettingsRegistry& registry, SettingsWork& work) {
    os::SettingChangeNotifier* notifier = registry.changeNotifier();
    Restore restore(registry, notifier && notifier->isSilent());
    if (notifier) notifier->setSilent(true);
    return work.invoke();
}

}  // namespace settings
