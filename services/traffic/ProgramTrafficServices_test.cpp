/*
 * Checks the services against small fakes: makers that log their calls, and an application whose
 * GPS controller, position store and map window are added one at a time. The fakes return fixed,
 * recognisable values, so a result shows which object it came from. Each position query is tried
 * without an application, with an application that lacks the part, and with the part in place.
 */
#include "services/traffic/ProgramTrafficServices.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/core/Services.h"
#include "app/testing/QuietApplication.h"
#include "app/testing/QuietMapWindow.h"
#include "app/testing/QuietTraffic.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "routing/multimap/routes/TrafficJamSource.h"

namespace services::traffic {
namespace {

// The kinds value serves as a label: it tells which maker built the source a service returned.
class NamedSource final : public app::testing::QuietTrafficSource {
public:
    explicit NamedSource(std::int32_t kinds) : kinds_(kinds) {}
    std::int32_t kinds() override { return kinds_; }

private:
    std::int32_t kinds_;
};

struct TmcReceiver final : app::ModuleOf<TmcReceiver> {};

TEST(ProgramTrafficServicesTest, SourcesComeFromTheMakersAndNoMakerMeansNoSource) {
    // The braces give a Makers whose three functions are all empty, so each call has to take the
    // null branch instead of invoking one.
    ProgramTrafficServices bare({});
    TmcReceiver receiver;
    EXPECT_EQ(bare.createJamsClient(os::Path(u"\\cache")), nullptr);
    EXPECT_EQ(bare.createTmcSource(receiver), nullptr);
    EXPECT_EQ(bare.openJamStore(os::String(), 0, 0), nullptr);

    // Every maker appends its name and arguments here, so the one string compared at the end
    // proves the arguments, the order of the calls and that each maker ran once.
    std::string asked;
    ProgramTrafficServices::Makers makers;
    makers.jamsClient = [&](const os::Path& folder) {
        asked += "jams " + os::testing::toUtf8(folder.text()) + ";";
        return std::make_unique<NamedSource>(app::TrafficKind::kOnlineJams);
    };
    makers.tmcSource = [&](app::Module& provider) {
        // Comparing addresses shows that the very module passed in reaches the maker, not a copy.
        asked += std::string("tmc ") + (&provider == &receiver ? "receiver" : "other") + ";";
        return std::make_unique<NamedSource>(app::TrafficKind::kTmc);
    };
    makers.jamStore = [&](const os::String& name, std::int32_t a, std::int32_t b) {
        asked +=
            "store '" + os::testing::toUtf8(name) + "' " + std::to_string(a) + " " + std::to_string(b) + ";";
        // A null store is enough, since only the forwarded name and numbers are checked.
        return std::shared_ptr<app::JamStore>();
    };
    ProgramTrafficServices services(std::move(makers));
    std::unique_ptr<app::TrafficSource> jams = services.createJamsClient(os::Path(u"\\cache"));
    std::unique_ptr<app::TrafficSource> tmc = services.createTmcSource(receiver);
    (void)services.openJamStore(u"user", 1, 2);
    ASSERT_NE(jams, nullptr);
    ASSERT_NE(tmc, nullptr);
    EXPECT_EQ(jams->kinds(), app::TrafficKind::kOnlineJams);
    EXPECT_EQ(tmc->kinds(), app::TrafficKind::kTmc);
    EXPECT_EQ(asked, "jams \\cache;tmc receiver;store 'user' 1 2;");
}

TEST(ProgramTrafficServicesTest, RequestsReadACombinedSourceThroughTheRoutingJamSource) {
    ProgramTrafficServices services({});
    NamedSource combined(app::TrafficKind::kAll);
    std::unique_ptr<app::JamSource> jams = services.createJamSource(combined);
    // The cast gives null for any other type of jam source, and the ASSERT stops the test before
    // that null is dereferenced.
    auto* routingJams = dynamic_cast<routing::multimap::TrafficJamSource*>(jams.get());
    ASSERT_NE(routingJams, nullptr);
    EXPECT_EQ(&routingJams->combined(), &combined);
}

// One flag drives the related answers together, so the fake stays consistent when a test flips it;
// gpsOn reads only isHubRunning.
class RunningGps final : public app::GpsControllerSeam {
public:
    bool isHubRunning() override { return running; }
    bool isSwitchedOff() override { return !running; }
    bool isRouteDemoActive() override { return false; }
    bool hasLiveSource() override { return running; }
    void switchOffOrResume(std::int32_t) override {}
    void switchOnOrHold(std::int32_t) override {}
    bool hasSourceFactory(const app::Service*) override { return false; }
    void addSourceFactory(std::unique_ptr<app::Service>) override {}
    bool running = false;
};

// Two different values, one of them negative, reveal swapped coordinates or a lost sign.
class KeptPosition final : public app::LastPositionAccess {
public:
    bool lastHeading(float&) override { return false; }
    void lastKnownPosition(std::int32_t& x, std::int32_t& y) override {
        x = 7;
        y = -8;
    }
};

// The store is a plain pointer the application does not own; its initial null is the case of an
// application without a position store.
class PositionedApplication final : public app::testing::QuietApplication {
public:
    app::LastPositionAccess* lastPositionAccess() const override { return store; }
    app::LastPositionAccess* store = nullptr;
};

class CentredWindow final : public app::testing::QuietMapWindow {
public:
    bool exists() override { return shown; }
    void viewCenter(std::int32_t& x, std::int32_t& y) override {
        x = 300;
        y = 400;
    }
    bool shown = true;
};

TEST(ProgramTrafficServicesTest, PositionsComeFromTheApplicationsGpsStoreAndMapWindow) {
    ProgramTrafficServices services({});
    // Starting at (1, 1) makes an untouched point distinguishable from one overwritten with zeros,
    // which the check after the failed queries relies on.
    os::Point point{1, 1};
    // Without an application there is nothing to ask.
    EXPECT_FALSE(services.gpsOn());
    EXPECT_FALSE(services.lastKnownPosition(point));
    EXPECT_EQ(services.mapAnchorPosition(), (os::Point{0, 0}));

    os::testing::TempDeviceRoot root;
    // From here on Application::instance() yields this object, so the same queries now get past
    // the first null check and stop at the second.
    PositionedApplication application;
    EXPECT_FALSE(services.gpsOn()) << "no GPS controller";
    EXPECT_FALSE(services.lastKnownPosition(point)) << "no position store";
    EXPECT_EQ(point, (os::Point{1, 1}));
    EXPECT_EQ(services.mapAnchorPosition(), (os::Point{0, 0})) << "no map window";

    auto gps = std::make_unique<RunningGps>();
    // Ownership moves to the application on the next line, so this plain pointer is kept to switch
    // the hub on afterwards.
    RunningGps* controller = gps.get();
    application.setGpsController(std::move(gps));
    EXPECT_FALSE(services.gpsOn());
    controller->running = true;
    EXPECT_TRUE(services.gpsOn());

    KeptPosition store;
    application.store = &store;
    EXPECT_TRUE(services.lastKnownPosition(point));
    EXPECT_EQ(point, (os::Point{7, -8}));

    CentredWindow window;
    application.setMapWindow(&window);
    EXPECT_EQ(services.mapAnchorPosition(), (os::Point{300, 400}));
    window.shown = false;
    EXPECT_EQ(services.mapAnchorPosition(), (os::Point{0, 0})) << "a window that is gone has no view";
    // window is declared after application and so destroyed before it; detaching it here keeps the
    // application from holding a pointer to a dead window.
    application.setMapWindow(nullptr);
}

}  // namespace
}  // namespace services::traffic
