// The GPS API source against a real gpsd: the project's NMEA replay (gpsd's
// gpsfake machinery, scripts/replay_nmea.py) plays a simulated drive on a free
// loopback port, and the drive's positions must reach the fix dispatcher's
// listeners through gpsd, the GPS calls and the hub.
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/fixdispatch/FixDispatcher.h"
#include "app/host/TimerService.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Programs.h"
#include "base/testing/TempFolder.h"
#include "gps/source/GpsApiSource.h"
#include "gps/testing/TrajectorySimulator.h"
#include "platform/GpsdGpsApi.h"

namespace gps {
namespace {

using app::GpsFix;

int freeLoopbackPort() {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t length = sizeof address;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    close(fd);
    return ntohs(address.sin_port);
}

// Whether something listens on the port yet.  A bare connection asks gpsd
// for nothing, so it does not make it open the replayed device.
bool listening(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    const bool connected = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    close(fd);
    return connected;
}

// The replay in a process group of its own, so that it and the gpsd it
// starts end together.
class Replay {
public:
    Replay(const std::string& log, int port) {
        pid_ = fork();
        if (pid_ == 0) {
            setpgid(0, 0);
            // Should the test die, the replay goes with it.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string portText = std::to_string(port);
            execl(ORVALIS_REPLAY_NMEA, ORVALIS_REPLAY_NMEA, "--delay", "0.01", "--port", portText.c_str(),
                  log.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        if (pid_ > 0) setpgid(pid_, pid_);
    }
    ~Replay() {
        if (pid_ <= 0) return;
        kill(-pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    bool started() const { return pid_ > 0; }
    // False once the replay has ended.
    bool running() {
        int status = 0;
        return waitpid(pid_, &status, WNOHANG) == 0;
    }

private:
    pid_t pid_ = -1;
};

class NoTimers final : public app::TimerService {
public:
    std::int32_t startTimer(std::uint32_t, os::Functor*) override { return 1; }
    void killTimer(std::int32_t) override {}
};

class DriveListener final : public app::FixListener {
public:
    void onFix(const GpsFix& fix) override {
        if (fix.has(GpsFix::FIX_POSITION)) fixes.push_back(fix);
    }
    void onStatusText(const os::String&) override { ++statuses; }
    std::vector<GpsFix> fixes;
    int statuses = 0;
};

class GpsdProvider final : public GpsSourceProvider {
public:
    explicit GpsdProvider(platform::GpsApi& api) : api_(api) {}
    FixSource* createSource() override { return new GpsApiSource(&api_); }

private:
    platform::GpsApi& api_;
};

// A log replayed to a gpsd of its own and read through the GPS calls:
// the hub's GPS API source delivers its fixes to a listener of the fix
// dispatcher.
class GpsApiSourceGpsfakeTest : public ::testing::Test {
protected:
    // gpsfake comes with gpsd's Python module, which the replay runs on.
    void SetUp() override { ASSERT_TRUE(os::testing::programInstalled("gpsfake")); }

    // Call through ASSERT_NO_FATAL_FAILURE.
    void replay(const std::string& log) {
        const int port = freeLoopbackPort();
        replay_ = std::make_unique<Replay>(log, port);
        ASSERT_TRUE(replay_->started());
        // The replay starts gpsd, which takes a moment to listen.
        std::size_t polls = 0;
        while (!listening(port)) {
            ASSERT_TRUE(replay_->running()) << "the replay ended before gpsd listened";
            ASSERT_LT(++polls, 6000u) << "gpsd did not listen within a minute";
            usleep(10000);
        }
        api_ = std::make_unique<platform::GpsdGpsApi>("127.0.0.1:" + std::to_string(port));
        hub_.addProvider(new GpsdProvider(*api_));
        hub_.attachSources();
        dispatcher_.subscribe(&listener_, 0.5f, app::FixDispatcher::kCompleteStream, false);
        dispatcher_.connectHub(hub_);
        wired_ = true;
        FixSource* source = hub_.findSource(os::String(u"Operating system (GPS API)"));
        ASSERT_NE(source, nullptr);
        hub_.connect(source);
        connected_ = true;
    }

    // The hub's deliveries posted to the application so far.
    std::size_t deliveriesPosted() {
        std::size_t count = 0;
        for (std::int32_t id : application_.postedIds()) count += id == hub_.messageId() ? 1 : 0;
        return count;
    }

    void TearDown() override {
        if (connected_) hub_.disconnect();
        if (!wired_) return;
        dispatcher_.disconnectHub(hub_);
        dispatcher_.unsubscribe(&listener_);
        hub_.detachSources();
    }

    os::testing::TempFolder folder_{"gpsfake"};
    std::unique_ptr<Replay> replay_;
    os::testing::FakeApplication application_;
    std::unique_ptr<platform::GpsdGpsApi> api_;
    GpsSourceHub hub_{application_};
    NoTimers timers_;
    app::FixDispatcher dispatcher_{&timers_};
    DriveListener listener_;
    bool wired_ = false;
    bool connected_ = false;
};

TEST_F(GpsApiSourceGpsfakeTest, TheReplayedDriveReachesTheFixDispatcher) {
    testing::DriveOptions options;
    options.seconds = 8;
    const std::vector<testing::DriveSample> drive = testing::simulateDrive(options);
    const std::string log = folder_.hostOf("drive.nmea");
    ASSERT_TRUE(testing::writeNmeaLog(log, drive));
    ASSERT_NO_FATAL_FAILURE(replay(log));

    // Every second of the drive, whichever pass of the looping replay
    // brings it.  gpsd ships a cycle as the next one begins, so the time
    // and motion of one second may come with the position of the next (the
    // first, as the replay starts again).
    const std::size_t n = drive.size();
    auto at = [&](const GpsFix& fix, std::size_t i) {
        return std::fabs(fix.latitude - drive[i].latitude) < 2e-6 &&
               std::fabs(fix.longitude - drive[i].longitude) < 2e-6;
    };
    std::set<std::size_t> seconds;
    std::size_t checked = 0;
    // The replay loops for as long as it runs: a second whose fix never
    // comes whole would otherwise keep the test waiting for ever.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    auto missing = [&] {
        std::string out;
        for (std::size_t i = 0; i < n; ++i)
            if (seconds.count(i) == 0) out += " " + std::to_string(i);
        return out;
    };
    while (seconds.size() < n) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
            << "seconds of the drive never delivered whole within two minutes:" << missing();
        const std::size_t before = deliveriesPosted();
        application_.deliver();
        for (; checked < listener_.fixes.size(); ++checked) {
            const GpsFix& fix = listener_.fixes[checked];
            bool onTheDrive = false;
            for (std::size_t i = 0; i < n; ++i) onTheDrive = onTheDrive || at(fix, i);
            ASSERT_TRUE(onTheDrive) << "a fix at " << fix.latitude << ", " << fix.longitude
                                    << " that the drive never passed";
            // gpsd's first cycles may lack the date, the speed or the third
            // dimension.
            if (fix.fixMode != GpsFix::kMode3D || !fix.has(GpsFix::FIX_SPEED | GpsFix::FIX_TIME)) continue;
            ASSERT_TRUE(fix.has(GpsFix::FIX_ALTITUDE | GpsFix::FIX_HEADING | GpsFix::FIX_SATELLITES_USED))
                << std::hex << fix.flags;
            std::size_t j = 0;
            while (j < n && fix.time.toUnixSeconds() != drive[j].time.toUnixSeconds()) ++j;
            ASSERT_LT(j, n) << "a fix at a time the drive never had: " << fix.time.toUnixSeconds();
            const std::size_t k = at(fix, j) ? j : (j + 1) % n;
            EXPECT_TRUE(at(fix, k)) << "second " << j;
            EXPECT_NEAR(fix.speed, drive[j].speed, 0.2) << "second " << j;
            EXPECT_NEAR(fix.heading, drive[j].heading, 0.2) << "second " << j;
            EXPECT_NEAR(fix.altitude, drive[k].altitude, 0.15) << "second " << j;
            // The sky report may be of either of the two seconds.
            EXPECT_TRUE(fix.has(GpsFix::FIX_HDOP)) << "second " << j;
            EXPECT_TRUE(std::fabs(fix.hdop - drive[j].hdop) < 0.05 ||
                        std::fabs(fix.hdop - drive[k].hdop) < 0.05)
                << "second " << j << ": HDOP " << fix.hdop;
            EXPECT_TRUE(fix.satellitesUsed == drive[j].satellitesUsed() ||
                        fix.satellitesUsed == drive[k].satellitesUsed())
                << "second " << j << ": " << fix.satellitesUsed << " satellites used";
            seconds.insert(j);
        }
        if (seconds.size() == n) break;
        ASSERT_TRUE(application_.waitForPosts(hub_.messageId(), before + 1))
            << seconds.size() << " seconds seen";
    }
    EXPECT_GT(listener_.statuses, 0);
}

// A receiver that sends only GGA and RMC, no GSA or GSV: gpsd sends no sky
// report for it, yet its fixes must carry the GGA's HDOP and count of
// satellites in use, not the source's starting values.
TEST_F(GpsApiSourceGpsfakeTest, AReceiverWithoutSatelliteSentencesStillGivesItsHdopAndCount) {
    const auto sentence = [](const std::string& body) {
        unsigned sum = 0;
        for (char c : body) sum ^= static_cast<unsigned char>(c);
        char check[4];
        std::snprintf(check, sizeof check, "%02X", sum);
        return "$" + body + "*" + check + "\r\n";
    };
    std::string text;
    for (int i = 0; i < 10; ++i) {
        const std::string clock = "12000" + std::to_string(i) + ".00";
        const std::string where = "5230.9600,N,01322.6200,E";
        text += sentence("GPRMC," + clock + ",A," + where + ",3.0,45.0,010526,,,A");
        text += sentence("GPGGA," + clock + "," + where + ",1,08,1.0,50.0,M,40.0,M,,");
    }
    const std::string log = folder_.hostOf("gga.nmea");
    {
        std::FILE* out = std::fopen(log.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(text.data(), 1, text.size(), out);
        std::fclose(out);
    }
    ASSERT_NO_FATAL_FAILURE(replay(log));

    // The first cycles may come before gpsd has seen a GGA.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    bool seen = false;
    std::size_t checked = 0;
    while (!seen) {
        ASSERT_TRUE(std::chrono::steady_clock::now() < deadline)
            << "no 3D fix with a dilution in two minutes";
        const std::size_t before = deliveriesPosted();
        application_.deliver();
        for (; checked < listener_.fixes.size() && !seen; ++checked) {
            const GpsFix& fix = listener_.fixes[checked];
            if (fix.fixMode != GpsFix::kMode3D || !fix.has(GpsFix::FIX_HDOP)) continue;
            EXPECT_FLOAT_EQ(fix.hdop, 1.0f);
            EXPECT_EQ(fix.satellitesUsed, 8);
            seen = true;
        }
        if (!seen) {
            ASSERT_TRUE(application_.waitForPosts(hub_.messageId(), before + 1));
        }
    }
    // No fix ever carried the starting dilution as its own.
    for (const GpsFix& fix : listener_.fixes)
        if (fix.has(GpsFix::FIX_HDOP)) {
            EXPECT_FLOAT_EQ(fix.hdop, 1.0f);
        }
}

}  // namespace
}  // namespace gps
