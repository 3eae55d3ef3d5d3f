// Fakes for the link tests: application messages delivered by the test, and
// the subsystems the link commands act on, all logging into one list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/map/CurrentMapModule.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/QuietMapWindow.h"
#include "app/uri/PushActionDecoderSeam.h"
#include "app/uri/UriCommands.h"
#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/testing/Printers.h"

namespace app::testing {

using Log = std::vector<std::string>;

// Registered ids count down from -1000 as in the application; posts are
// kept until deliver runs them in order, with those they post in turn.
class FakeUriMessages final : public UriMessages {
public:
    // The first id is -1000, the next -1001. Ids are not reused after unregistering, so a late
    // post cannot reach a handler registered later. The handler is not owned and must live until
    // it is unregistered.
    std::int32_t registerMessage(os::Functor* handler) override {
        const std::int32_t id = next_--;
        handlers_[id] = handler;
        return id;
    }
    // The id is a reference and is needed for the erase before it is zeroed. Posts already waiting
    // for it stay queued and end up in commands when delivered.
    void unregisterMessage(std::int32_t& id) override {
        handlers_.erase(id);
        id = 0;
    }
    // Only queues: the handler runs in deliver, not inside this call.
    void postMessage(std::int32_t id, std::intptr_t parameter) override { posts.emplace_back(id, parameter); }

    // Runs the posts; posts to ids without a handler (application commands)
    // are kept in commands.
    void deliver() {
        // The live list is tested, not a snapshot, so posts made by handlers run in the same call.
        // A handler that posts again every time would keep this loop from ending.
        while (!posts.empty()) {
            // Copied rather than referenced, because the erase below destroys the front element.
            // Erasing before the handler runs also keeps a nested deliver from running the same
            // post twice.
            const auto [id, parameter] = posts.front();
            posts.erase(posts.begin());
            // Looked up for each post, since an earlier handler may have unregistered this one.
            auto found = handlers_.find(id);
            if (found != handlers_.end())
                found->second->invoke(id, parameter);
            else
                commands.push_back(id);
        }
    }
    std::size_t registeredCount() const { return handlers_.size(); }

    std::vector<std::pair<std::int32_t, std::intptr_t>> posts;
    // Only the ids are kept; the parameters of these posts are dropped.
    std::vector<std::int32_t> commands;

private:
    std::int32_t next_ = -1000;
    std::map<std::int32_t, os::Functor*> handlers_;
};

// Starting and stopping are logged but not enforced: send dispatches its event whether or not
// beginDelivering was called.
class FakeSource final : public PlatformUriSource {
public:
    explicit FakeSource(Log& log) : log_(log) {}
    void beginDelivering() override { log_.push_back("source begin"); }
    void stopDelivering() override { log_.push_back("source stop"); }
    void send(const char16_t* text) {
        UriReceivedEvent event;
        event.text = os::String(text);
        events().dispatch(event);
    }

private:
    Log& log_;
};

// The log is held by reference and must outlive the fake. Sharing one log among the fakes is what
// lets a test check the order of calls across them.
class FakeMapWindow final : public QuietMapWindow {
public:
    explicit FakeMapWindow(Log& log) : log_(log) {}
    bool exists() override { return present; }
    void showOnTop() override {
        // Logged before the throw, so a failed attempt still leaves "front" in the log.
        log_.push_back("front");
        if (throws) throw os::Exception(u"window busy");
    }
    void showObjectAt(os::Point p) override {
        log_.push_back("object " + std::to_string(p.x) + " " + std::to_string(p.y));
    }
    bool onCursorCommand(std::int32_t command) override {
        log_.push_back("cursor " + std::to_string(command));
        // The test sets the answer through routes; the command is logged either way.
        return routes;
    }
    void showDispatchVehicle(const os::String& id) override {
        log_.push_back("vehicle " + os::testing::toUtf8(id));
    }

    bool present = true;
    bool routes = true;
    bool throws = false;

private:
    Log& log_;
};

class FakeRouteCalc final : public RouteCalcStatus {
public:
    std::int32_t commandState() override { return state; }
    bool isPlanning() override { return planning; }
    std::int32_t state = 0;
    bool planning = false;
};

class FakePosition final : public FakeVehiclePosition {
public:
    os::Point lastKnownPosition() override { return position; }
    os::Point position;
};

// The list is filled by the test alone: add writes a log line but stores nothing, so waypoints
// does not return what was added.
class FakeWaypoints final : public WaypointStoreAccess {
public:
    explicit FakeWaypoints(Log& log) : log_(log) {}
    std::vector<UriWaypoint> waypoints() override { return list; }
    UriWaypoint createWaypoint(const os::String& name, os::Point position) override {
        UriWaypoint waypoint;
        waypoint.name = name;
        waypoint.position = position;
        // A fixed time keeps log lines predictable: a waypoint named Home made here and added
        // unchanged logs "add Home 1234".
        waypoint.time = 1234;
        return waypoint;
    }
    // The waypoint is passed for editing but left as it came; only dialogResult decides what the
    // caller does next.
    std::int32_t showWaypointDialog(UriWaypoint& waypoint) override {
        log_.push_back("dialog " + os::testing::toUtf8(waypoint.name) + " " +
                       std::to_string(waypoint.position.x) + " " + std::to_string(waypoint.position.y));
        return dialogResult;
    }
    void add(const UriWaypoint& waypoint) override {
        log_.push_back("add " + os::testing::toUtf8(waypoint.name) + " " + std::to_string(waypoint.time));
    }

    std::vector<UriWaypoint> list;
    std::int32_t dialogResult = 1;

private:
    Log& log_;
};

class FakeDispatch final : public DispatchClient, public DispatchConfirmation {
public:
    explicit FakeDispatch(Log& log) : log_(log) {}
    void addVehicleListener(DispatchVehicleListener* listener) override {
        // A listener already known is neither stored nor logged again, so two adds in a row give
        // one "listener" line. Removal is not logged, and adding after it logs a new line.
        for (DispatchVehicleListener* known : listeners)
            if (known == listener) return;
        listeners.push_back(listener);
        log_.push_back("listener");
    }
    void removeVehicleListener(DispatchVehicleListener* listener) override {
        std::erase(listeners, listener);
    }
    void connect(const os::String& host, const os::String& login, const os::String& password) override {
        log_.push_back("connect " + os::testing::toUtf8(host) + "|" + os::testing::toUtf8(login) + "|" +
                       os::testing::toUtf8(password));
    }
    bool confirmDispatchConnection(const os::String& host, const os::String& login) override {
        log_.push_back("ask " + os::testing::toUtf8(host) + "|" + os::testing::toUtf8(login));
        return agree;
    }

    // Not owned; a test may call these listeners itself, so each must be removed before it is
    // destroyed.
    std::vector<DispatchVehicleListener*> listeners;
    bool agree = true;

private:
    Log& log_;
};

class FakeNewsAndMarket final : public NewsDialog, public MarketAccess {
public:
    explicit FakeNewsAndMarket(Log& log) : log_(log) {}
    void show() override { log_.push_back("news"); }
    void reloadItemLists() override { log_.push_back("reload"); }
    void openPurchaseMaps() override { log_.push_back("purchase"); }

private:
    Log& log_;
};

// Logs the bytes it is handed ("decode 08 01", "decode" for none) and
// answers with the action set here, or refuses them.
class FakePushDecoder final : public PushActionDecoderSeam {
public:
    explicit FakePushDecoder(Log& log) : log_(log) {}
    bool decode(const os::ByteBuffer& bytes, PushAction& action) override {
        static constexpr char kDigits[] = "0123456789abcdef";
        std::string line = "decode";
        for (std::uint32_t i = 0; i < bytes.size(); ++i) {
            line += ' ';
            // High half first, so the byte 0x2a gives 2 and then 10, written as " 2a".
            line += kDigits[bytes.data()[i] >> 4];
            line += kDigits[bytes.data()[i] & 15];
        }
        log_.push_back(line);
        // A refusal leaves the caller's action as it was.
        if (accepts) action = answer;
        return accepts;
    }

    bool accepts = true;
    PushAction answer;

private:
    Log& log_;
};

}  // namespace app::testing
