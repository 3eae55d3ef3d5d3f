// Whatever bytes stand where a speed-camera database keeps its records: the
// reader must walk them to their end or stop at a damaged record, each
// record it hands out must write back to bytes that read to the same
// message, and the tables the database reader applies to a record must
// keep to their ranges.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "base/collections/ByteBuffer.h"
#include "base/datetime/DateTime.h"
#include "base/streams/ProtobufStreams.h"
#include "proto/speedcam/SpeedCamTables.h"
#include "proto/speedcam/SpeedCamV2.pb.h"
#include "proto/speedcam/WarnRecords.h"

namespace {

using namespace proto::speedcam_v2;

void fuzzCheck(bool condition) {
    if (!condition) std::abort();
}

bool sameBytes(const os::ByteBuffer& a, const os::ByteBuffer& b) {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void checkRewrite(const Warn& warn) {
    os::ByteBuffer first;
    fuzzCheck(os::protobuf::serializeToBuffer(warn, first));
    fuzzCheck(static_cast<int>(first.size()) == warn.ByteSize());
    Warn again;
    fuzzCheck(os::protobuf::parseFromData(again, first.data(), first.size()));
    os::ByteBuffer second;
    fuzzCheck(os::protobuf::serializeToBuffer(again, second));
    fuzzCheck(sameBytes(first, second));
}

os::DateTime clock(int dayOfWeek, int hour, int minute) {
    os::DateTime t;
    t.dayOfWeek = dayOfWeek;
    t.hour = hour;
    t.minute = minute;
    return t;
}

void checkController(const Controller& controller) {
    fuzzCheck(directionsCode(controller.directions()) <= 3);
    for (int i = 0; i < controller.warning_types_size(); ++i) {
        const std::optional<std::int32_t> type =
            warningTypeOfCode(controller.warning_types(i), controller.has_speed_limit());
        if (!type) continue;
        fuzzCheck(*type >= 0 && *type <= 41);
        fuzzCheck(controller.has_speed_limit() ||
                  (*type != kSpeedWarningType && *type != kAverageSpeedWarningType));
    }
    for (const proto::speedcam::VehicleSpeedLimit& limit : controller.vehicle_limits()) {
        const std::optional<std::int32_t> routingClass =
            proto::speedcam::routingClassOfVehicleClass(limit.vehicle_class());
        fuzzCheck(!routingClass || (*routingClass >= 0 && *routingClass <= 7));
    }
    for (const ScopeLink& scope : controller.scope())
        fuzzCheck(scope.has_to_offset() || scopeEndOffset(scope) == 0xFFFF);
    const os::TimeRule period = controllerPeriod(controller);
    fuzzCheck(period.weekdays >= 1 && period.weekdays <= 0x7F);
    fuzzCheck(period.start.month == 0 && period.start.day == 0 && period.end.month == 0 &&
              period.end.day == 0);
    for (int day = 0; day < 7; ++day) {
        // Both ends of a period lie outside it, whichever way it runs.
        fuzzCheck(!controllerActs(period, clock(day, period.start.hour, period.start.minute)));
        fuzzCheck(!controllerActs(period, clock(day, period.end.hour, period.end.minute)));
        if (!(period.weekdays >> day & 1)) fuzzCheck(!controllerActs(period, clock(day, 12, 0)));
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    WarnRecordReader reader(data, size);
    Warn warn;
    WarnRecordReader::Status status;
    std::size_t offset = reader.offset();
    while ((status = reader.next(warn)) == WarnRecordReader::Status::Record) {
        // Every record moves the read on, so it ends.
        fuzzCheck(reader.offset() > offset && reader.offset() <= size);
        offset = reader.offset();
        checkRewrite(warn);
        for (const Controller& controller : warn.controllers()) checkController(controller);
    }
    if (status == WarnRecordReader::Status::End) {
        fuzzCheck(reader.offset() == size);
    } else {
        fuzzCheck(reader.offset() == offset && offset < size);
        fuzzCheck(reader.next(warn) == status && reader.offset() == offset);
    }
    return 0;
}
