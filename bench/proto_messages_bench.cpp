// Parsing and writing service messages with our message classes beside
// protoc's generated lite classes of the same schemas, on the same bytes:
// a speed-camera record stream (5,000 Warn records, each behind its one- or
// two-byte length), 1,000 cloud waypoints with names and descriptions in one
// Waypoints message, and 100,000 message headers, each behind a one-byte
// length.  protoc's side makes the bytes; before the runs our classes must
// read every record and write it back byte for byte.  Parsing takes each
// record into one reused message; writing sizes each message and writes it
// into a buffer made large enough once.  The bench prints MB/s of every run
// and, per kind, our time over protoc's (aim: at most 1.0x).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "CommonHeader.pb.h"
#include "RatioReporter.h"
#include "base/collections/ByteBuffer.h"
#include "base/streams/ProtobufStreams.h"
#include "base/text/String.h"
#include "cloud/Waypoints.pb.h"
#include "proto/CommonHeader.pb.h"
#include "proto/cloud/Waypoints.pb.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "speedcam/SpeedCamV2.pb.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The counts set how many records the makers below build, and main prints them beside the byte
// sizes. kHeaders also bounds the transaction ids, which run from 0 to 99,999.
constexpr int kRecords = 5000;
constexpr int kWaypoints = 1000;
constexpr int kHeaders = 100000;

// A stream of records, each behind its length: one byte below 0x80, else
// two, the first with its top bit set.
struct RecordStream {
    Bytes bytes;
    int count = 0;
};

// The two-byte form carries the high bits first: a length of 300 (0x12C) becomes 0x81, 0x2C, and
// 127 stays the single byte 0x7F. Fifteen bits are the limit, so a record may be at most 32,767
// bytes long. This is the bench's own framing and not a protobuf varint, which puts its low bits
// first.
void appendLength(Bytes& out, std::size_t length) {
    if (length < 0x80) {
        out.push_back(static_cast<std::uint8_t>(length));
    } else {
        out.push_back(static_cast<std::uint8_t>(0x80 | (length >> 8)));
        out.push_back(static_cast<std::uint8_t>(length & 0xFF));
    }
}

// The same encoding as appendLength, but into memory the caller has already sized. The two must
// stay in step, because writeRecords compares its output with the stream that appendLength framed.
// The return value is the place where the record itself goes.
std::uint8_t* writeLength(std::uint8_t* at, int length) {
    if (length < 0x80) {
        *at++ = static_cast<std::uint8_t>(length);
    } else {
        *at++ = static_cast<std::uint8_t>(0x80 | (length >> 8));
        *at++ = static_cast<std::uint8_t>(length & 0xFF);
    }
    return at;
}

// Calls f(data, length) for every record of the stream.
template <class F>
void forEachRecord(const Bytes& stream, F&& f) {
    // The stream must consist of whole records as appendRecord lays them down, since a length is
    // taken as it stands. An empty stream makes no call to f.
    const std::uint8_t* p = stream.data();
    const std::uint8_t* end = p + stream.size();
    while (p < end) {
        std::size_t length = *p++;
        // The top bit marks the two-byte form and is masked off before the bytes are joined: 0x81,
        // 0x2C gives (1 << 8) | 0x2C = 300.
        if (length >= 0x80) length = ((length & 0x7F) << 8) | *p++;
        f(p, length);
        p += length;
    }
}

// The length goes in front of the record, so the message is first serialized into a string of its
// own to learn its size. This is protoc's serializer, and its bytes are the reference that our
// classes are held to.
template <class Message>
void appendRecord(RecordStream& stream, const Message& message) {
    const std::string bytes = message.SerializeAsString();
    appendLength(stream.bytes, bytes.size());
    stream.bytes.insert(stream.bytes.end(), bytes.begin(), bytes.end());
    ++stream.count;
}

// Built on the first call and kept for the whole process, so both sides read the same bytes and
// references to them stay valid. The generator has a fixed seed; adding, removing or reordering a
// pick changes the records drawn after it, and results are then no longer comparable with earlier
// runs.
const RecordStream& speedCamStream() {
    static const RecordStream stream = [] {
        RecordStream s;
        std::mt19937 rng(107);
        // Gives 0 to n - 1, so n must not be zero. The plain remainder gives the same numbers with
        // any standard library, which the std distributions do not promise.
        auto pick = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
        protoc_lite::speedcam_v2::Warn warn;
        for (int i = 0; i < kRecords; ++i) {
            // One message serves for all records. Without the Clear, links and controllers would
            // pile up from record to record, and an end position once set would stay.
            warn.Clear();
            auto* at = warn.mutable_position();
            // The cast comes before the subtraction so that it is done in signed arithmetic: x
            // runs from -20,000,000 to 19,999,999, and the negative half exercises the encoding of
            // negative numbers.
            at->mutable_point()->set_x(static_cast<std::int32_t>(pick(40000000)) - 20000000);
            at->mutable_point()->set_y(static_cast<std::int32_t>(pick(20000000)));
            // n is drawn once, in the loop's initializer, and gives one to three links. Calling
            // pick in the condition would draw a new bound on each pass. The loops below follow
            // the same pattern.
            for (std::uint32_t l = 0, n = 1 + pick(3); l < n; ++l) {
                auto* link = at->add_links();
                link->set_link_id(pick(1u << 22));
                link->set_offset(pick(5000));
            }
            // About three records in ten have an end position, up to 19,999 units beyond the start
            // on either axis, with a single link that has no offset.
            if (pick(10) < 3) {
                auto* to = warn.mutable_end_position();
                to->mutable_point()->set_x(at->point().x() + static_cast<std::int32_t>(pick(20000)));
                to->mutable_point()->set_y(at->point().y() + static_cast<std::int32_t>(pick(20000)));
                to->add_links()->set_link_id(pick(1u << 22));
            }
            for (std::uint32_t c = 0, n = 1 + pick(2); c < n; ++c) {
                auto* controller = warn.add_controllers();
                controller->set_controller_code(static_cast<std::int32_t>(pick(100000)));
                controller->set_directions(pick(4));
                // One warning type from 0x101 to 0x108, and in about a quarter of the controllers
                // a second one from 0x301 to 0x308, so the repeated field occurs with one and with
                // two elements.
                controller->add_warning_types(0x101 + pick(8));
                if (pick(4) == 0) controller->add_warning_types(0x301 + pick(8));
                controller->set_speed_limit(30 + 10 * pick(10));
                for (std::uint32_t v = 0, m = pick(3); v < m; ++v) {
                    auto* limit = controller->add_vehicle_limits();
                    limit->set_vehicle_class(1 + pick(9));
                    limit->set_speed_limit(30 + 10 * pick(6));
                }
                for (std::uint32_t k = 0, m = pick(3); k < m; ++k) {
                    auto* scope = controller->add_scope();
                    scope->set_link_id(pick(1u << 22));
                    scope->set_from_offset(pick(1000));
                    // Half the scopes leave the end offset unset. Where it is set it lies between
                    // 1000 and 4999, past any start offset, which is at most 999.
                    if (pick(2)) scope->set_to_offset(1000 + pick(4000));
                }
                // Begin and end are drawn independently, so a span may end at an earlier hour than
                // it begins. The week days take any value of seven bits, 0 to 127.
                if (pick(10) < 3) {
                    auto* span = controller->mutable_time_span();
                    span->mutable_begin()->set_hour(pick(24));
                    span->mutable_begin()->set_minute(pick(60));
                    span->mutable_end()->set_hour(pick(24));
                    span->mutable_end()->set_minute(pick(60));
                    span->set_week_days(pick(128));
                }
            }
            appendRecord(s, warn);
        }
        return s;
    }();
    return stream;
}

// A single message with no length in front, unlike the two record streams: its size is that of the
// vector. It is built once, from a fixed seed, and shared by the parsing and writing runs of both
// sides.
const Bytes& waypointsMessage() {
    static const Bytes bytes = [] {
        // Names with plain ASCII, two-byte and three-byte UTF-8 characters, so string handling
        // meets more than one character width. The picks below use 6 as a literal, which must
        // match the number of entries here.
        static const char* const places[] = {
            "Z\u00fcrich Hauptbahnhof",
            "Caf\u00e9 de la Paix",
            "\u041c\u043e\u0441\u043a\u0432\u0430 \u0446\u0435\u043d\u0442\u0440",
            "Parking P3",
            "\u6771\u4eac\u99c5",
            "Lake view"};
        std::mt19937 rng(4711);
        auto pick = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
        protoc_lite::cloud::Waypoints waypoints;
        for (int i = 0; i < kWaypoints; ++i) {
            auto* waypoint = waypoints.add_waypoints();
            auto* info = waypoint->mutable_info();
            info->set_waypoint_type(pick(12));
            info->mutable_position()->set_x(static_cast<std::int32_t>(pick(40000000)) - 20000000);
            info->mutable_position()->set_y(static_cast<std::int32_t>(pick(20000000)));
            info->mutable_created()->set_seconds(1600000000u + pick(100000000));
            if (pick(2)) info->set_label_mode(pick(3));
            info->set_color(pick(1u << 24));
            // Quarter steps from 0 to 749.75, which a float holds exactly. About two thirds of the
            // waypoints have no elevation.
            if (pick(3) == 0) info->set_elevation(static_cast<float>(pick(3000)) / 4.0f);
            // The running number keeps the names distinct although only six places are shared
            // among them.
            waypoint->set_name(std::string(places[pick(6)]) + " " + std::to_string(i));
            std::string description = "Saved on the way: ";
            // Two to six places, with a comma after each but the last, which gets a full stop; the
            // descriptions thus differ in length from waypoint to waypoint.
            for (std::uint32_t w = 0, n = 2 + pick(5); w < n; ++w) {
                description += places[pick(6)];
                description += w + 1 < n ? ", " : ".";
            }
            waypoint->set_description(description);
            if (pick(5) == 0) waypoint->set_extra_text_1("+41 44 000 00 00");
        }
        const std::string s = waypoints.SerializeAsString();
        return Bytes(s.begin(), s.end());
    }();
    return bytes;
}

const RecordStream& headerStream() {
    static const RecordStream stream = [] {
        // The service ids have no package: protoc's enumeration is global.
        static const ::ServiceIds services[] = {::TRANSPORT, ::SERVICE_2,  ::CLOUD_SYNC,
                                                ::AUTH,      ::ONLINE_POI, ::NEWS};
        RecordStream s;
        std::mt19937 rng(2005);
        auto pick = [&rng](std::uint32_t n) { return static_cast<std::uint32_t>(rng() % n); };
        protoc_lite::common::MessageHeader header;
        for (int i = 0; i < kHeaders; ++i) {
            header.Clear();
            // The 6 must match the size of the services array.
            header.set_service_id(services[pick(6)]);
            header.set_message_id(static_cast<std::int32_t>(pick(40)));
            header.set_body_size(static_cast<std::int32_t>(pick(100000)));
            header.set_transaction_id(i);
            // About a quarter of the headers carry this field, with any 32-bit value, so the
            // lengths of the records vary.
            if (pick(4) == 0) header.set_aux_value(rng());
            appendRecord(s, header);
        }
        return s;
    }();
    return stream;
}

// Our classes must read every record of the three kinds and write it back
// as protoc wrote it; the bench measures nothing else.
bool oursAgree() {
    // The comparison runs once, on the first call, and its result is kept; every benchmark asks
    // for it through ready before its timed loop starts.
    static const bool agree = [] {
        // Taking the message by its base class lets one lambda check both record types. The same
        // object receives record after record, so anything left over from the previous one would
        // show up as differing bytes.
        auto sameRecords = [](const Bytes& stream, os::protobuf::Message& message) {
            bool same = true;
            forEachRecord(stream, [&](const std::uint8_t* data, std::size_t length) {
                os::ByteBuffer out;
                // Once a record fails, same stays false and the short circuit skips the work for
                // the rest. The size is compared before memcmp, so memcmp does not read past a
                // shorter output.
                same = same && os::protobuf::parseFromData(message, data, length) &&
                       os::protobuf::serializeToBuffer(message, out) && out.size() == length &&
                       std::memcmp(out.data(), data, length) == 0;
            });
            return same;
        };
        proto::speedcam_v2::Warn warn;
        proto::common::MessageHeader header;
        proto::cloud::Waypoints waypoints;
        os::ByteBuffer out;
        const Bytes& w = waypointsMessage();
        return sameRecords(speedCamStream().bytes, warn) && sameRecords(headerStream().bytes, header) &&
               os::protobuf::parseFromData(waypoints, w.data(), w.size()) &&
               os::protobuf::serializeToBuffer(waypoints, out) && out.size() == w.size() &&
               std::memcmp(out.data(), w.data(), w.size()) == 0;
    }();
    return agree;
}

// Marks the benchmark as failed when the check did not pass. The caller must return on false,
// before its loop.
bool ready(benchmark::State& state) {
    if (oursAgree()) return true;
    state.SkipWithError("our classes do not write back what protoc wrote");
    return false;
}

// --- parsing ---------------------------------------------------------------

template <class Message>
void oursParseRecords(benchmark::State& state, const Bytes& stream) {
    if (!ready(state)) return;
    Message message;
    for (auto _ : state) {
        // &= does not short-circuit, so a failed record does not stop the others from being parsed
        // and the work per iteration stays the same. Handing ok to DoNotOptimize keeps the
        // compiler from dropping the results.
        bool ok = true;
        forEachRecord(stream, [&](const std::uint8_t* data, std::size_t length) {
            ok &= os::protobuf::parseFromData(message, data, length);
        });
        benchmark::DoNotOptimize(ok);
    }
    // The count includes the length bytes between the records. It yields the bytes_per_second
    // counter that RateReporter collects.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// The same loop as oursParseRecords with only the parse call exchanged, so walking the stream
// costs both sides alike. A change to one loop belongs in the other too.
template <class Message>
void protocParseRecords(benchmark::State& state, const Bytes& stream) {
    if (!ready(state)) return;
    Message message;
    for (auto _ : state) {
        bool ok = true;
        forEachRecord(stream, [&](const std::uint8_t* data, std::size_t length) {
            ok &= message.ParseFromArray(data, static_cast<int>(length));
        });
        benchmark::DoNotOptimize(ok);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// The names of the benchmark functions matter: printRates puts them together from "Ours" or
// "Protoc", the kind and the step, and main passes them to printPair. A renamed function silently
// loses its row in the MB/s table.
void OursSpeedCamParse(benchmark::State& state) {
    oursParseRecords<proto::speedcam_v2::Warn>(state, speedCamStream().bytes);
}
BENCHMARK(OursSpeedCamParse)->Unit(benchmark::kMicrosecond);
void ProtocSpeedCamParse(benchmark::State& state) {
    protocParseRecords<protoc_lite::speedcam_v2::Warn>(state, speedCamStream().bytes);
}
BENCHMARK(ProtocSpeedCamParse)->Unit(benchmark::kMicrosecond);

// The whole message is parsed in one call, so there are no records to walk. The bytes are fetched
// before the loop, which keeps building them out of the timing.
void OursWaypointsParse(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& bytes = waypointsMessage();
    proto::cloud::Waypoints waypoints;
    for (auto _ : state)
        benchmark::DoNotOptimize(os::protobuf::parseFromData(waypoints, bytes.data(), bytes.size()));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(OursWaypointsParse)->Unit(benchmark::kMicrosecond);
void ProtocWaypointsParse(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& bytes = waypointsMessage();
    protoc_lite::cloud::Waypoints waypoints;
    for (auto _ : state)
        benchmark::DoNotOptimize(waypoints.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())));
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(ProtocWaypointsParse)->Unit(benchmark::kMicrosecond);

// With 100,000 small messages in an iteration, the fixed cost of a parse call weighs far more here
// than for the one large waypoints message.
void OursHeadersParse(benchmark::State& state) {
    oursParseRecords<proto::common::MessageHeader>(state, headerStream().bytes);
}
BENCHMARK(OursHeadersParse)->Unit(benchmark::kMicrosecond);
void ProtocHeadersParse(benchmark::State& state) {
    protocParseRecords<protoc_lite::common::MessageHeader>(state, headerStream().bytes);
}
BENCHMARK(ProtocHeadersParse)->Unit(benchmark::kMicrosecond);

// --- writing ---------------------------------------------------------------

// Each record parsed into a message of its own.
template <class Message, class Parse>
std::vector<Message> parsedRecords(const Bytes& stream, Parse&& parse) {
    // Each message is made in place at the end of the vector and then filled there. The order of
    // the stream is kept, which writeRecords needs to reproduce it.
    std::vector<Message> messages;
    forEachRecord(stream, [&](const std::uint8_t* data, std::size_t length) {
        messages.emplace_back();
        parse(messages.back(), data, length);
    });
    return messages;
}

// The result of the parse is dropped here, so callers go through ready first: it has already shown
// that our classes read these very records.
template <class Message>
std::vector<Message> oursRecords(const Bytes& stream) {
    return parsedRecords<Message>(stream, [](Message& m, const std::uint8_t* data, std::size_t length) {
        os::protobuf::parseFromData(m, data, length);
    });
}

template <class Message>
std::vector<Message> protocRecords(const Bytes& stream) {
    return parsedRecords<Message>(stream, [](Message& m, const std::uint8_t* data, std::size_t length) {
        m.ParseFromArray(data, static_cast<int>(length));
    });
}

// The overloads let writeRecords and writeWaypoints treat both families alike. The call does more
// than measure: protobuf's ByteSizeLong also stores the sizes of nested messages, which
// SerializeWithCachedSizesToArray then reads. A message must therefore be sized after its last
// change and before it is written.
int sizeOf(const os::protobuf::Message& m) { return m.ByteSize(); }
int sizeOf(const google::protobuf::MessageLite& m) { return static_cast<int>(m.ByteSizeLong()); }

// Writes every message behind its length; the buffer holds the whole stream.
template <class Message>
void writeRecords(benchmark::State& state, const std::vector<Message>& messages, const Bytes& stream) {
    // Exactly as large as the stream. Neither writeLength nor the serializers are given the end of
    // the buffer, so the messages must be the records of this very stream.
    Bytes out(stream.size());
    for (auto _ : state) {
        // Each iteration starts again at the front and overwrites the same bytes, so no allocation
        // of the output is timed.
        std::uint8_t* at = out.data();
        for (const Message& m : messages) {
            at = writeLength(at, sizeOf(m));
            at = m.SerializeWithCachedSizesToArray(at);
        }
        benchmark::DoNotOptimize(at);
    }
    // Compared after the loop, outside the timing, and so on the output of the last iteration. The
    // error keeps the run out of the MB/s table.
    if (out != stream) state.SkipWithError("wrote other bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * stream.size()));
}

// The messages are parsed while the argument is evaluated, before writeRecords starts its loop, so
// the timing covers sizing and writing alone.
void OursSpeedCamWrite(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& stream = speedCamStream().bytes;
    writeRecords(state, oursRecords<proto::speedcam_v2::Warn>(stream), stream);
}
BENCHMARK(OursSpeedCamWrite)->Unit(benchmark::kMicrosecond);
void ProtocSpeedCamWrite(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& stream = speedCamStream().bytes;
    writeRecords(state, protocRecords<protoc_lite::speedcam_v2::Warn>(stream), stream);
}
BENCHMARK(ProtocSpeedCamWrite)->Unit(benchmark::kMicrosecond);

// The two sides differ in how they parse, so the caller supplies that step; it runs once before
// the loop. The ready check comes first because the parse result is not looked at.
template <class Message, class Parse>
void writeWaypoints(benchmark::State& state, Parse&& parse) {
    if (!ready(state)) return;
    const Bytes& bytes = waypointsMessage();
    Message waypoints;
    parse(waypoints, bytes);
    Bytes out(bytes.size());
    for (auto _ : state) {
        // The returned size is not needed, as there is no length to write, but the call must stay:
        // the write below relies on the sizes it stores, and sizing is part of the measured work
        // as in writeRecords.
        sizeOf(waypoints);
        benchmark::DoNotOptimize(waypoints.SerializeWithCachedSizesToArray(out.data()));
    }
    if (out != bytes) state.SkipWithError("wrote other bytes");
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void OursWaypointsWrite(benchmark::State& state) {
    writeWaypoints<proto::cloud::Waypoints>(state, [](auto& m, const Bytes& b) {
        os::protobuf::parseFromData(m, b.data(), b.size());
    });
}
BENCHMARK(OursWaypointsWrite)->Unit(benchmark::kMicrosecond);
void ProtocWaypointsWrite(benchmark::State& state) {
    writeWaypoints<protoc_lite::cloud::Waypoints>(state, [](auto& m, const Bytes& b) {
        m.ParseFromArray(b.data(), static_cast<int>(b.size()));
    });
}
BENCHMARK(ProtocWaypointsWrite)->Unit(benchmark::kMicrosecond);

void OursHeadersWrite(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& stream = headerStream().bytes;
    writeRecords(state, oursRecords<proto::common::MessageHeader>(stream), stream);
}
BENCHMARK(OursHeadersWrite)->Unit(benchmark::kMicrosecond);
void ProtocHeadersWrite(benchmark::State& state) {
    if (!ready(state)) return;
    const Bytes& stream = headerStream().bytes;
    writeRecords(state, protocRecords<protoc_lite::common::MessageHeader>(stream), stream);
}
BENCHMARK(ProtocHeadersWrite)->Unit(benchmark::kMicrosecond);

// Keeps each run's bytes per second, by the run's name, for the summary.
class RateReporter final : public RatioReporter {
public:
    RateReporter() : RatioReporter(40) {}

    // Notes the rates first and then hands the runs on to the base class, which would otherwise
    // not see them, as this override takes its place.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // Keeps plain runs and medians and drops the other aggregates, such as mean and
            // standard deviation.
            if (run.run_type != Run::RT_Iteration && run.aggregate_name != "median") continue;
            const auto it = run.counters.find("bytes_per_second");
            // A median is stored under its own name, such as OursSpeedCamParse_median. Repetitions
            // share one name, so the last of them overwrites those before it.
            if (it != run.counters.end()) rates_[run.benchmark_name()] = it->second.value;
        }
        RatioReporter::ReportRuns(runs);
    }

    // An empty suffix selects the plain runs and "_median" the medians: "Ours" + "SpeedCam" +
    // "Parse" + "_median" is looked up as OursSpeedCamParse_median.
    void printRates(const std::string& suffix) const {
        static const char* const kinds[][2] = {{"speed-camera records", "SpeedCam"},
                                               {"cloud waypoints", "Waypoints"},
                                               {"message headers", "Headers"}};
        for (const auto& kind : kinds) {
            for (const char* step : {"Parse", "Write"}) {
                const auto ours = rates_.find(std::string("Ours") + kind[1] + step + suffix);
                const auto protoc = rates_.find(std::string("Protoc") + kind[1] + step + suffix);
                // A row needs both sides. If a filter left one out, its run failed or there were
                // no medians, the row is skipped and no half-filled one is printed.
                if (ours == rates_.end() || protoc == rates_.end()) continue;
                // Megabytes are decimal, so 250,000,000 bytes per second prints as 250.0. The
                // column widths match the heading that main prints.
                std::printf("%-40s %8.1f %8.1f\n", (std::string(kind[0]) + ", " + step + suffix).c_str(),
                            ours->second / 1e6, protoc->second / 1e6);
            }
        }
    }

private:
    std::map<std::string, double> rates_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize has removed the arguments it knows; anything left over is reported and ends the
    // program before the data is built.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Asking for the sizes builds all three data sets here, before the first benchmark runs.
    std::printf("%d speed-camera records (%zu bytes), %d waypoints (%zu bytes), %d headers (%zu bytes)\n",
                kRecords, speedCamStream().bytes.size(), kWaypoints, waypointsMessage().size(), kHeaders,
                headerStream().bytes.size());
    // The program carries on after this notice, but each benchmark then skips itself through
    // ready.
    if (!oursAgree()) std::printf("our classes do not write back what protoc wrote\n");
    RateReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-40s %8s %8s\n", "MB/s", "ours", "protoc");
    // The reporter has its rates only once the benchmarks have run. Medians exist only when
    // repetitions were asked for; without them the second pass prints nothing.
    for (const char* suffix : {"", "_median"}) reporter.printRates(suffix);
    std::printf("\n%-40s %7s %7s\n", "time, ours / protoc (aim <= 1.0x)", "real", "cpu");
    for (const std::string suffix : {"", "_median"}) {
        // The two names must match the registered functions, and the suffix picks plain runs or
        // medians as in printRates.
        reporter.printPair("speed-camera records, parse", "OursSpeedCamParse", "ProtocSpeedCamParse", suffix);
        reporter.printPair("speed-camera records, write", "OursSpeedCamWrite", "ProtocSpeedCamWrite", suffix);
        reporter.printPair("cloud waypoints, parse", "OursWaypointsParse", "ProtocWaypointsParse", suffix);
        reporter.printPair("cloud waypoints, write", "OursWaypointsWrite", "ProtocWaypointsWrite", suffix);
        reporter.printPair("message headers, parse", "OursHeadersParse", "ProtocHeadersParse", suffix);
        reporter.printPair("message headers, write", "OursHeadersWrite", "ProtocHeadersWrite", suffix);
    }
    benchmark::Shutdown();
    return 0;
}
