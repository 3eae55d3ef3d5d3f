// What the tests of the navigator's services reach inside it: the members
// that the start-up sequence fills, set here by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "app/core/Services.h"
#include "app/route/RouteManagerSeam.h"
#include "app/window/Window.h"
#include "guidance/manager/RouteManager.h"
#include "program/root/Navigator.h"
#include "program/root/Subsystems.h"

namespace program {

struct NavigatorServicesAccess {
    static void setGpsController(Navigator& n, std::unique_ptr<app::GpsControllerSeam> gps) {
        n.gpsController_ = std::move(gps);
    }
    // The manager by its own class as well, as the start-up keeps it.
    template <class T>
    static void setRouteManager(Navigator& n, std::unique_ptr<T> routes) {
        Seams seams;
        if constexpr (std::is_base_of_v<guidance::RouteManager, T>) seams.routes = routes.get();
        n.routeManager_ = std::move(routes);
        n.memberSeams_.routeManager = seams;
    }
    static void setRouteManager(Navigator& n, std::nullptr_t) {
        n.routeManager_.reset();
        n.memberSeams_.routeManager = {};
    }
    static void setFixHistory(Navigator& n, Member history) {
        n.memberSeams_.fixHistory = std::move(history).into(n.fixHistory_);
    }
    static void setLastPositionStore(Navigator& n, Member store) {
        n.memberSeams_.lastPositionStore = std::move(store).into(n.lastPositionStore_);
    }
    static void setStarted(Navigator& n, bool started) { n.started_ = started; }
    static void setService(std::unique_ptr<app::Service>& member, std::unique_ptr<app::Service> service) {
        member = std::move(service);
    }
    static std::unique_ptr<app::Service>& avatarStore(Navigator& n) { return n.avatarStore_; }
    static std::unique_ptr<app::Service>& friendsService(Navigator& n) { return n.friendsService_; }
    static std::unique_ptr<app::Service>& friendsOnMap(Navigator& n) { return n.friendsOnMap_; }
    static std::unique_ptr<app::Service>& chatService(Navigator& n) { return n.chatService_; }
    static std::unique_ptr<app::Service>& accountSession(Navigator& n) { return n.accountSession_; }
    static std::unique_ptr<app::Service>& cloudSync(Navigator& n) { return n.cloudSync_; }
    static std::unique_ptr<app::Service>& roadEvents(Navigator& n) { return n.roadEvents_; }
    static std::unique_ptr<app::Service>& positionSharing(Navigator& n) { return n.positionSharing_; }
    static void setGpsTime(Navigator& n, Member holder) {
        n.memberSeams_.gpsTime = std::move(holder).into(n.gpsTime_);
    }
    static std::vector<std::unique_ptr<app::Service>>& ownedObjects(Navigator& n) { return n.ownedObjects_; }
    static bool languageNotChosen(const Navigator& n) { return n.languageNotChosen_; }
    static app::Service* talkConnection(Navigator& n) { return n.talkConnection_.get(); }
    static app::Service* poiCategoryListener(Navigator& n) { return n.poiCategoryListener_.get(); }
    static const os::String& openedMapPath(const Navigator& n) { return n.openedMapPath_; }
    static void setMissingInstallationText(Navigator& n, const os::String& text) {
        n.missingInstallationText_ = text;
    }
    // The start-up's building and subscribing of the fix listeners alone.
    static void buildFixListeners(Navigator& n) { n.buildFixListeners(); }
    static void subscribeFixListeners(Navigator& n) { n.subscribeFixListeners(); }
    static void unsubscribeFixListeners(Navigator& n) { n.unsubscribeFixListeners(); }
    static void dropPositionTracker(Navigator& n) {
        n.subsystems_.releasing(ServiceId::PositionTracker, n);
        n.memberSeams_.positionTracker = {};
        n.positionTracker_.reset();
    }
};

}  // namespace program

namespace program::testing {

// Subsystems for the services' tests: "run X" and "ask X" go to a log,
// questions get the answers set, and the services are those the test hands
// in (given); for the GPS source factories and the talk connection it makes plain
// objects, counted by what they are.
class GivenSubsystems final : public Subsystems {
public:
    Member service(ServiceId id, Navigator&) override {
        const auto given = given_.find(id);
        if (given != given_.end()) {
            Member service = std::move(given->second);
            given_.erase(given);
            return service;
        }
        if (id == ServiceId::SerialGpsSourceFactory || id == ServiceId::DemoTrackSourceFactory ||
            id == ServiceId::TalkConnectionClient) {
            log.push_back(std::string("build ") + nameOf(id));
            return std::make_unique<app::Service>();
        }
        return nullptr;
    }
    // Keeps what the talk connection was to be built over.
    Member serviceWith(ServiceId id, Navigator& navigator, std::intptr_t argument) override {
        if (id == ServiceId::TalkConnectionClient && argument != 0)
            talkGround = *reinterpret_cast<const TalkConnectionGround*>(argument);
        return service(id, navigator);
    }
    std::unique_ptr<app::Module> module(ModuleId, Navigator&) override { return nullptr; }
    void run(Step step) override { log.push_back(std::string("run ") + nameOf(step)); }
    std::int32_t ask(Dialog dialog) override {
        log.push_back(std::string("ask ") + nameOf(dialog));
        const auto found = answers.find(dialog);
        return found != answers.end() ? found->second : unbuiltAnswer(dialog);
    }
    std::unique_ptr<app::Window> mapWindow(Navigator&) override { return nullptr; }

    // The next request for the id gets this object.
    void give(ServiceId id, Member service) { given_[id] = std::move(service); }

    std::vector<std::string> log;
    std::map<Dialog, std::int32_t> answers;
    TalkConnectionGround talkGround;

private:
    std::map<ServiceId, Member> given_;
};

}  // namespace program::testing
