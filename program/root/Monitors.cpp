// The application's own glue: the talk connection's holder, the start of the
// online services once a map is open, the reactions to setting changes, and
// the position of the "here" actions.
#include <functional>
#include <initializer_list>
#include <vector>

#include "app/core/Services.h"
#include "app/events/HostIntegration.h"
#include "app/map/MapWindowSeam.h"
#include "app/route/RouteManagerSeam.h"
#include "base/collections/List.h"
#include "base/geometry/Geometry.h"
#include "base/settingsfile/Setting.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "base/threads/Mutex.h"
#include "net/requests/EndpointTable.h"
#include "net/socket/TalkEndpoint.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"
#include "settings/Settings.h"

namespace program {

// Owns the talk connection with what it stands on: the internet policy that
// decides whether it may connect and the endpoint it connects through.  The
// connection goes first, then the endpoint, then the policy.
class TalkConnectionHolder final : public app::Service {
public:
    // The connection is not passed in, because building it needs ground(), which needs this holder
    // first. It follows through setConnection().
    TalkConnectionHolder(std::unique_ptr<app::Service> policy, std::unique_ptr<net::TalkEndpoint> endpoint)
        : policy_(std::move(policy)), endpoint_(std::move(endpoint)) {}
    // The resets spell out the order that the member declarations would give in reverse, so moving
    // a member does not change it.
    ~TalkConnectionHolder() override {
        connection_.reset();
        endpoint_.reset();
        policy_.reset();
    }

    void setConnection(std::unique_ptr<app::Service> connection) { connection_ = std::move(connection); }
    app::Service* connection() const { return connection_.get(); }
    // Lends plain pointers. Ownership stays with the holder, so they are valid no longer than it
    // is.
    TalkConnectionGround ground() const { return {policy_.get(), endpoint_.get()}; }

private:
    std::unique_ptr<app::Service> policy_;
    std::unique_ptr<net::TalkEndpoint> endpoint_;
    std::unique_ptr<app::Service> connection_;
};

namespace {

using Reaction = std::function<void(const os::List<os::Setting*>&)>;

// One reaction to changes of its settings, subscribed while it lives.
class SettingReaction final : public app::Service, public os::SettingListener {
public:
    // Subscribes this one object to every key. The keys are borrowed pointers into the settings
    // and are not copied.
    SettingReaction(std::vector<os::Setting*> keys, Reaction reaction)
        : keys_(std::move(keys)), reaction_(std::move(reaction)) {
        os::SettingsRegistry& registry = settings::Settings::instance().registry();
        for (os::Setting* key : keys_) registry.addListener(this, *key);
    }
    ~SettingReaction() override {
        os::SettingsRegistry& registry = settings::Settings::instance().registry();
        // A single key, such as the skin, is unsubscribed by itself. Two or more, such as the pair
        // of jam settings, go in one call by listener. An empty list also takes the second branch,
        // so front() is not called on it.
        if (keys_.size() == 1)
            registry.removeListener(this, *keys_.front());
        else
            registry.removeListenerFromAll(this);
    }

    // Passes on the whole list of changes, so a reaction with several keys can find out through
    // holds() which of them changed.
    void settingsChanged(const os::List<os::Setting*>& changed) override { reaction_(changed); }

private:
    std::vector<os::Setting*> keys_;
    Reaction reaction_;
};

// Compares addresses, not values: a setting is a member of the one settings object, so its address
// identifies it. An empty list gives false.
bool holds(const os::List<os::Setting*>& changed, const os::Setting& setting) {
    for (const os::Setting* one : changed) {
        if (one == &setting) return true;
    }
    return false;
}

// The warning types in their type order.
std::vector<os::Setting*> warningTypeSettings(settings::Settings& s) {
    // The pointers lead into s and stay valid as long as it does. The one caller uses them as a
    // set of keys to subscribe to.
    return {&s.SpeedCamEnabled_StaticCamera,
            &s.SpeedCamEnabled_SpeedCamera,
            &s.SpeedCamEnabled_LaneForPublicTransport,
            &s.SpeedCamEnabled_wtLaneForTaxi,
            &s.SpeedCamEnabled_wtLaneForBicycle,
            &s.SpeedCamEnabled_wtTrafficOnTheRoadside,
            &s.SpeedCamEnabled_wtStopLines,
            &s.SpeedCamEnabled_wtSolidMarkingLine,
            &s.SpeedCamEnabled_wtRedLight,
            &s.SpeedCamEnabled_wtFreeIntersection,
            &s.SpeedCamEnabled_wtSeatBelts,
            &s.SpeedCamEnabled_wtParkingRules,
            &s.SpeedCamEnabled_wtUseOfHeadlights,
            &s.SpeedCamEnabled_wtNoMobilePhone,
            &s.SpeedCamEnabled_wtNoTrucks,
            &s.SpeedCam_wtPedesterianCamera,
            &s.SpeedCam_wtSafetyInspection,
            &s.SpeedCam_wtTruckLaneRestriction,
            &s.SpeedCamEnabled_wtMobileCamera,
            &s.SpeedCamEnabled_wtUnregulatedRailwayCrossing,
            &s.SpeedCamEnabled_Crosswalk,
            &s.SpeedCamEnabled_DangerousCross,
            &s.SpeedCamEnabled_DangerousCorner,
            &s.SpeedCamEnabled_wtAttentionChildren,
            &s.SpeedCamEnabled_wtRestrictedArea,
            &s.SpeedCamEnabled_SpeedBump,
            &s.SpeedCamEnabled_wtAttantionChangeOfSpeed,
            &s.SpeedCam_wtNoMotorVehicles,
            &s.SpeedCam_wtNoRightTurn,
            &s.SpeedCam_wtNoLeftTurn,
            &s.SpeedCam_wtNoUTurn,
            &s.SpeedCam_wtNoOvertaking,
            &s.SpeedCam_wtNoOvertakingTrucks,
            &s.SpeedCam_wtFakeCamera,
            &s.SpeedCamEnabled_wtTransportInspection,
            &s.SpeedCamEnabled_wtWeightControl,
            &s.SpeedCamEnabled_wtPoliceStation,
            &s.SpeedCamEnabled_wtCustomsControl,
            &s.SpeedCamEnabled_wtEcoClassControl,
            &s.SpeedCamEnabled_wtRestrictedForTrucks,
            &s.SpeedCamEnabled_wtFeeStation,
            &s.SpeedCam_wtTransponder,
            &s.SpeedCamEnabled_wtJams};
}

}  // namespace

// --- The talk connection -----------------------------------------------------------------

void Navigator::createTalkConnection() {
    // Held to the end of the function, including the start step. talkConnection() takes no lock
    // itself, so the step can call it meanwhile.
    os::MutexLock lock(serviceLock_);
    const net::Endpoint& talk = net::EndpointTable::process().endpoint(net::Service::Talk);
    auto holder =
        std::make_unique<TalkConnectionHolder>(makeInternetPolicy(),
                                               std::make_unique<net::TalkEndpoint>(talk.host, talk.port));
    // A local whose address travels to the factory as an integer. That address is good during the
    // call only, while the policy and endpoint it points to live on in the holder.
    TalkConnectionGround ground = holder->ground();
    holder->setConnection(subsystems_.serviceWith(ServiceId::TalkConnectionClient, *this,
                                                  reinterpret_cast<std::intptr_t>(&ground)));
    // Taken before the move, which leaves holder empty. This pointer does not own. If the factory
    // returned null, the holder is still kept, but without a connection, and the start step is
    // skipped.
    talkHolder_ = holder.get();
    talkConnection_ = std::move(holder);
    // Held first: the step reaches the connection through talkConnection().
    if (talkHolder_->connection() != nullptr) subsystems_.run(Step::StartTalkConnection);
}

// Null has two causes: no holder has been made yet, or the holder has no connection.
app::Service* Navigator::talkConnection() const {
    return talkHolder_ != nullptr ? talkHolder_->connection() : nullptr;
}

// --- The online start ------------------------------------------------------------------------

void Navigator::startOnlineServices() {
    // Set before the offers and steps, so code they call already sees the online start as begun.
    onlineServicesStarted_ = true;
    offerJams();
    // Both results are stored before they are combined, so accepting friends does not skip the
    // cloud offer.
    const bool friendsAccepted = offerFriends();
    const bool cloudAccepted = offerCloud();
    auto& s = settings::Settings::instance();
    if (friendsAccepted || cloudAccepted) {
        s.registry().beginUpdate();
        os::SettingsUpdateGuard batch(s.registry());
        if (friendsAccepted) s.FriendsServiceEnabled.set(true);
        if (cloudAccepted) s.CloudServiceEnabled.set(true);
    }
    // Runs the start step for a service that was already switched on, not for one accepted a
    // moment ago. With the setting on and the offer returning false, the step runs. With the offer
    // returning true, it does not. The service object must exist too. The cloud service follows
    // the same rule.
    if (!friendsAccepted && s.FriendsServiceEnabled.get() && friendsService_ != nullptr)
        subsystems_.run(Step::StartFriendsService);
    if (!cloudAccepted && s.CloudServiceEnabled.get() && cloudSync_ != nullptr)
        subsystems_.run(Step::StartCloudSync);
    if (s.EnableHotelBookingService.get() && onlinePoiService_ != nullptr)
        subsystems_.run(Step::StartOnlinePoiService);
    if (s.EnableEvents.get() && roadEvents_ != nullptr) subsystems_.run(Step::StartRoadEvents);
    if (newsService_ != nullptr) subsystems_.run(Step::StartNewsService);
    subsystems_.run(Step::StartTrackWriter);
    // On the first run the reactions are subscribed only here, so setting changes made by the
    // offers and steps above do not reach them.
    createSettingListeners();
    startPoiCategoryListener();
    playApplicationSound(0);
    if (voicePacks_ != nullptr) subsystems_.run(Step::CheckVoicePack);
}

// --- Setting reactions -------------------------------------------------------------------------

void Navigator::createSettingListeners() {
    // A filled list means the reactions exist already, and a second pass would subscribe them
    // twice. Anything put into this list earlier would therefore also keep the reactions from
    // being built.
    if (!ownedObjects_.empty()) return;
    // The reactions below capture s by reference. It names the settings singleton and not a local
    // object, so the captures remain valid after this function returns.
    auto& s = settings::Settings::instance();
    auto add = [this](std::vector<os::Setting*> keys, Reaction reaction) {
        ownedObjects_.push_back(std::make_unique<SettingReaction>(std::move(keys), std::move(reaction)));
    };
    add({&s.Skin}, [this](const os::List<os::Setting*>&) { onSkinSettingChanged(); });
    add({&s.OptionAreaUnit, &s.OptionAzimuthFormat, &s.OptionPositionFormat},
        [this](const os::List<os::Setting*>&) { subsystems_.run(Step::ApplyUnitFormats); });
    add({&s.OrvalisMessageEnabled}, [this, &s](const os::List<os::Setting*>&) {
        // Starting the receiver is not asked of this program.
        if (!s.OrvalisMessageEnabled.get()) subsystems_.run(Step::StopMessageReceiver);
    });
    add({&s.KeepPowerOn, &s.KeepBackLightOn},
        [this](const os::List<os::Setting*>&) { applyPowerSettings(); });
    // The message goes out for ShowJams alone, while the route manager hears of either change with
    // both current values. If only ShowJams is turned on while UseJams is off, the message is
    // posted and the manager gets true, false, false. The manager is checked at each change, since
    // it may be absent.
    add({&s.UseJams, &s.ShowJams}, [this, &s](const os::List<os::Setting*>& changed) {
        if (holds(changed, s.ShowJams)) postMessage(9, 1);
        if (routeManager_ != nullptr)
            routeManager_->setJamsOptions(s.ShowJams.get(), s.UseJams.get(), holds(changed, s.UseJams));
    });
    // An embedding host follows the interface language: told when the
    // reaction is built and after each change.
    const auto tellHost = [&s] {
        // Looked up at each call, so a host that appears later is still told. Without a host
        // nothing happens.
        if (app::HostIntegration* host = app::HostIntegration::instance())
            host->languageChanged(static_cast<std::uint16_t>(s.SystemLanguage.get()));
    };
    // The program switches its own language first and tells the host afterwards. A change of the
    // map language alone also tells the host, with the interface language as it stands.
    add({&s.SystemLanguage, &s.MapLanguage}, [this, tellHost](const os::List<os::Setting*>&) {
        applyLanguage();
        tellHost();
    });
    tellHost();
    // Acts when the setting is turned on. Turning it off starts nothing.
    add({&s.UpdateSpeedcams}, [this, &s](const os::List<os::Setting*>&) {
        if (s.UpdateSpeedcams.get()) subsystems_.run(Step::StartSpeedcamUpdate);
    });
    std::vector<os::Setting*> warnings = warningTypeSettings(s);
    warnings.push_back(&s.RoutingVehicle);
    // One step runs per batch, and the vehicle takes precedence: if RoutingVehicle and a warning
    // type change together, the vehicle step runs and ApplyWarningTypes does not.
    add(std::move(warnings), [this, &s](const os::List<os::Setting*>& changed) {
        subsystems_.run(holds(changed, s.RoutingVehicle) ? Step::ReevaluateSpeedcamsForVehicle
                                                         : Step::ApplyWarningTypes);
    });
    add({&s.EnableHotelBookingService}, [this](const os::List<os::Setting*>&) { refreshHotelTypeFilter(); });
}

// --- Positions and names ------------------------------------------------------------------------

std::int32_t Navigator::hereLocation(os::Point& point, bool useMatchedPosition) {
    // The sources are tried in order: the matched position if asked for, the last fix, then the
    // view. A source that is missing or has no position falls through to the next. The result is 1
    // for the first two and 2 for the view.
    if (useMatchedPosition) {
        if (app::VehiclePosition* history = memberSeams_.fixHistory.vehiclePosition;
            history != nullptr && history->matchedPosition(point.x, point.y))
            return 1;
    }
    if (app::FixProcessorAccess* processor = memberSeams_.gpsFixProcessor.fixProcessor;
        processor != nullptr && processor->lastFixPosition(point.x, point.y))
        return 1;
    if (mapWindow() != nullptr) {
        mapWindow()->viewCenter(point.x, point.y);
    } else {
        // Without a map window the view is where it will be restored: the
        // stored centre, kept doubled.
        auto& s = settings::Settings::instance();
        // Narrowed to an integer first and then halved, which rounds toward zero: a stored 101
        // gives 50, and -101 gives -50.
        point.x = static_cast<std::int32_t>(s.MapXc.get()) / 2;
        point.y = static_cast<std::int32_t>(s.MapYc.get()) / 2;
    }
    // Tells the caller that the point is where the map looks, live or stored, and not a position
    // from the vehicle or a fix.
    return 2;
}

// Translated at the call and not kept here, so a later call can give the name in another language.
void Navigator::defaultProfileName(os::String& name) { name = os::tr(u"By car"); }

}  // namespace program
