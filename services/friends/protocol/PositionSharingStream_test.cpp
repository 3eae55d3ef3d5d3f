#include "services/friends/protocol/PositionSharingStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "app/testing/FreshSettings.h"
#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Clock.h"
#include "base/testing/FakeApplication.h"
#include "device/radio/RadioInterface.h"
#include "net/testing/MemoryConnection.h"
#include "services/testing/TalkPeer.h"
#include "services/transport/TalkConnection.h"
#include "services/transport/TalkString.h"
#include "settings/Settings.h"

namespace services {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr std::uint32_t kStart = 1800000000;
constexpr std::uint32_t kUsable =
    app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION | app::GpsFix::FIX_MODE | app::GpsFix::FIX_HDOP;

// Reads the packet body bit by bit, least significant bit first within each
// byte, bytes in order; counts what it took and notes a read past the end.
class BitCursor {
public:
    explicit BitCursor(const Bytes& bytes) : bytes_(bytes) {}
    std::uint32_t take(std::uint32_t width) {
        std::uint32_t value = 0;
        for (std::uint32_t i = 0; i < width; ++i, ++position_) {
            const std::size_t byte = position_ / 8;
            if (byte >= bytes_.size()) {
                overrun_ = true;
                continue;
            }
            value |= std::uint32_t((bytes_[byte] >> (position_ % 8)) & 1u) << i;
        }
        return value;
    }
    std::size_t position() const { return position_; }
    bool overrun() const { return overrun_; }

private:
    const Bytes& bytes_;
    std::size_t position_ = 0;
    bool overrun_ = false;
};

// A cell value as the packet carries it: absent or the value.
using Field = std::optional<std::uint32_t>;

struct DecodedPoint {
    std::uint32_t dt = 0;
    std::uint32_t dx = 0;
    std::uint32_t dy = 0;
    std::uint32_t speedClass = 0;
    // Present only where the packet has the changed bit and it was set.
    bool areaChanged = false;
    Field country, network, area, cell, signal, advance;
};

// The packet as the server reads it: the first point in full, the widths,
// the minimum steps and the newer points.
struct DecodedTrack {
    std::uint32_t time = 0;
    std::uint32_t widthT = 0, widthB = 0, widthX = 0, widthY = 0, widthS = 0, widthA = 0;
    std::uint32_t x = 0, y = 0;
    std::int64_t minDX = 0, minDY = 0;
    std::uint32_t speedClass = 0;
    Field country, network, area, cell, signal, advance;
    std::vector<DecodedPoint> points;
    std::size_t bits = 0;
    bool overrun = false;

    // The absolute times and positions of every point, the first included.
    std::vector<std::uint32_t> times() const {
        std::vector<std::uint32_t> out{time};
        for (const DecodedPoint& p : points) out.push_back(out.back() + p.dt);
        return out;
    }
    std::vector<std::int64_t> xs() const {
        std::vector<std::int64_t> out{x};
        for (const DecodedPoint& p : points) out.push_back(out.back() + p.dx + minDX);
        return out;
    }
    std::vector<std::int64_t> ys() const {
        std::vector<std::int64_t> out{y};
        for (const DecodedPoint& p : points) out.push_back(out.back() + p.dy + minDY);
        return out;
    }
};

Field optionalField(BitCursor& in, std::uint32_t width) {
    if (in.take(1) == 0) return std::nullopt;
    return in.take(width);
}

std::int64_t signedStep(BitCursor& in, std::uint32_t widthB) {
    const bool negative = in.take(1) != 0;
    const std::int64_t size = widthB > 0 ? in.take(widthB - 1) : 0;
    return negative ? -size : size;
}

DecodedTrack decode(const Bytes& body) {
    BitCursor in(body);
    DecodedTrack t;
    t.time = in.take(32);
    t.widthT = in.take(5);
    t.widthB = in.take(5);
    t.x = in.take(26);
    t.widthX = in.take(5);
    t.minDX = signedStep(in, t.widthB);
    t.y = in.take(26);
    t.widthY = in.take(5);
    t.minDY = signedStep(in, t.widthB);
    t.speedClass = in.take(4);
    t.country = optionalField(in, 10);
    t.network = optionalField(in, 10);
    t.area = optionalField(in, 16);
    t.cell = optionalField(in, 16);
    t.widthS = in.take(5);
    if (t.widthS != 0) t.signal = in.take(t.widthS);
    t.widthA = in.take(5);
    if (t.widthA != 0) t.advance = in.take(t.widthA);
    const bool areaBits = t.country || t.network || t.area;
    t.bits = in.position();
    // The packet has no count: the points run to the last byte, and the
    // zero bits that fill it are no point, as every point is later than its
    // predecessor.
    while (t.widthT > 0 && body.size() * 8 - in.position() >= t.widthT + t.widthX + t.widthY + 4) {
        DecodedPoint p;
        p.dt = in.take(t.widthT);
        p.dx = in.take(t.widthX);
        p.dy = in.take(t.widthY);
        p.speedClass = in.take(4);
        if (areaBits) {
            p.areaChanged = in.take(1) != 0;
            if (p.areaChanged) {
                if (t.country) p.country = in.take(10);
                if (t.network) p.network = in.take(10);
                if (t.area) p.area = in.take(16);
            }
        }
        if (t.cell) p.cell = optionalField(in, 16);
        if (t.widthS != 0) p.signal = optionalField(in, t.widthS);
        if (t.widthA != 0) p.advance = optionalField(in, t.widthA);
        if (in.overrun() || p.dt == 0) break;
        t.points.push_back(p);
        t.bits = in.position();
    }
    t.overrun = t.bits > body.size() * 8;
    return t;
}

// A talk connection that is never enabled unless a test says so.
class TestTalk final : public TalkConnection {
public:
    using TalkConnection::TalkConnection;
    ~TestTalk() override { stop(); }
    void writeClientIdentity(os::OutputStream& output) override {
        for (std::uint8_t i = 0; i < 32; ++i) output.writeByte(i);
    }
    void writeClientVersion(os::DataWriter& writer) override {
        const std::uint8_t length = 5;
        writer.writeBytes(&length, 1);
        writer.writeBytes("1.0.0", 5);
    }
    void writeClientKind(os::DataWriter& writer) override { TalkString::write8(writer, u"auto navigators"); }
    using TalkConnection::listeners;
};

app::GpsFix fixAt(std::uint32_t time, float longitude, float latitude, float speed = 5.0f) {
    app::GpsFix fix;
    fix.flags = kUsable;
    fix.fixMode = app::GpsFix::kMode3D;
    fix.time = os::DateTime::fromUnixTime(time);
    fix.longitude = longitude;
    fix.latitude = latitude;
    fix.speed = speed;
    return fix;
}

CellReading cellOf(std::int32_t country, std::int32_t network, std::int32_t area, std::int32_t cell,
                   std::int32_t signal, std::int32_t advance) {
    CellReading reading;
    reading.countryCode = country;
    reading.networkCode = network;
    reading.areaCode = area;
    reading.cellId = cell;
    reading.signal = signal;
    reading.timingAdvance = advance;
    return reading;
}

class PositionSharingStreamTest : public ::testing::Test {
protected:
    PositionSharingStreamTest() : ticks_(100000), scopedTicks_(ticks_) { app::testing::freshSettings(); }
    ~PositionSharingStreamTest() override {
        stream.reset();
        talk.reset();
        device::RadioInterface::destroy();
        app::testing::dropSettings();
    }

    // The stream over a connection that is not enabled, with the radio's
    // answers as cell says (the product's radio when withRadio is false).
    void build(bool fakeRadio = true) {
        talk = std::make_unique<TestTalk>(pair.first(), 0);
        PositionSharingStream::CellSource cells;
        if (fakeRadio) cells = [this] { return cell; };
        stream = std::make_unique<PositionSharingStream>(
            *talk, [this](app::GpsFix& out) { out = latest(); }, cells);
    }
    // What the talk connection does in one round for the stream.
    std::optional<Bytes> send() {
        if (!stream->hasPackets()) return std::nullopt;
        os::CBufferOutputStream body(64);
        std::uint8_t version = 0;
        std::uint8_t type = 0;
        stream->lock();
        const bool written = stream->nextPacket(body, version, type);
        EXPECT_FALSE(stream->nextPacket(body, version, type)) << "one packet per round";
        stream->unlock();
        if (!written) return std::nullopt;
        EXPECT_EQ(version, 1);
        EXPECT_EQ(type, 1);
        const auto& bytes = body.bytes();
        return Bytes(bytes.begin(), bytes.end());
    }
    // Feeds the fixes, then asks for the packet.
    DecodedTrack packetOf(const std::vector<app::GpsFix>& fixes) {
        for (const app::GpsFix& fix : fixes) stream->onFix(fix);
        const std::optional<Bytes> body = send();
        if (!body) {
            ADD_FAILURE() << "no packet";
            return {};
        }
        DecodedTrack track = decode(*body);
        EXPECT_FALSE(track.overrun);
        EXPECT_EQ(body->size(), (track.bits + 7) / 8) << "no bits beyond the last point";
        return track;
    }
    app::GpsFix latest() {
        std::lock_guard<std::mutex> guard(fixLock_);
        return latest_;
    }
    void setLatest(const app::GpsFix& fix) {
        std::lock_guard<std::mutex> guard(fixLock_);
        latest_ = fix;
    }

    os::testing::FakeApplication application;
    os::ManualTickSource ticks_;
    os::ScopedTickSource scopedTicks_;
    net::testing::MemoryConnectionPair pair;
    std::unique_ptr<TestTalk> talk;
    CellReading cell;
    std::unique_ptr<PositionSharingStream> stream;

private:
    std::mutex fixLock_;
    app::GpsFix latest_;
};

// Only a usable 3D fix below 15 km/h that is later than the newest point is
// recorded; the speed class is the speed truncated.
TEST_F(PositionSharingStreamTest, OnlySlowUsableFixesAreRecorded) {
    struct Case {
        const char* what;
        app::GpsFix fix;
        bool recorded;
        std::uint32_t speedClass;
    };
    const auto with = [](app::GpsFix fix, auto change) {
        change(fix);
        return fix;
    };
    const app::GpsFix usable = fixAt(kStart + 10, 13.4f, 52.5f, 14.9f);
    const Case cases[] = {
        {"14.9 km/h", usable, true, 14},
        {"no speed", with(usable, [](app::GpsFix& f) { f.speed = 0.0f; }), true, 0},
        {"3D diff with more validity bits",
         with(usable,
              [](app::GpsFix& f) {
                  f.fixMode = app::GpsFix::kMode3DDiff;
                  f.flags |= app::GpsFix::FIX_SPEED | app::GpsFix::FIX_HEADING;
              }),
         true, 14},
        {"15.0 km/h", with(usable, [](app::GpsFix& f) { f.speed = 15.0f; }), false, 0},
        {"2D", with(usable, [](app::GpsFix& f) { f.fixMode = app::GpsFix::kMode2D; }), false, 0},
        {"no HDOP", with(usable, [](app::GpsFix& f) { f.flags &= ~app::GpsFix::FIX_HDOP; }), false, 0},
        {"no time", with(usable, [](app::GpsFix& f) { f.flags &= ~app::GpsFix::FIX_TIME; }), false, 0},
        {"simulated", with(usable, [](app::GpsFix& f) { f.flags |= app::GpsFix::FIX_SIMULATED; }), false, 0},
        {"the newest point's time", fixAt(kStart, 13.4f, 52.5f, 3.0f), false, 0},
        {"before the newest point", fixAt(kStart - 1, 13.4f, 52.5f, 3.0f), false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        stream->onFix(fixAt(kStart, 13.0f, 52.0f, 7.5f));
        stream->onFix(c.fix);
        ASSERT_EQ(stream->pendingCount(), c.recorded ? 2u : 1u);
        const DecodedTrack track = packetOf({});
        EXPECT_EQ(track.speedClass, 7u) << "7.5 km/h";
        ASSERT_EQ(track.points.size(), c.recorded ? 1u : 0u);
        if (c.recorded) {
            EXPECT_EQ(track.points[0].speedClass, c.speedClass);
            EXPECT_EQ(track.times()[1], kStart + 10);
        }
        stream.reset();
    }
}

// The longitude spans -180..180 and the latitude -90..90 in 26 bits; the
// high end itself gives the largest code.
TEST_F(PositionSharingStreamTest, PositionsAreQuantizedTo26Bits) {
    struct Case {
        float longitude, latitude;
        std::uint32_t x, y;
    };
    const Case cases[] = {
        {-180.0f, -90.0f, 0u, 0u},
        {180.0f, 90.0f, 0x3FFFFFFu, 0x3FFFFFFu},
        {0.0f, 0.0f, 0x2000000u, 0x2000000u},
        {-90.0f, 45.0f, 0x1000000u, 0x3000000u},
        // The last values below the high ends: their places round up to
        // the ends themselves and must not wrap to the other side.
        {std::nextafter(180.0f, 0.0f), std::nextafter(90.0f, 0.0f), 0x3FFFFFFu, 0x3FFFFFFu},
    };
    build();
    std::uint32_t time = kStart;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.longitude) + " " + std::to_string(c.latitude));
        ticks_.advance(10000);
        const DecodedTrack track = packetOf({fixAt(++time, c.longitude, c.latitude)});
        EXPECT_EQ(track.x, c.x);
        EXPECT_EQ(track.y, c.y);
    }
    // The edge as a newer point: its step is taken to the code the server
    // reads, not to one beyond 26 bits.
    ticks_.advance(10000);
    const DecodedTrack edge = packetOf({fixAt(time + 1, 179.0f, 89.0f), fixAt(time + 2, 180.0f, 90.0f)});
    EXPECT_EQ(edge.xs().back(), 0x3FFFFFF);
    EXPECT_EQ(edge.ys().back(), 0x3FFFFFF);
}

// A lone point is the header alone: no widths, no minima, only the cell
// fields the radio knows.
TEST_F(PositionSharingStreamTest, ALonePointIsTheHeaderAlone) {
    struct Case {
        const char* what;
        CellReading cell;
        std::size_t bits;
    };
    const std::size_t base = 32 + 5 + 5 + 26 + 5 + 1 + 26 + 5 + 1 + 4 + 4 + 5 + 5;
    const Case cases[] = {
        {"no radio", CellReading{}, base},
        {"a full cell", cellOf(262, 2, 4711, 31000, 20, 3), base + 10 + 10 + 16 + 16},
        {"a cell id only", cellOf(-1, -1, -1, 31000, 20, 3), base + 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        build();
        cell = c.cell;
        const DecodedTrack track = packetOf({fixAt(kStart, 13.0f, 52.0f, 4.2f)});
        EXPECT_EQ(track.bits, c.bits);
        EXPECT_EQ(track.time, kStart);
        EXPECT_EQ(track.speedClass, 4u);
        EXPECT_EQ(track.widthT, 0u);
        EXPECT_EQ(track.widthX, 0u);
        EXPECT_EQ(track.widthY, 0u);
        EXPECT_EQ(track.widthB, 1u);
        EXPECT_EQ(track.minDX, 0);
        EXPECT_EQ(track.minDY, 0);
        EXPECT_EQ(track.widthS, 0u) << "no signal bits for one point";
        EXPECT_EQ(track.widthA, 0u);
        EXPECT_EQ(track.country,
                  c.cell.countryCode >= 0 ? Field(std::uint32_t(c.cell.countryCode)) : Field());
        EXPECT_EQ(track.cell, c.cell.cellId >= 0 ? Field(std::uint32_t(c.cell.cellId)) : Field());
        EXPECT_TRUE(track.points.empty());
        stream.reset();
    }
}

// The deltas come back to the points' own codes: the smallest step is
// factored out (negative here), the widths fit the largest remainder.
TEST_F(PositionSharingStreamTest, DeltasGiveBackEveryPoint) {
    build(false);
    const std::vector<app::GpsFix> fixes = {
        fixAt(kStart, 13.0f, 52.0f, 1.0f),
        fixAt(kStart + 1, 12.999f, 52.002f, 2.0f),
        fixAt(kStart + 5, 13.004f, 52.001f, 3.0f),
        fixAt(kStart + 6, 13.006f, 52.0015f, 14.0f),
    };
    std::vector<std::int64_t> xs, ys;
    for (const app::GpsFix& fix : fixes) {
        xs.push_back(std::int64_t(std::floor((fix.longitude + 180.0f) / 360.0f * 2147483648.0f)) >> 5);
        ys.push_back(std::int64_t(std::floor((fix.latitude + 90.0f) / 180.0f * 2147483648.0f)) >> 5);
    }
    const DecodedTrack track = packetOf(fixes);
    ASSERT_EQ(track.points.size(), 3u);
    EXPECT_EQ(track.times(), (std::vector<std::uint32_t>{kStart, kStart + 1, kStart + 5, kStart + 6}));
    EXPECT_EQ(track.xs(), xs);
    EXPECT_EQ(track.ys(), ys);
    EXPECT_LT(track.minDX, 0);
    EXPECT_LT(track.minDY, 0);
    EXPECT_EQ(track.widthT, 3u) << "the largest time step is 4 s";
    EXPECT_EQ(track.points[2].speedClass, 14u);
    // The product's radio knows no cell: nothing of it after the header.
    EXPECT_FALSE(track.country || track.network || track.area || track.cell);
    EXPECT_EQ(track.widthS, 0u);
    EXPECT_EQ(track.widthA, 0u);
    const std::size_t header = 32 + 5 + 5 + 26 + 5 + track.widthB + 26 + 5 + track.widthB + 4 + 4 + 5 + 5;
    EXPECT_EQ(track.bits, header + 3 * (track.widthT + track.widthX + track.widthY + 4));
}

// A stationary run keeps its first point and a second one with the last
// point's time.
TEST_F(PositionSharingStreamTest, StationaryRunsCollapseToTwoPoints) {
    build();
    const DecodedTrack three = packetOf(
        {fixAt(kStart, 13.0f, 52.0f), fixAt(kStart + 1, 13.0f, 52.0f), fixAt(kStart + 2, 13.0f, 52.0f)});
    ASSERT_EQ(three.points.size(), 1u);
    EXPECT_EQ(three.times(), (std::vector<std::uint32_t>{kStart, kStart + 2}));

    ticks_.advance(10000);
    const DecodedTrack runs = packetOf({fixAt(kStart + 10, 13.0f, 52.0f), fixAt(kStart + 11, 13.1f, 52.0f),
                                        fixAt(kStart + 12, 13.1f, 52.0f), fixAt(kStart + 13, 13.1f, 52.0f),
                                        fixAt(kStart + 14, 13.1f, 52.0f), fixAt(kStart + 15, 13.2f, 52.0f)});
    EXPECT_EQ(runs.times(), (std::vector<std::uint32_t>{kStart + 10, kStart + 11, kStart + 14, kStart + 15}));
    const std::vector<std::int64_t> xs = runs.xs();
    EXPECT_EQ(xs[1], xs[2]);
    EXPECT_NE(xs[2], xs[3]);
}

// The cell: what the first point lacks it takes from the newer points;
// a newer point sends a field only when it changed, the area triple whole.
TEST_F(PositionSharingStreamTest, CellFieldsAreSentWhenTheyChange) {
    build();
    const std::vector<CellReading> cells = {
        cellOf(-1, -1, -1, -1, -30, -1),    // P0: the signal counts by its size
        cellOf(262, 2, 100, 5000, 20, 3),   // fills P0's unknowns
        cellOf(262, 2, 100, 5000, 20, 3),   // nothing changed
        cellOf(262, 7, 100, 5001, 20, 3),   // network and cell
        cellOf(262, 7, 101, 5001, 25, -1),  // area and signal
        cellOf(-1, -1, -1, 5001, 25, 9),    // the radio lost the area: unchanged
    };
    std::uint32_t time = kStart;
    float longitude = 13.0f;
    for (const CellReading& reading : cells) {
        cell = reading;
        stream->onFix(fixAt(time++, longitude, 52.0f));
        longitude += 0.001f;
    }
    const DecodedTrack track = packetOf({});
    EXPECT_EQ(track.country, Field(262));
    EXPECT_EQ(track.network, Field(2));
    EXPECT_EQ(track.area, Field(100));
    EXPECT_EQ(track.cell, Field(5000));
    EXPECT_EQ(track.signal, Field(30));
    EXPECT_EQ(track.advance, Field(3));
    EXPECT_EQ(track.widthS, 5u) << "30";
    EXPECT_EQ(track.widthA, 4u) << "9";
    ASSERT_EQ(track.points.size(), 5u);
    struct Expected {
        bool areaChanged;
        Field country, network, area, cell, signal, advance;
    };
    const Expected expected[] = {
        {false, {}, {}, {}, {}, Field(20), {}},
        {false, {}, {}, {}, {}, {}, {}},
        {true, Field(262), Field(7), Field(100), Field(5001), {}, {}},
        {true, Field(262), Field(7), Field(101), {}, Field(25), {}},
        {false, {}, {}, {}, {}, {}, Field(9)},
    };
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("point " + std::to_string(i + 1));
        const DecodedPoint& p = track.points[i];
        EXPECT_EQ(p.areaChanged, expected[i].areaChanged);
        EXPECT_EQ(p.country, expected[i].country);
        EXPECT_EQ(p.network, expected[i].network);
        EXPECT_EQ(p.area, expected[i].area);
        EXPECT_EQ(p.cell, expected[i].cell);
        EXPECT_EQ(p.signal, expected[i].signal);
        EXPECT_EQ(p.advance, expected[i].advance);
    }
}

// Points more than an hour older than the newest are dropped; one exactly an
// hour older stays.
TEST_F(PositionSharingStreamTest, PointsOlderThanAnHourAreDropped) {
    build();
    ticks_.set(1000);
    stream->onFix(fixAt(kStart, 13.0f, 52.0f));
    stream->onFix(fixAt(kStart + 200, 13.1f, 52.0f));
    EXPECT_FALSE(stream->hasPending()) << "the interval has not passed";
    ticks_.set(20000);
    stream->onFix(fixAt(kStart + 3800, 13.2f, 52.0f));
    EXPECT_EQ(stream->pendingCount(), 2u);
    const DecodedTrack track = packetOf({});
    EXPECT_EQ(track.times(), (std::vector<std::uint32_t>{kStart + 200, kStart + 3800}));
}

// A send is asked for once the exchange interval has passed since the last
// packet; each packet starts with a new first point.
TEST_F(PositionSharingStreamTest, PacketsFollowTheExchangeInterval) {
    settings::Settings::instance().PositionsExchangeFrequency.set(5);
    build();
    std::uint8_t version = 0;
    std::uint8_t type = 0;
    os::CBufferOutputStream empty(16);
    EXPECT_FALSE(stream->writeNext(empty, version, type)) << "nothing to send";
    EXPECT_EQ(version, 1);
    EXPECT_EQ(type, 1);
    EXPECT_FALSE(stream->hasPending());

    ticks_.set(100000);
    const DecodedTrack first = packetOf({fixAt(kStart, 13.0f, 52.0f)});
    EXPECT_EQ(first.time, kStart);
    EXPECT_FALSE(stream->hasPending()) << "the request was taken";

    struct Step {
        std::uint32_t tick;
        bool sends;
    };
    const Step steps[] = {{101000, false}, {104999, false}, {105000, true}, {106000, false}, {110000, true}};
    std::uint32_t time = kStart;
    std::uint32_t firstOfPacket = kStart + 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.tick);
        ticks_.set(step.tick);
        ++time;
        stream->onFix(fixAt(time, 13.0f + 0.001f * float(time - kStart), 52.0f));
        const std::optional<Bytes> body = send();
        ASSERT_EQ(body.has_value(), step.sends);
        if (body) {
            const DecodedTrack track = decode(*body);
            EXPECT_EQ(track.time, firstOfPacket) << "the sent points are gone";
            EXPECT_EQ(track.times().back(), time);
            firstOfPacket = time + 1;
        }
    }
    EXPECT_EQ(stream->pendingCount(), 0u);
}

// The sampling thread runs while either user has the stream on, and the
// stream keeps the talk connection in use meanwhile.
TEST_F(PositionSharingStreamTest, TheSamplerRunsWhileAUserIsOn) {
    build();
    setLatest(fixAt(kStart, 13.0f, 52.0f));
    EXPECT_FALSE(stream->isSampling());
    stream->start(false, false);
    EXPECT_FALSE(stream->isSampling()) << "no user";
    EXPECT_TRUE(talk->listeners().empty());

    stream->start(true, false);
    EXPECT_TRUE(stream->isSampling());
    EXPECT_EQ(talk->listeners().size(), 1u);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (stream->pendingCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(stream->pendingCount(), 1u) << "the latest fix was sampled";

    stream->start(false, true);
    stream->stop(true, false);
    EXPECT_TRUE(stream->isSampling()) << "the friends service still uses it";
    EXPECT_FALSE(stream->jamsActive());
    EXPECT_TRUE(stream->friendsActive());
    EXPECT_EQ(talk->listeners().size(), 1u);

    stream->stop(false, true);
    EXPECT_FALSE(stream->isSampling());
    EXPECT_TRUE(talk->listeners().empty());

    stream->start(false, true);
    EXPECT_TRUE(stream->isSampling()) << "started again";
    EXPECT_EQ(stream->pendingCount(), 1u) << "points survive a stop";
    stream->stop(false, true);
}

// Over a real talk connection: the server gets the packet on service 3,
// type 1, version 1.
TEST_F(PositionSharingStreamTest, ThePeerReceivesTheTrackOnService3) {
    build();
    services::testing::TalkPeer peer(pair.second());
    // The connection stops before the peer goes, even after a failed check.
    struct StopOnExit {
        TalkConnection& talk;
        ~StopOnExit() { talk.disable(); }
    } stopOnExit{*talk};
    talk->enable();
    setLatest(fixAt(kStart, 13.0f, 52.0f, 6.0f));
    stream->start(false, true);
    ASSERT_TRUE(peer.waitForPackets(1));
    const services::testing::TalkPeerPacket packet = peer.packets().at(0);
    EXPECT_EQ(packet.service, 3);
    EXPECT_EQ(packet.type, 1);
    EXPECT_EQ(packet.version, 1);
    const DecodedTrack track = decode(Bytes(packet.body.begin(), packet.body.end()));
    EXPECT_EQ(track.time, kStart);
    EXPECT_EQ(track.speedClass, 6u);
    EXPECT_TRUE(track.points.empty());
    stream->stop(false, true);
}

}  // namespace
}  // namespace services
