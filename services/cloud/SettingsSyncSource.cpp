/*
 * Mirrors the synchronised settings of the stored profiles in a cache, uploads that cache and
 * applies what the server sends back. Listeners keep the cache current: a changed value updates
 * its entry, a changed list of profiles rebuilds everything, and both ask the engine for a
 * synchronisation. A server answer goes to a SettingsApplier made for that one call, which sorts
 * the entries by profile and works under the source's lock. The settings hold one profile's values
 * at a time, so reading or changing another profile means loading it and then loading the current
 * one back.
 */
#include "services/cloud/SettingsSyncSource.h"

#include <algorithm>
#include <map>
#include <string_view>

#include "app/profiles/Profiles.h"
#include "base/collections/Vector.h"
#include "base/system/Exception.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CloudSyncControl.h"
#include "settings/Settings.h"
#include "settings/SilentInvocation.h"
#include "settings/SyncAllowList.h"

namespace services {

namespace {

// The order every device writes its entries in.  Keys the allow-list does
// not take (settings::maySync) are dropped when the source is built, so
// this list alone never decides that a value may travel.
constexpr std::u16string_view kOrderedKeys[] = {
    u"ShowScrollBar",
    u"SmoothZoom",
    u"HideButtonsTime",
    u"HideMenuTime",
    u"glDraw3DSceneDistance",
    u"AutoZoom",
    u"AutoZoomMin",
    u"AutoZoomMax",
    u"AutoZoomAverage",
    u"FollowObjectTime",
    u"LockOnRoad",
    u"ShowLanesGauge",
    u"FixupClock",
    u"FixupTimezone",
    u"OptionPA_StreetAddressFormat",
    u"SystemLanguage",
    u"MapLanguage",
    u"EnableEvents",
    u"MapTilt",
    u"BigGauges",
    u"VoicePackId",
    u"RoutingStyle",
    u"SoundStream",
    u"DrawPassedRoute",
    u"DrawSecondManeuverGauge",
    u"RoutingAMN",
    u"MapButtonOpt_OrvalisCloud",
    u"MapButtonOpt_OrvalisNews",
    u"NightMode",
    u"InetPermission",
    u"InetTrafficInbound",
    u"InetTrafficOutbound",
    u"ShowOnlinePOI",
    u"EnableHotelBookingService",
    u"FriendsServiceEnabled",
    u"OptionElevationUnit",
    u"KeepPowerOn",
    u"KeepBackLightOn",
    u"SoundMute",
    u"SoundDontChange",
    u"DontAskForInstall",
    u"DontAskForUpdate",
    u"EnableOrvalisUpdates",
    u"MapView",
    u"MapOrientation",
    u"ShowJams",
    u"UseJams",
    u"FindByCoordsLat",
    u"FindByCoordsLon",
    u"GpsEnableExtrapolation",
    u"OptionDistanceUnit",
    u"OptionAzimuthFormat",
    u"OptionAreaUnit",
    u"OptionPositionFormat",
    u"OffRouteSensitivity",
    u"AutoRerouteSensitivity",
    u"QuitPromptDontAsk",
    u"KbrdCurrentLang",
    u"KbrdLangs",
    u"KbrdSheetSwitch",
    u"KbrdVibration",
    u"RoutingAvoidTollRoads",
    u"RoutingAvoidUnpavedRoads",
    u"RoutingAvoidFerryConnections",
    u"RoutingAvoidHighways",
    u"RoutingAvoidVignettes",
    u"SpeedLimitsSoundMute",
    u"SpeedLimitAlertOn",
    u"SpeedCamSoundMute",
    u"WarnsSoundType",
    u"SpeedLimitsSoundType",
    u"SpeedCamEnabled_StaticCamera",
    u"SpeedCamEnabled_SpeedCamera",
    u"SpeedCamEnabled_LaneForPublicTransport",
    u"SpeedCamEnabled_wtLaneForTaxi",
    u"SpeedCamEnabled_wtLaneForBicycle",
    u"SpeedCamEnabled_wtTrafficOnTheRoadside",
    u"SpeedCamEnabled_wtStopLines",
    u"SpeedCamEnabled_wtSolidMarkingLine",
    u"SpeedCamEnabled_wtRedLight",
    u"SpeedCamEnabled_wtFreeIntersection",
    u"SpeedCamEnabled_wtSeatBelts",
    u"SpeedCamEnabled_wtParkingRules",
    u"SpeedCamEnabled_wtUseOfHeadlights",
    u"SpeedCamEnabled_wtNoMobilePhone",
    u"SpeedCamEnabled_wtNoTrucks",
    u"SpeedCam_wtPedesterianCamera",
    u"SpeedCam_wtSafetyInspection",
    u"SpeedCam_wtTruckLaneRestriction",
    u"SpeedCamEnabled_wtMobileCamera",
    u"SpeedCamEnabled_wtUnregulatedRailwayCrossing",
    u"SpeedCamEnabled_Crosswalk",
    u"SpeedCamEnabled_DangerousCross",
    u"SpeedCamEnabled_DangerousCorner",
    u"SpeedCamEnabled_wtAttentionChildren",
    u"SpeedCamEnabled_wtRestrictedArea",
    u"SpeedCamEnabled_SpeedBump",
    u"SpeedCamEnabled_wtAttantionChangeOfSpeed",
    u"SpeedCam_wtNoMotorVehicles",
    u"SpeedCam_wtNoRightTurn",
    u"SpeedCam_wtNoLeftTurn",
    u"SpeedCam_wtNoUTurn",
    u"SpeedCam_wtNoOvertaking",
    u"SpeedCam_wtNoOvertakingTrucks",
    u"SpeedCam_wtFakeCamera",
    u"SpeedCamEnabled_wtTransportInspection",
    u"SpeedCamEnabled_wtWeightControl",
    u"SpeedCamEnabled_wtPoliceStation",
    u"SpeedCamEnabled_wtCustomsControl",
    u"SpeedCamEnabled_wtEcoClassControl",
    u"SpeedCamEnabled_wtRestrictedForTrucks",
    u"SpeedCamEnabled_wtFeeStation",
    u"SpeedCam_wtTransponder",
    u"SpeedCamEnabled_wtJams",
    u"SpeedometerVisualOverspeed",
    u"OrvalisMessageEnabled",
    u"OrvalisMessageShowBalloon",
    u"OrvalisMessageTransport",
    u"RoutingOptimization",
    u"MapButtonOpt_Compass",
    u"MapButtonOpt_Sound",
    u"MapButtonOpt_GPS",
    u"MapButtonOpt_Battery",
    u"MapButtonOpt_TrackRec",
    u"MapButtonOpt_OrvalisSMS",
    u"MapButtonOpt_OrvalisJams",
    u"MapButtonOpt_Switch3D",
    u"MapButtonOpt_Scale",
    u"MapButtonOpt_Market",
    u"MapButtonOpt_Weather",
    u"MapButtonOpt_OrvalisEvents",
    u"MapButtonOpt_OrvalisFriends",
    u"MapButtonOpt_Clock",
    u"ClockFormat24H",
    u"MapButtonOpt_Route",
    u"FilterPOI_Enabled",
    u"FilterPOI_ShowLabels",
    u"FilterPOI_ZoomMin",
    u"FilterPOI_ZoomMax",
    u"FilterPOI_LabelsVisibleZoomMax",
    u"Gauges",
    u"FindHistoryItems",
    u"UpdateSpeedcams",
    u"FriendsHideOffline",
    u"FriendsHideOwnDevices",
    u"FriendsNewFriendsPrivacy",
    u"FriendsShowRegisterButton",
    u"FriendsUseFakePosition",
    u"FriendsFakePositionX",
    u"FriendsFakePositionY",
    u"PositionsExchangeFrequency",
    u"AutoWeatherUpdate",
    u"ShowWeatherOnMap",
};

// Copies nothing, so the view is good only while the text lives and stays unchanged.
std::u16string_view view(const os::String& text) { return {text.c_str(), text.length()}; }

}  // namespace

std::span<const std::u16string_view> SettingsSyncSource::orderedKeys() { return kOrderedKeys; }

SettingsSyncSource::SettingsSyncSource(settings::Settings& settings, CloudSyncControl& engine)
    : SyncDataSource(CloudSyncControl::kSettings), settings_(settings), engine_(engine) {
    os::SettingsRegistry& registry = settings_.registry();
    // A key the registry has no setting for is skipped too. The rest keep the list's order, which
    // writeProfile then follows for each profile.
    for (std::u16string_view key : kOrderedKeys) {
        os::Setting* setting =
            registry.findSetting(os::String(key.data(), static_cast<std::uint32_t>(key.size())));
        if (setting != nullptr && settings::maySync(*setting)) registered_.push_back(setting);
    }
    for (os::Setting* setting : registered_) registry.addListener(this, *setting);
    // Listened to as well, so that a switch of profile reaches onSettingsChanged even when no
    // synchronised value changes with it.
    registry.addListener(this, settings_.CurrentProfile);
    registry.addProfileListListener(this);
    rebuildCache();
}

// The registry was given this object's address for both kinds of notice, so both registrations
// must go before the object does.
SettingsSyncSource::~SettingsSyncSource() {
    settings_.removeListenerFromAll(this);
    settings_.registry().removeProfileListListener(this);
}

bool SettingsSyncSource::isEnabled() { return settings_.CloudSyncSettings.get(); }

// Returned by value, so the caller can read it without the lock while the cache moves on.
proto::cloud::Settings SettingsSyncSource::cacheCopy() {
    os::MutexLock hold(lock_);
    return cache_;
}

void SettingsSyncSource::listProfileNames(std::vector<os::String>& names) {
    os::Vector<os::String> listed;
    app::profile::listProfiles(settings_, listed);
    names.assign(listed.begin(), listed.end());
}

// Reads whatever the settings hold now; the name is only the label put on the entries. The caller
// must have that profile loaded, or another profile's values are filed under its name.
void SettingsSyncSource::writeProfile(const os::String& profile, proto::cloud::Settings& into) {
    for (os::Setting* setting : registered_) {
        proto::cloud::Setting* entry = into.add_items();
        entry->set_key(setting->key());
        setting->toText(*entry->mutable_value());
        entry->set_profile(profile);
    }
}

// The caller holds lock_. The index is good only until the next rebuild, which clears the entries.
// Both key and profile must match, as each key occurs once for every cached profile.
int SettingsSyncSource::findCached(const os::String& profile, const os::String& key) const {
    for (int i = 0; i < cache_.items_size(); ++i) {
        const proto::cloud::Setting& entry = cache_.items(i);
        if (entry.key().equals(key) && entry.profile().equals(profile)) return i;
    }
    return -1;
}

// Visits the profiles by loading them one after another. With A, B and C stored and B in use, B is
// saved and written from the live settings, A and C are loaded and written, and B is loaded back;
// the cache then holds B, A, C in that order.
void SettingsSyncSource::exportAllProfiles() {
    os::SettingsRegistry& registry = settings_.registry();
    registry.beginUpdate();
    os::SettingsUpdateGuard batch(registry);
    std::vector<os::String> names;
    listProfileNames(names);
    const os::String current = settings_.CurrentProfile.get();
    // Values changed since the last save exist only in the settings, and loading another profile
    // would overwrite them. Saved here, they come back with the load at the end.
    registry.saveProfile(current);

    cache_.Clear();
    cache_.mutable_items()->Reserve(static_cast<int>(names.size() * registered_.size()));
    writeProfile(current, cache_);
    bool switched = false;
    for (const os::String& name : names) {
        if (name.equals(current)) continue;
        // A profile that cannot be loaded is left out.
        if (!registry.loadProfile(name)) continue;
        switched = true;
        writeProfile(name, cache_);
    }
    // Whatever CurrentProfile says now, the settings hold another
    // profile's values until the current one is loaded back.
    if (switched) {
        registry.loadProfile(current);
        if (!settings_.CurrentProfile.get().equals(current)) settings_.CurrentProfile.set(current);
    }
}

void SettingsSyncSource::rebuildCache() {
    // Held through the whole export, so another thread sees the old cache or the finished one,
    // never a half-filled one. applyServerData calls this with the lock already taken, so the code
    // relies on the same thread being let in twice.
    os::MutexLock hold(lock_);
    class Export final : public settings::SettingsWork {
    public:
        explicit Export(SettingsSyncSource& source) : source_(source) {}
        std::int32_t invoke() override {
            source_.exportAllProfiles();
            return 0;
        }

    private:
        SettingsSyncSource& source_;
    } work(*this);
    // Loading the other profiles changes settings that this object listens to. Told aloud, those
    // changes would reach onSettingsChanged as if they had been made to the profile in use.
    settings::invokeSilently(settings_.registry(), work);
    // The names and the profile in use are recorded together with the cache, because later notices
    // are judged by comparing with them.
    listProfileNames(profileNames_);
    currentProfile_ = settings_.CurrentProfile.get();
}

void SettingsSyncSource::fillSyncData(proto::cloud::SyncData& data) {
    os::MutexLock hold(lock_);
    proto::cloud::Settings* out = data.mutable_settings();
    out->mutable_items()->Reserve(cache_.items_size() + 1);
    for (const proto::cloud::Setting& entry : cache_.items()) {
        proto::cloud::Setting* copy = out->add_items();
        copy->set_key(entry.key());
        copy->set_value(entry.value());
        if (entry.has_profile()) copy->set_profile(entry.profile());
    }
    // This entry has no profile, and that together with its key is how the applier tells it from a
    // setting. It is the one extra entry reserved above.
    proto::cloud::Setting* actual = out->add_items();
    actual->set_key(os::String(kActualProfileKey));
    actual->set_value(settings_.CurrentProfile.get());
}

// The notice only says which settings changed; the values are read as they stand now. However many
// differ, one notice leads to at most one request.
void SettingsSyncSource::onSettingsChanged(const os::List<os::Setting*>& changed) {
    bool differs = false;
    {
        os::MutexLock hold(lock_);
        const os::String current = settings_.CurrentProfile.get();
        // A switch needs no rebuild, because the cache already holds the other profile's entries.
        // Only the name sent with the upload changes, and that alone is worth a synchronisation.
        if (!current.equals(currentProfile_)) {
            currentProfile_ = current;
            differs = true;
        }
        for (os::Setting* setting : changed) {
            if (std::find(registered_.begin(), registered_.end(), setting) == registered_.end()) continue;
            const int index = findCached(current, setting->key());
            // A profile stored since the last export has no entries yet; they come with the
            // rebuild that onProfilesChanged does.
            if (index < 0) continue;
            os::String value;
            setting->toText(value);
            proto::cloud::Setting* entry = cache_.mutable_items(index);
            // A notice that brings the cached text again starts no upload. After a switch to a
            // profile whose values are all cached, for example, only the name differs.
            if (entry->value().equals(value)) continue;
            entry->set_value(value);
            differs = true;
        }
    }
    // Outside the lock: the engine takes its channel lock, inside which the
    // transport's thread takes this one.
    if (differs) engine_.requestSync(CloudSyncControl::kSettings);
}

void SettingsSyncSource::onProfilesChanged() {
    std::vector<os::String> now;
    listProfileNames(now);
    bool differs = false;
    {
        os::MutexLock hold(lock_);
        // Compared by position, so the same names in another order count as a change. The sizes go
        // first because this form of std::equal does not know where the second list ends.
        differs = now.size() != profileNames_.size() ||
                  !std::equal(now.begin(), now.end(), profileNames_.begin(),
                              [](const os::String& a, const os::String& b) { return a.equals(b); });
    }
    if (!differs) return;
    // The lock is free again here and rebuildCache takes it itself. It also stores the new names,
    // so a second notice for the same list stops at the check above.
    rebuildCache();
    engine_.requestSync(CloudSyncControl::kSettings);
}

bool SettingsSyncSource::applyServerData(const proto::cloud::SyncData& data, std::int32_t transactionId) {
    if (!data.has_settings()) return true;
    // Held from the first comparison to the last change, since the applier both reads and writes
    // the cache through the source.
    os::MutexLock hold(lock_);
    SettingsApplier applier(*this, data.settings(), transactionId);
    const bool applied = applier.run();
    // Only profiles made or deleted call for a rebuild. Changed values are put into the cache by
    // applyItems or by the notices of the current profile.
    if (applied && applier.profilesChanged()) rebuildCache();
    return applied;
}

// --- SettingsApplier ----------------------------------------------------------------------------

// Other profiles first, told to no one; then the current one, told.
class SettingsApplier::Phases final : public os::SettingsTwoStepAction {
public:
    explicit Phases(SettingsApplier& applier) : applier_(applier) {}
    void silentStep() override { applier_.applyOtherProfiles(); }
    void loudStep() override { applier_.applyCurrentProfile(); }

private:
    SettingsApplier& applier_;
};

// Only sorts out what was received; no setting or profile changes before run. loaded_ starts as
// the current profile, whose values the settings hold at this point.
SettingsApplier::SettingsApplier(SettingsSyncSource& source, const proto::cloud::Settings& received,
                                 std::int32_t transactionId)
    : source_(source),
      registry_(source.settings_.registry()),
      transactionId_(transactionId),
      current_(source.settings_.CurrentProfile.get()),
      loaded_(current_) {
    bool actualSeen = false;
    for (const proto::cloud::Setting& entry : received.items()) {
        // The same key under a named profile is not the marker and goes on as an ordinary item.
        if (!entry.has_profile() && entry.key().equals(os::String(SettingsSyncSource::kActualProfileKey))) {
            // The first marker wins even when its value is empty, which is why a flag is kept
            // instead of testing the name.
            if (!actualSeen) actualProfile_ = entry.value();
            actualSeen = true;
            continue;
        }
        // An entry with no profile, or an empty one, is meant for the profile in use on this
        // device.
        const bool named = entry.has_profile() && !entry.profile().isEmpty();
        items_.push_back(Item{named ? entry.profile() : current_, entry.key(), entry.value()});
    }
    // Code unit by code unit, so that every device groups alike.
    std::stable_sort(items_.begin(), items_.end(), [](const Item& a, const Item& b) {
        // Sorting puts a profile's entries side by side, as groupItems needs. Capitals come before
        // small letters, so "Zoo" (0x5A) precedes "auto" (0x61). The sort is stable: entries with
        // equal profile and key keep the order they arrived in.
        const int byProfile = view(a.profile).compare(view(b.profile));
        return byProfile != 0 ? byProfile < 0 : view(a.key) < view(b.key);
    });
}

// Cuts the sorted items into runs, each a half-open range of one profile. Three items of A and two
// of B give [0, 3) and [3, 5). With A and C stored here, A is marked as stored, B is not, and C
// stays in unmentioned for run to delete.
void SettingsApplier::groupItems(std::vector<os::String>& unmentioned) {
    groups_.clear();
    for (std::size_t i = 0; i < items_.size();) {
        std::size_t end = i + 1;
        while (end < items_.size() && items_[end].profile.equals(items_[i].profile)) ++end;
        Group group{items_[i].profile, i, end, false};
        auto stored = std::find_if(unmentioned.begin(), unmentioned.end(),
                                   [&group](const os::String& name) { return name.equals(group.name); });
        if (stored != unmentioned.end()) {
            group.stored = true;
            unmentioned.erase(stored);
        }
        groups_.push_back(group);
        i = end;
    }
}

// Compares with the cache, not with the settings, so a profile need not be loaded to learn that
// nothing in it differs. The pointers lead into items_, which must stay as it is while they are
// used.
std::vector<const SettingsApplier::Item*> SettingsApplier::changedItems(const Group& group) const {
    std::vector<const Item*> changed;
    for (std::size_t i = group.first; i < group.end; ++i) {
        const Item& item = items_[i];
        // The cache has nothing to compare for a profile not stored here, so each received value
        // is taken.
        if (!group.stored) {
            changed.push_back(&item);
            continue;
        }
        // Only values the cache holds are compared, and so applied.
        const int index = source_.findCached(group.name, item.key);
        if (index >= 0 && !source_.cache_.items(index).value().equals(item.value)) changed.push_back(&item);
    }
    return changed;
}

// The settings must already hold this profile's values: items go into the live settings, and the
// save at the end writes those out under the given name. That save happens even when every item
// was skipped.
void SettingsApplier::applyItems(const std::vector<const Item*>& items, const os::String& profile,
                                 bool updateCache) {
    for (const Item* item : items) {
        // Keys that are not the allow-list's, and values that do not parse,
        // are skipped.
        if (!settings::applySyncedValue(registry_, item->key, item->value)) continue;
        if (!updateCache) continue;
        const int index = source_.findCached(profile, item->key);
        if (index < 0) continue;
        os::Setting* setting = registry_.findSetting(item->key);
        // Read back from the setting rather than copied from the message, so the cache keeps the
        // text form writeProfile would give.
        setting->toText(*source_.cache_.mutable_items(index)->mutable_value());
    }
    registry_.saveProfile(profile);
}

// A failed load throws before loaded_ takes the new name, and the exception ends the whole
// application.
void SettingsApplier::switchTo(const os::String& profile) {
    if (!registry_.loadProfile(profile)) throw os::IOException(u"Can't load existing profile");
    loaded_ = profile;
    settings::Settings& settings = source_.settings_;
    if (!settings.CurrentProfile.get().equals(profile)) settings.CurrentProfile.set(profile);
}

// Works through the groups in sorted order, loading a stored profile only when something in it
// differs. The current profile's group is left for the loud step.
void SettingsApplier::applyOtherProfiles() {
    settings::Settings& settings = source_.settings_;
    for (const Group& group : groups_) {
        if (group.name.equals(current_)) continue;
        if (group.stored) {
            const std::vector<const Item*> changed = changedItems(group);
            if (changed.empty()) continue;
            if (!loaded_.equals(group.name)) switchTo(group.name);
            // The cache follows here: nothing tells it of values changed in
            // a profile that is not in use, and a stale entry would carry the
            // old value back to the account with the next upload.
            applyItems(changed, group.name, true);
            continue;
        }
        // A name from outside becomes a file name.
        if (!app::profile::isAcceptableProfileName(group.name)) continue;
        // Nothing is loaded first, so the new profile starts with the values the settings hold at
        // this moment and the received ones go on top.
        settings.CurrentProfile.set(group.name);
        loaded_ = group.name;
        // After a failed save loaded_ still carries the new name, so the check at the end of this
        // method brings the current profile back.
        if (!registry_.saveProfile(group.name)) continue;
        profilesChanged_ = true;
        // The cache has no entries for a profile just made; profilesChanged_ makes applyServerData
        // rebuild it afterwards.
        applyItems(changedItems(group), group.name, false);
    }
    // The loud step writes into the live settings and saves them as current_, so they must hold
    // its values again by now. If no other profile was loaded or made, both names still match and
    // nothing is loaded.
    if (!loaded_.equals(current_) || !settings.CurrentProfile.get().equals(current_)) switchTo(current_);
}

// When the server sent nothing for the current profile no group matches, and its values stay as
// they are.
void SettingsApplier::applyCurrentProfile() {
    for (const Group& group : groups_) {
        if (!group.name.equals(current_)) continue;
        const std::vector<const Item*> changed = changedItems(group);
        // The notices of these changes bring the cache up to date and ask
        // for the next upload.
        if (!changed.empty()) applyItems(changed, current_, false);
    }
}

bool SettingsApplier::run() {
    registry_.beginUpdate();
    os::SettingsUpdateGuard batch(registry_);
    std::vector<os::String> unmentioned;
    source_.listProfileNames(unmentioned);
    // Saved before any other profile is loaded, so that changes not yet stored survive until
    // switchTo loads this profile again.
    registry_.saveProfile(current_);
    groupItems(unmentioned);
    // An answer to a request that is no longer out changes nothing.
    if (source_.inFlightTransaction() != transactionId_) return false;

    Phases phases(*this);
    registry_.runSilently(phases);
    // What groupItems left over has no received entry. With B and C left and B in use, B is kept
    // and C is deleted.
    for (const os::String& name : unmentioned) {
        if (name.equals(current_)) continue;
        if (registry_.deleteProfile(name)) profilesChanged_ = true;
    }
    // Comes last because the named profile may be one that was only just made. If it cannot be
    // loaded, CurrentProfile is not set to it and the run still counts as applied.
    if (!actualProfile_.isEmpty() && !actualProfile_.equals(current_) &&
        registry_.loadProfile(actualProfile_)) {
        settings::Settings& settings = source_.settings_;
        if (!settings.CurrentProfile.get().equals(actualProfile_))
            settings.CurrentProfile.set(actualProfile_);
    }
    return true;
}

}  // namespace services
