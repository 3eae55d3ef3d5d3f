#include "app/modules/DevCommandModule.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace app {

namespace {

struct Flags {
    std::atomic<bool> gaugesUnlocked{false};
    std::atomic<bool> screenshotAllowed{false};
    std::atomic<bool> poiFilterWithoutRoute{false};
    std::atomic<bool> lockOnRoadHidden{true};
    std::atomic<bool> showBestResolutions{false};
    std::atomic<bool> showSpeedcams{false};
    std::atomic<bool> saveGpsLog{false};
    std::atomic<bool> atlasSelection{true};
};

Flags& flags() {
    static Flags all;
    return all;
}

// Sets a flag on activation and, when it has one, to another value on
// deactivation; a command without a flag only takes its name.
class FlagCommand final : public DevCommand {
public:
    enum class OnDeactivate { Keep, Set };

    FlagCommand(const char16_t* name, std::atomic<bool>* flag, bool activeValue, OnDeactivate onDeactivate)
        : name_(name), flag_(flag), activeValue_(activeValue), onDeactivate_(onDeactivate) {}

    void activate() override {
        if (flag_ != nullptr) flag_->store(activeValue_);
    }
    const os::String& commandName() const override { return name_; }
    void deactivate() override {
        if (flag_ != nullptr && onDeactivate_ == OnDeactivate::Set) flag_->store(!activeValue_);
    }

private:
    const os::String name_;
    std::atomic<bool>* flag_;
    bool activeValue_;
    OnDeactivate onDeactivate_;
};

class HaltCommand final : public DevCommand {
public:
    explicit HaltCommand(DevCommandModule::Halt halt) : halt_(std::move(halt)), name_(u"DevCmd_Halt") {}
    void activate() override {
        if (halt_) halt_();
    }
    const os::String& commandName() const override { return name_; }

private:
    DevCommandModule::Halt halt_;
    const os::String name_;
};

}  // namespace

bool DevCommandFlags::gaugesUnlocked() { return flags().gaugesUnlocked.load(); }
bool DevCommandFlags::screenshotAllowed() { return flags().screenshotAllowed.load(); }
bool DevCommandFlags::poiFilterWithoutRoute() { return flags().poiFilterWithoutRoute.load(); }
bool DevCommandFlags::lockOnRoadHidden() { return flags().lockOnRoadHidden.load(); }
bool DevCommandFlags::showBestResolutions() { return flags().showBestResolutions.load(); }
bool DevCommandFlags::showSpeedcams() { return flags().showSpeedcams.load(); }
bool DevCommandFlags::saveGpsLog() { return flags().saveGpsLog.load(); }
bool DevCommandFlags::atlasSelection() { return flags().atlasSelection.load(); }

void DevCommandFlags::reset() {
    Flags& all = flags();
    all.gaugesUnlocked = false;
    all.screenshotAllowed = false;
    all.poiFilterWithoutRoute = false;
    all.lockOnRoadHidden = true;
    all.showBestResolutions = false;
    all.showSpeedcams = false;
    all.saveGpsLog = false;
    all.atlasSelection = true;
}

DevCommandModule::DevCommandModule(Halt halt, Lookup lookup) {
    const char* value = lookup ? lookup(kSwitchVariable) : std::getenv(kSwitchVariable);
    enabled_ = value != nullptr && std::strcmp(value, "1") == 0;

    using D = FlagCommand::OnDeactivate;
    Flags& all = flags();
    registerCommand(std::make_unique<HaltCommand>(std::move(halt)));
    registerCommand(std::make_unique<FlagCommand>(u"DevCmd_UnlockGauges", &all.gaugesUnlocked, true, D::Set));
    registerCommand(
        std::make_unique<FlagCommand>(u"DevCmd_Screenshot", &all.screenshotAllowed, true, D::Set));
    registerCommand(
        std::make_unique<FlagCommand>(u"DevCmd_PoiFilter", &all.poiFilterWithoutRoute, true, D::Keep));
    registerCommand(
        std::make_unique<FlagCommand>(u"DevCmd_LockOnRoad", &all.lockOnRoadHidden, false, D::Set));
    registerCommand(
        std::make_unique<FlagCommand>(u"DevCmd_ShowBestResolutions", &all.showBestResolutions, true, D::Set));
    registerCommand(std::make_unique<FlagCommand>(u"DevCmd_ShowSpeedcams", &all.showSpeedcams, true, D::Set));
    registerCommand(std::make_unique<FlagCommand>(u"DevCmd_AtlasSelection", nullptr, true, D::Keep));
    registerCommand(std::make_unique<FlagCommand>(u"DevCmd_SaveGPSLog", &all.saveGpsLog, true, D::Set));

    if (enabled_) WaypointListeners::add(this);
}

DevCommandModule::~DevCommandModule() {
    WaypointListeners::remove(this);
    commands_.clear();
}

void DevCommandModule::registerCommand(std::unique_ptr<DevCommand> command) {
    if (command == nullptr) return;
    const os::String name = command->commandName();
    commands_[name].push_back(std::move(command));
}

std::vector<os::String> DevCommandModule::commandNames() const {
    std::vector<os::String> names;
    for (const auto& entry : commands_) names.push_back(entry.first);
    return names;
}

std::vector<std::unique_ptr<DevCommand>>* DevCommandModule::find(const os::String& name) {
    auto it = commands_.find(name);
    return it == commands_.end() ? nullptr : &it->second;
}

void DevCommandModule::waypointAdded(const NamedWaypoint& waypoint) {
    if (!enabled_) return;
    if (auto* list = find(waypoint.displayName()))
        for (auto& command : *list) command->activate();
}

void DevCommandModule::waypointRemoved(const NamedWaypoint& waypoint) {
    if (!enabled_) return;
    if (auto* list = find(waypoint.displayName()))
        for (auto& command : *list) command->deactivate();
}

}  // namespace app
