// What the friends screens need around them in a test: an application whose
// modal runs follow the test's script instead of a loop, fake skin pictures,
// fresh settings, and the quiet friends service with the program's managers
// (the rig, which look tests use alone).  The test thread is the
// application thread: pump() delivers the managers' events; the requests
// the screens send are read back off the service's sender.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/core/Services.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/HostFakes.h"
#include "app/testing/QuietApplication.h"
#include "app/window/Window.h"
#include "base/streams/MemoryStreams.h"
#include "base/text/Encoding.h"
#include "base/threads/Thread.h"
#include "graphics/testing/FakeSkin.h"
#include "screens/friends/testing/QuietFriendsService.h"
#include "services/friends/protocol/FriendsPacketSender.h"
#include "services/friends/service/FriendsManagerSet.h"
#include "services/friends/service/FriendsServiceUi.h"
#include "services/friends/service/PlaceNamesSeam.h"
#include "services/friends/testing/FriendsPacketDecoder.h"
#include "settings/Settings.h"
#include "ui/core/Toolkit.h"
#include "ui/core/WidgetFrames.h"
#include "ui/testing/FakeDialogTimers.h"
#include "ui/testing/NinePatchBuilder.h"

namespace screens::testing {

// Runs each modal window through the test's script, which may close it.
class ScriptedApplication final : public app::testing::QuietApplication {
public:
    void runModal(app::Window* window) override {
        runs.push_back(os::toUtf8String(window->sourceCaption()));
        if (script) script(*window);
    }
    app::LastPositionAccess* lastPositionAccess() const override { return lastPosition; }
    std::function<void(app::Window&)> script;
    // The source caption of each window run, in order.
    std::vector<std::string> runs;
    // Where the screens find the own last known position; none when null.
    app::LastPositionAccess* lastPosition = nullptr;
};

// What the managers would show the user: nothing.
class QuietFriendsUi final : public services::FriendsServiceUi {
public:
    void showError(const os::String&) override {}
    bool showFriendsError(const os::String&, bool) override { return false; }
    bool askRetry(const os::String&) override { return false; }
};

// Every point is in one street.
class OneStreet final : public services::PlaceNamesSeam {
public:
    os::String placeNameNear(const os::Point&, float) override { return u"Harbour Street"; }
    os::String objectNameAt(const os::Point&) override { return os::String(); }
};

// The quiet friends service with the program's managers.  Build it after
// the settings it reads.
class FriendsServiceRig {
public:
    services::FriendsService& service() { return quiet.service(); }

    // The requests queued on the sender, read back as the server would.
    std::vector<services::testing::FriendsRequest> sent() {
        std::vector<services::testing::FriendsRequest> out;
        services::FriendsPacketSender& sender = service().sender();
        for (;;) {
            os::CBufferOutputStream stream(64);
            std::uint8_t version = 0;
            std::uint8_t type = 0;
            sender.lock();
            const bool got = sender.writeNext(stream, version, type);
            sender.unlock();
            if (!got) return out;
            out.push_back(services::testing::decodeFriendsRequest(type, version,
                                                                  std::string(stream.bytes().begin(),
                                                                              stream.bytes().end())));
        }
    }

    QuietFriendsUi ui;
    OneStreet places;
    services::StandardFriendsManagers factory{
        services::FriendsManagerNeeds(ui, settings::Settings::instance(), places)};
    QuietFriendsService quiet{&factory};
};

class FriendsScreensFixture : public ::testing::Test {
protected:
    FriendsScreensFixture() : frames_(cache_) {
        os::Thread::isMainThread();
        graphics::FrameServices::setCurrent(&frames_);
        ui::Toolkit::setImageCache(&cache_);
        app_.host().start();
    }
    ~FriendsScreensFixture() override {
        ui::Toolkit::setImageCache(nullptr);
        graphics::FrameServices::setCurrent(nullptr);
    }

    // Delivers what the managers posted.
    void pump() { app::testing::pumpAll(app_.host().pump()); }
    std::vector<services::testing::FriendsRequest> sent() { return rig_.sent(); }

    struct Settled {
        Settled() { app::testing::freshSettings(); }
        ~Settled() { app::testing::freshSettings(); }
    };

    Settled settled_;
    ui::testing::FixtureImageCache cache_;
    ui::WidgetFrames frames_;
    graphics::testing::ScopedSkin skin_;
    ui::testing::FakeDialogTimers dialogTimers_;
    app::testing::FakeNativeWindow nativeWindow_{800, 480};
    app::testing::FakeDisplay display_{nativeWindow_, {800, 480, 160}, app::Display::kFormat565};
    app::testing::FakePlatformWindow platform_{&display_};
    ScriptedApplication app_;
    FriendsServiceRig rig_;
    services::FriendsService* const service_ = &rig_.service();
};

}  // namespace screens::testing
