// Every switch of the whole settings set (loading a profile, resetting the
// settings) runs as a transaction of steps.  The steps keep what must survive
// the switch: the map position, the talk connection's id and the record of
// the last program version; and they save the current settings into their
// profile first, so nothing typed since the last save is lost.
#pragma once

#include <cstdint>
#include <functional>
#include <utility>

#include "base/collections/PtrArray.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/text/String.h"
#include "settings/SettingsExceptions.h"

namespace os {
class StringSetting;
}

namespace settings {
class Settings;
}

namespace app::profile {

class ProfileFormatException : public os::FormatException {
public:
    using os::FormatException::FormatException;
};

// What a transaction asks of the running program.  The concrete application
// implements it over its GPS controller, route manager and reopen job.
class ProfileHost {
public:
    // The kind of GPS hold that the user's own switch-off is.
    static constexpr std::int32_t kUserSwitchOff = 1;

    virtual ~ProfileHost() = default;
    // The user switched the GPS off.
    virtual bool isGpsSwitchedOff() = 0;
    virtual void switchGpsOnOrHold(std::int32_t kind) = 0;
    virtual void clearRouteHolderFlag() = 0;
    virtual void clearRoute() = 0;
    // Posts the job that opens the maps of the (new) maps folder again.
    virtual void reopenMaps() = 0;
};

class ProfileStep {
public:
    virtual ~ProfileStep() = default;
    virtual void before() {}
    virtual void run() {}
    virtual void after() {}
};

// Owns its steps.  run calls every step's before, then every run, then
// every after, each in array order; a step that throws ends the run there,
// so the after steps of a failed switch do not run.
class ProfileTransaction {
public:
    ProfileTransaction(settings::Settings& settings, ProfileHost& host);
    virtual ~ProfileTransaction() = default;
    ProfileTransaction(const ProfileTransaction&) = delete;
    ProfileTransaction& operator=(const ProfileTransaction&) = delete;

    // Takes ownership.
    void append(ProfileStep* step) { steps_.append(step); }
    void insertAt(std::uint32_t index, ProfileStep* step) { steps_.insertAt(index, step); }
    std::uint32_t stepCount() const { return steps_.count(); }
    ProfileStep* stepAt(std::uint32_t index) const {
        return index < steps_.count() ? steps_[index] : nullptr;
    }

    void run();

protected:
    settings::Settings& settings_;
    ProfileHost& host_;

private:
    os::PtrArray<ProfileStep> steps_{true};
};

// Withdraws the user's GPS switch-off.
class GpsResumeStep : public ProfileStep {
public:
    explicit GpsResumeStep(ProfileHost& host) : host_(host) {}
    void before() override;

private:
    ProfileHost& host_;
};

// Puts a numeric setting back, after the switch, to its value from before.
template <class SettingT>
class KeepSettingStep : public ProfileStep {
public:
    explicit KeepSettingStep(SettingT& setting) : setting_(setting) {}
    void before() override { kept_ = setting_.get(); }
    void after() override { setting_.set(kept_); }

private:
    SettingT& setting_;
    decltype(std::declval<SettingT&>().get()) kept_{};
};

class KeepStringSettingStep : public ProfileStep {
public:
    explicit KeepStringSettingStep(os::StringSetting& setting) : setting_(setting) {}
    void before() override;
    void after() override;

private:
    os::StringSetting& setting_;
    os::String kept_;
};

// Saves the current settings into the current profile before the switch;
// has the store make its backup after it.
class SaveCurrentProfileStep : public ProfileStep {
public:
    explicit SaveCurrentProfileStep(settings::Settings& settings) : settings_(settings) {}
    void before() override;
    void after() override;

private:
    settings::Settings& settings_;
};

class LoadProfileStep : public ProfileStep {
public:
    LoadProfileStep(settings::Settings& settings, const os::String& name)
        : settings_(settings), name_(name) {}
    // Throws ProfileFormatException when the profile cannot be loaded; the
    // registry has then brought the settings back as they were.
    void run() override;

private:
    settings::Settings& settings_;
    os::String name_;
};

class ResetGpsStep : public ProfileStep {
public:
    explicit ResetGpsStep(ProfileHost& host) : host_(host) {}
    void before() override;

private:
    ProfileHost& host_;
};

class ClearRouteStep : public ProfileStep {
public:
    explicit ClearRouteStep(ProfileHost& host) : host_(host) {}
    void before() override { host_.clearRoute(); }

private:
    ProfileHost& host_;
};

class ResetSettingsStep : public ProfileStep {
public:
    explicit ResetSettingsStep(settings::Settings& settings) : settings_(settings) {}
    void run() override;

private:
    settings::Settings& settings_;
};

// Reopens the maps when the switch changed the maps folder.
class MapsFolderWatchStep : public ProfileStep {
public:
    using FolderSource = std::function<os::Path()>;
    // By default the folder is currentMapsFolder().
    explicit MapsFolderWatchStep(ProfileHost& host, FolderSource folder = {});
    void before() override;
    void after() override;

private:
    ProfileHost& host_;
    FolderSource folder_;
    os::Path kept_;
};

// The default maps folder when MapFileName is empty or names the default,
// else the folder MapFileName gives.
os::Path currentMapsFolder();

class LoadProfileTransaction : public ProfileTransaction {
public:
    LoadProfileTransaction(settings::Settings& settings, ProfileHost& host, const os::String& name);
};

class ResetTransaction : public ProfileTransaction {
public:
    ResetTransaction(settings::Settings& settings, ProfileHost& host);
};

}  // namespace app::profile
