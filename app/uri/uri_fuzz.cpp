// Links come from any program on the device: whatever text arrives must be
// taken apart, matched and run by the commands without a crash, and the
// segments must give back the text they were cut from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/events/ApplicationEvents.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/ModuleTable.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FakeVehiclePosition.h"
#include "app/testing/QuietMapWindow.h"
#include "app/uri/PushActionDecoderSeam.h"
#include "app/uri/UriCommands.h"
#include "app/uri/UriQueueModule.h"
#include "base/collections/ByteBuffer.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/threads/EventDispatcher.h"

namespace {

class Messages final : public app::UriMessages {
public:
    std::int32_t registerMessage(os::Functor* handler) override {
        handlers_[next_] = handler;
        return next_--;
    }
    void unregisterMessage(std::int32_t& id) override {
        handlers_.erase(id);
        id = 0;
    }
    void postMessage(std::int32_t id, std::intptr_t parameter) override {
        posts_.emplace_back(id, parameter);
    }
    void deliver() {
        // Each command posts a bounded number of messages per link.
        for (std::size_t i = 0; i < posts_.size() && i < 1000; ++i) {
            const auto [id, parameter] = posts_[i];
            auto found = handlers_.find(id);
            if (found != handlers_.end()) found->second->invoke(id, parameter);
        }
        posts_.clear();
    }

private:
    std::int32_t next_ = -1000;
    std::map<std::int32_t, os::Functor*> handlers_;
    std::vector<std::pair<std::int32_t, std::intptr_t>> posts_;
};

class Everything final : public app::testing::QuietMapWindow,
                         public app::testing::FakeVehiclePosition,
                         public app::WaypointStoreAccess,
                         public app::DispatchClient,
                         public app::DispatchConfirmation,
                         public app::NewsDialog,
                         public app::MarketAccess {
public:
    bool onCursorCommand(std::int32_t) override { return true; }
    os::Point lastKnownPosition() override { return {123456, -654321}; }
    std::vector<app::UriWaypoint> waypoints() override {
        return {{u"Home", {1, 2}, 0, 0}, {u"home", {-2147483647 - 1, 2147483647}, 0, 0}, {u"", {0, 0}, 1, 0}};
    }
    app::UriWaypoint createWaypoint(const os::String& name, os::Point position) override {
        return {name, position, 0, 0};
    }
    std::int32_t showWaypointDialog(app::UriWaypoint&) override { return 1; }
    void add(const app::UriWaypoint&) override {}
    void addVehicleListener(app::DispatchVehicleListener*) override {}
    void removeVehicleListener(app::DispatchVehicleListener*) override {}
    void connect(const os::String&, const os::String&, const os::String&) override {}
    bool confirmDispatchConnection(const os::String&, const os::String&) override { return true; }
    void show() override {}
    void reloadItemLists() override {}
    void openPurchaseMaps() override {}
};

// The message classes lie above the application core, so the push links
// are read by a stand-in: the first byte picks what it answers (odd:
// refused; else bit 1: the market) and the rest is the product, so that
// every way the command acts on an action is reached.
class PushDecoder final : public app::PushActionDecoderSeam {
public:
    bool decode(const os::ByteBuffer& bytes, app::PushAction& action) override {
        action = app::PushAction();
        if (bytes.size() == 0) return true;
        const std::uint8_t first = bytes.data()[0];
        if ((first & 1) != 0) return false;
        if ((first & 2) != 0) action.kind = app::PushAction::Kind::ShowMarket;
        action.hasProduct = bytes.size() > 1;
        action.product = os::fromUtf8(reinterpret_cast<const char*>(bytes.data()) + 1, bytes.size() - 1);
        return true;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 8192) return 0;
    // UTF-8 where it is; otherwise each byte one unit, so that every byte
    // pattern reaches the parser.
    os::String text = os::fromUtf8(reinterpret_cast<const char*>(data), size);
    if (text.length() == 0 && size != 0) {
        std::u16string units(data, data + size);
        text = os::String(units.data(), static_cast<std::uint32_t>(units.size()));
    }

    const app::UriSegments segments = app::splitUriSegments(text);
    std::uint32_t total = 0;
    for (const os::String& segment : segments) total += segment.length();
    if (total + segments.size() - 1 != text.length()) std::abort();

    Messages messages;
    os::EventDispatcher events;
    app::ModuleTable modules;
    app::testing::EmptyMapOpener opener;
    auto* map = static_cast<app::CurrentMapModule*>(
        modules.enter(std::make_unique<app::CurrentMapModule>(opener, nullptr)));
    map->open(u"atlas", 1033, 1033);
    Everything everything;
    PushDecoder pushes;
    app::UriCommandServices services{&everything, nullptr,     &everything, &everything, &everything,
                                     &everything, &everything, &everything, &pushes};
    {
        std::unique_ptr<app::UriCommandDispatcher> dispatcher =
            app::makeUriCommandDispatcher({messages, events, modules}, services);
        for (const auto& command : dispatcher->commands())
            if (command->matchScore(segments) > command->pattern().size()) std::abort();
        app::ApplicationReadyEvent ready;
        events.dispatch(ready);
        // The link as it stands, and as a link of the program's own scheme.
        for (int pass = 0; pass < 2; ++pass) {
            os::String link = pass == 0 ? text : os::String(u"orvalis.api://");
            if (pass == 1) link.append(text);
            try {
                dispatcher->handle(app::Uri(link));
            } catch (const os::InvalidURIException&) {
                continue;
            }
            messages.deliver();
        }
    }
    return 0;
}
