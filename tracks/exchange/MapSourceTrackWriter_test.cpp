#include "tracks/exchange/MapSourceTrackWriter.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/fixdispatch/GpsFix.h"
#include "base/streams/MemoryStreams.h"
#include "tracks/exchange/testing/MapSourceBytes.h"

namespace tracks {
namespace {

using mpsbytes::Bytes;
using mpsbytes::MpsPoint;

std::vector<std::uint8_t> writtenBytes(const os::CBufferOutputStream& stream) {
    return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
}

app::GpsFix trackFix(float lat, float lon) {
    app::GpsFix fix;
    fix.latitude = lat;
    fix.longitude = lon;
    fix.flags = app::GpsFix::FIX_POSITION;
    return fix;
}

TEST(MapSourceTrackWriter, TwoTracksMatchTheHandBuiltRecords) {
    os::CBufferOutputStream stream(64);
    MapSourceTrackWriter writer(stream);
    writer.writeHeader();
    writer.beginTrack(u"Morning");

    app::GpsFix first = trackFix(45.0f, -90.0f);
    first.flags |= app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_TIME | app::GpsFix::FIX_DEPTH;
    first.altitude = 120.5f;
    first.time = os::DateTime::fromUnixTime(1777629600);
    first.depth = 3.25f;
    writer.writePoint(first);
    app::GpsFix second = trackFix(-45.0f, 180.0f);
    second.altitude = 99.0f;  // no altitude flag: written as absent
    writer.writePoint(second);
    writer.beginTrack(u"Evening");
    writer.writePoint(trackFix(0.0f, 0.0f));
    writer.finish();

    MpsPoint p1;
    p1.lat = 0x20000000;  // 45 degrees in semicircles
    p1.lon = static_cast<std::int32_t>(0xC0000000u);
    p1.hasAltitude = true;
    p1.altitude = 120.5;
    p1.hasTime = true;
    p1.time = 1777629600;
    p1.hasDepth = true;
    p1.depth = 3.25;
    MpsPoint p2;
    p2.lat = static_cast<std::int32_t>(0xE0000000u);
    p2.lon = static_cast<std::int32_t>(0x80000000u);  // 180 degrees wraps to -180
    Bytes expected = mpsbytes::mpsHeader();
    expected.record('T', mpsbytes::mpsTrack("Morning", {p1, p2}));
    expected.record('T', mpsbytes::mpsTrack("Evening", {MpsPoint()}));
    expected.append(mpsbytes::trailer());
    EXPECT_EQ(writtenBytes(stream), expected.data());
    EXPECT_EQ(expected.size(), 44u + 5 + 8 + 9 + 62 + 5 + 8 + 9 + 31 + 7);
}

TEST(MapSourceTrackWriter, TheHeaderAloneIsTheFixed44Bytes) {
    os::CBufferOutputStream stream(64);
    MapSourceTrackWriter writer(stream);
    writer.writeHeader();
    const std::vector<std::uint8_t> golden = {'M', 's', 'R',  'c', 'd', 0,   2,   0,    0,    0,   'D',
                                              'h', 0,   0x1A, 0,   0,   0,   'A', 0x9D, 0x01, 'O', 'V',
                                              0,   'J', 'a',  'n', ' ', ' ', '1', ' ',  '2',  '0', '2',
                                              '6', 0,   '1',  '2', ':', '0', '0', ':',  '0',  '0', 0};
    EXPECT_EQ(writtenBytes(stream), golden);
}

TEST(MapSourceTrackWriter, ANewTrackBeforeAnyPointKeepsTheOpenOne) {
    os::CBufferOutputStream stream(64);
    MapSourceTrackWriter writer(stream);
    writer.writeHeader();
    writer.beginTrack(u"First");
    const std::vector<std::uint8_t> before = writtenBytes(stream);
    writer.beginTrack(u"Second");
    EXPECT_EQ(writtenBytes(stream), before);
    writer.writePoint(trackFix(0.0f, 0.0f));
    writer.finish();

    Bytes expected = mpsbytes::mpsHeader();
    expected.record('T', mpsbytes::mpsTrack("First", {MpsPoint()}));
    expected.append(mpsbytes::trailer());
    EXPECT_EQ(writtenBytes(stream), expected.data());
}

TEST(MapSourceTrackWriter, LongNamesAreCutTo63BytesAndPointsNeedATrack) {
    os::CBufferOutputStream stream(64);
    MapSourceTrackWriter writer(stream);
    writer.writeHeader();
    writer.writePoint(trackFix(1.0f, 1.0f));  // no open track: nothing written
    EXPECT_EQ(stream.bytes().size(), 44u);
    os::String longName;
    for (int i = 0; i < 10; ++i) longName.appendChars(u"abcdefghij");
    writer.beginTrack(longName);
    writer.finish();

    std::string cut;
    for (int i = 0; i < 7; ++i) cut += "abcdefghij";
    cut.resize(63);
    Bytes expected = mpsbytes::mpsHeader();
    expected.record('T', mpsbytes::mpsTrack(cut, {}));
    expected.append(mpsbytes::trailer());
    EXPECT_EQ(writtenBytes(stream), expected.data());
}

}  // namespace
}  // namespace tracks
