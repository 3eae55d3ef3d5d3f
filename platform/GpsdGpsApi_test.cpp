#include "platform/GpsdGpsApi.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "platform/SystemEvent.h"

namespace platform {
namespace {

// Events in these tests are waited for at most a minute: a hung test, not a
// measurement.
constexpr std::uint32_t kPatience = 60000;

TEST(GpsdAddressTest, HostAndPortOfTheSetting) {
    const struct {
        const char* address;
        bool valid;
        const char* host;
        const char* port;
    } cases[] = {
        {"", true, "localhost", "2947"},
        {"gps.local", true, "gps.local", "2947"},
        {"127.0.0.1:40000", true, "127.0.0.1", "40000"},
        {":3000", true, "localhost", "3000"},
        {"[::1]:2948", true, "::1", "2948"},
        {"[::1]", true, "::1", "2947"},
        {"::1", false, "", ""},
        {"host:", false, "", ""},
        {"host:0", false, "", ""},
        {"host:65536", false, "", ""},
        {"host:12a", false, "", ""},
        {"[::1]x", false, "", ""},
        {"[]:1", false, "", ""},
    };
    for (const auto& c : cases) {
        std::string host, port;
        EXPECT_EQ(GpsdGpsApi::parseAddress(c.address, host, port), c.valid) << c.address;
        if (!c.valid) continue;
        EXPECT_EQ(host, c.host) << c.address;
        EXPECT_EQ(port, c.port) << c.address;
    }
    // A malformed setting falls back to the default daemon.
    EXPECT_EQ(GpsdGpsApi("host:99999").port(), "2947");
    EXPECT_EQ(GpsdGpsApi("10.0.0.2:3001").host(), "10.0.0.2");
}

// A daemon on a loopback port that answers one client at a time: it reads
// the client's request line and writes the lines of its script.
class ScriptedDaemon {
public:
    // Bound at once; a daemon made not listening refuses connections until
    // startListening.
    explicit ScriptedDaemon(bool listening = true) {
        listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        socklen_t length = sizeof address;
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        if (listening) startListening();
    }
    void startListening() { EXPECT_EQ(listen(listener_, 4), 0); }
    ~ScriptedDaemon() {
        if (server_.joinable()) server_.join();
        stopListening();
    }
    // Later connections are refused.
    void stopListening() {
        if (listener_ >= 0) close(listener_);
        listener_ = -1;
    }

    std::string address() const { return "127.0.0.1:" + std::to_string(port_); }

    // Serves one client: answers its request with script, then keeps the
    // connection until the client's next byte or its close when hangUp is
    // clear, or closes it at once.
    void serve(const std::string& script, bool hangUp) {
        server_ = std::thread([this, script, hangUp] {
            const int client = accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            char buffer[256];
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            request_.assign(buffer, got > 0 ? std::size_t(got) : 0);
            [[maybe_unused]] const ssize_t sent = send(client, script.data(), script.size(), MSG_NOSIGNAL);
            if (!hangUp) {
                [[maybe_unused]] const ssize_t more = recv(client, buffer, sizeof buffer, 0);
            }
            close(client);
        });
    }
    void join() { server_.join(); }
    const std::string& request() const { return request_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::thread server_;
    std::string request_;
};

const std::string kReports =
    std::string(R"({"class":"VERSION","release":"3.22","rev":"3.22","proto_major":3,"proto_minor":14})") +
    "\n" +
    R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/pts/1","activated":"2026-06-14T23:56:00.565Z"}]})" +
    "\n" +
    R"({"class":"SKY","hdop":1.3,"satellites":[{"PRN":12,"el":7.0,"az":344.0,"ss":39.0,"used":true}]})" +
    "\r\n" +
    R"({"class":"TPV","mode":3,"time":"2026-06-14T23:56:14.250Z","lat":48.5,"lon":11.25,"speed":1.0})" + "\n";

TEST(GpsdGpsApiTest, AnOpenDeviceSignalsReportsAndTheLostConnection) {
    ScriptedDaemon daemon;
    GpsdGpsApi api(daemon.address());
    EXPECT_TRUE(api.load());
    EXPECT_EQ(api.calls(), kGpsAllCalls);
    const Handle newLocation = createEvent(true, false, nullptr);
    const Handle deviceState = createEvent(true, false, nullptr);
    daemon.serve(kReports, true);
    GpsDeviceHandle device = api.openDevice(newLocation, deviceState, nullptr, 0);
    ASSERT_NE(device, nullptr);
    ASSERT_EQ(waitForSingleObject(newLocation, kPatience), kWaitObject0);
    daemon.join();
    // So that the device's next try to reconnect is refused.
    daemon.stopListening();
    // The NMEA sentences too, for what the reports leave out.
    EXPECT_EQ(daemon.request().rfind("?WATCH={\"enable\":true,\"json\":true,\"nmea\":true};", 0), 0u);

    GpsPosition position;
    ASSERT_EQ(api.getPosition(device, position, 2000, 0), kGpsSuccess);
    EXPECT_DOUBLE_EQ(position.latitude, 48.5);
    EXPECT_DOUBLE_EQ(position.longitude, 11.25);
    EXPECT_EQ(position.fixType, kGpsFixType3D);
    EXPECT_EQ(position.satellitesInView, 1u);
    EXPECT_EQ(position.satellitesInViewPrns[0], 12u);
    EXPECT_EQ(position.utcTime.milliseconds, 250);

    // The daemon hung up: the state changes to off.
    GpsDevice state;
    for (;;) {
        ASSERT_EQ(waitForSingleObject(deviceState, kPatience), kWaitObject0);
        resetEvent(deviceState);
        ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
        if (state.serviceState == kGpsStateOff) break;
        EXPECT_EQ(state.deviceState, kGpsStateOn);
    }
    EXPECT_EQ(state.deviceState, kGpsStateOff);

    // Records of another size or version are refused.
    GpsPosition wrong;
    wrong.size = 344;
    EXPECT_EQ(api.getPosition(device, wrong, 2000, 0), kGpsInvalidParameter);
    EXPECT_EQ(api.closeDevice(device), kGpsSuccess);
    EXPECT_EQ(api.closeDevice(device), kGpsInvalidHandle);
    EXPECT_EQ(api.getPosition(device, position, 2000, 0), kGpsInvalidHandle);
    closeHandle(newLocation);
    closeHandle(deviceState);
}

TEST(GpsdGpsApiTest, TheStateWithoutAnOpenDeviceAsksTheDaemon) {
    ScriptedDaemon daemon;
    GpsdGpsApi api(daemon.address());
    const std::string answer =
        std::string(R"({"class":"VERSION","release":"3.22"})") + "\n" +
        R"({"class":"DEVICES","devices":[{"class":"DEVICE","path":"/dev/ttyUSB0","activated":"2026-06-14T23:56:00.565Z"}]})" +
        "\n";
    daemon.serve(answer, false);
    GpsDevice state;
    ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
    daemon.join();
    EXPECT_EQ(daemon.request(), "?DEVICES;\n");
    EXPECT_EQ(state.serviceState, kGpsStateOn);
    EXPECT_EQ(state.deviceState, kGpsStateOn);

    // A daemon without receivers.
    daemon.serve(std::string(R"({"class":"DEVICES","devices":[]})") + "\n", false);
    ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
    daemon.join();
    EXPECT_EQ(state.serviceState, kGpsStateOn);
    EXPECT_EQ(state.deviceState, kGpsStateOff);

    GpsDevice wrong;
    wrong.version = 2;
    EXPECT_EQ(api.getDeviceState(wrong), kGpsInvalidParameter);
}

TEST(GpsdGpsApiTest, NoDaemonMeansNoDeviceAndTheServiceOff) {
    std::string address;
    {
        ScriptedDaemon closed;
        address = closed.address();
    }
    GpsdGpsApi api(address);
    GpsDevice state;
    ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
    EXPECT_EQ(state.serviceState, kGpsStateOff);
    EXPECT_EQ(state.deviceState, kGpsStateOff);
}

// A daemon started beside the program may listen only after the program has
// opened its device: the device opens with the service off and reads the
// daemon's reports once it answers.
TEST(GpsdGpsApiTest, ADeviceOpenedBeforeTheDaemonListensConnectsOnceItDoes) {
    ScriptedDaemon daemon(false);
    GpsdGpsApi api(daemon.address());
    const Handle newLocation = createEvent(true, false, nullptr);
    const Handle deviceState = createEvent(true, false, nullptr);
    GpsDeviceHandle device = api.openDevice(newLocation, deviceState, nullptr, 0);
    ASSERT_NE(device, nullptr);
    GpsDevice state;
    ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
    EXPECT_EQ(state.serviceState, kGpsStateOff);

    daemon.startListening();
    daemon.serve(kReports, false);
    ASSERT_EQ(waitForSingleObject(newLocation, kPatience), kWaitObject0);
    ASSERT_EQ(api.getDeviceState(state), kGpsSuccess);
    EXPECT_EQ(state.serviceState, kGpsStateOn);
    GpsPosition position;
    ASSERT_EQ(api.getPosition(device, position, 2000, 0), kGpsSuccess);
    EXPECT_DOUBLE_EQ(position.latitude, 48.5);
    EXPECT_EQ(api.closeDevice(device), kGpsSuccess);
    daemon.join();
    closeHandle(newLocation);
    closeHandle(deviceState);
}

}  // namespace
}  // namespace platform
