#include "tracks/exchange/MapSourceWriters.h"

#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/text/Locale.h"
#include "tracks/exchange/MapSourceRecords.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {

namespace {

// MapSource texts hold at most this many bytes before their zero.
constexpr std::size_t kMpsTextBytes = 255;
constexpr std::size_t kUnlimited = static_cast<std::size_t>(-1);
constexpr std::uint32_t kWaypointClass = 0;
constexpr std::uint32_t kRoutePointClass = 12;
// Home and Work as the store keeps them, whatever the interface language.
constexpr char16_t kHomeName[] = u"Home";
constexpr char16_t kWorkName[] = u"Work";

std::int32_t lengthWithoutTrailingSpaces(const os::String& text) {
    std::uint32_t length = text.length();
    while (length > 0 && *text.charAt(length - 1) == u' ') {
        --length;
    }
    return static_cast<std::int32_t>(length);
}

bool sameName(const os::String& a, const os::String& b) {
    return os::Locale::compareNoCase(a.c_str(), lengthWithoutTrailingSpaces(a), b.c_str(),
                                     lengthWithoutTrailingSpaces(b)) == 0;
}

// The name, with "(n)" behind it when n earlier names equal it.
os::String numberedName(const os::String& name, std::int32_t earlier) {
    if (earlier == 0) {
        return name;
    }
    return name.concat(os::String::format(u"(%i)", earlier));
}

std::int32_t earlierWaypointsNamed(const std::vector<const Waypoint*>& waypoints, std::size_t index) {
    std::int32_t count = 0;
    for (std::size_t i = 0; i < index; ++i) {
        if (waypoints[i] && sameName(waypoints[i]->name, waypoints[index]->name)) {
            ++count;
        }
    }
    return count;
}

bool isWritten(const Waypoint* waypoint) {
    return waypoint && !waypoint->isRemoved() && !waypoint->name.isEmpty();
}

void writeFlagByte(os::DataWriter& writer, bool flag) { writer.writeBytes(flag ? "\x01" : "", 1); }

// A presence byte and, only when present, the double.
void writeOptionalDouble(os::DataWriter& writer, bool present, double value) {
    writeFlagByte(writer, present);
    if (present) {
        writeDouble(writer, value);
    }
}

// The body written into memory first, so the record's length is exact.
void writeRecord(os::DataWriter& writer, char type, const os::CBufferOutputStream& body) {
    writer.writeU32(body.bytes().size());
    writer.writeBytes(&type, 1);
    writer.writeBytes(body.bytes().data(), body.bytes().size());
}

// The fixed runs between a database waypoint's class and its position.
void writeFixedRuns(os::DataWriter& writer) {
    writer.writeRepeated(0xFF, 8);
    writer.writeRepeated(0, 2);
    writer.writeRepeated(0xFF, 4);
}

void writeMpsWaypoint(os::DataWriter& out, const Waypoint& waypoint, const os::String& name) {
    os::CBufferOutputStream body(128);
    os::DataWriter writer(body);
    writeTerminated(writer, encodeText(name, false, kMpsTextBytes));
    writer.writeRepeated(0, 9);
    writer.writeRepeated(0xFF, 12);
    writer.writeRepeated(0, 2);
    writer.writeRepeated(0xFF, 4);
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(waypoint.position.y)));
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(waypoint.position.x)));
    writeFlagByte(writer, waypoint.hasAltitude());
    writeDouble(writer, waypoint.hasAltitude() ? waypoint.altitude : 0.0);
    writer.writeRepeated(0, 1);
    writeTerminated(writer, encodeText(waypoint.description, false, kMpsTextBytes));
    writeFlagByte(writer, waypoint.proximity != 0);
    writeDouble(writer, waypoint.proximity);
    const auto labelMode = static_cast<std::uint8_t>(waypoint.labelMode());
    writer.writeBytes(&labelMode, 1);
    writer.writeRepeated(0, 3);
    writer.writeBytes(&waypoint.extraByte, 1);
    writer.writeRepeated(0, 3);
    writer.writeU16(static_cast<std::uint16_t>(waypoint.type()));
    writer.writeRepeated(0, 6);
    const bool hasDepth = (waypoint.flags & Waypoint::kHasDepth) != 0;
    writeFlagByte(writer, hasDepth);
    writeDouble(writer, waypoint.depth);
    writer.writeRepeated(0, 7);
    writeRecord(out, 'W', body);
}

// What a database waypoint record holds beyond the fixed values.
struct GdbPoint {
    std::uint32_t pointClass = kWaypointClass;
    os::Point position;
    bool hasAltitude = false;
    double altitude = 0;
    os::String comment;
    bool hasProximity = false;
    double proximity = 0;
    std::uint32_t labelMode = 0;
    std::uint32_t type = 0;
    bool hasDepth = false;
    double depth = 0;
    os::String notes;
    bool hasTemperature = false;
    double temperature = 0;
    bool hasTime = false;
    std::uint32_t time = 0;
};

void writeGdbWaypoint(os::DataWriter& out, const os::String& name, const GdbPoint& point) {
    os::CBufferOutputStream body(128);
    os::DataWriter writer(body);
    writeTerminated(writer, encodeText(name, true, kUnlimited));
    writer.writeU32(point.pointClass);
    writer.writeRepeated(0, 9);
    writeFixedRuns(writer);
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(point.position.y)));
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(point.position.x)));
    writeOptionalDouble(writer, point.hasAltitude, point.altitude);
    writeTerminated(writer, encodeText(point.comment, true, kUnlimited));
    writeOptionalDouble(writer, point.hasProximity, point.proximity);
    writer.writeU32(point.labelMode);
    writer.writeU32(0);  // colour
    writer.writeU32(point.type);
    writer.writeU32(0);
    writeOptionalDouble(writer, point.hasDepth, point.depth);
    writer.writeRepeated(0, 7);
    writer.writeU32(1);  // one note text
    writeTerminated(writer, encodeText(point.notes, true, kUnlimited));
    writer.writeRepeated(0, 2);
    writeOptionalDouble(writer, point.hasTemperature, point.temperature);
    writeFlagByte(writer, point.hasTime);
    if (point.hasTime) {
        writer.writeU32(point.time);
    }
    writer.writeRepeated(0, 6);
    writeRecord(out, 'W', body);
}

void writeCorner(os::DataWriter& writer, std::int32_t x, std::int32_t y) {
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(y)));
    writer.writeU32(static_cast<std::uint32_t>(unitsToSemicircles(x)));
    writeFlagByte(writer, false);
}

// The maximum corner, then the minimum one.
void writeBox(os::DataWriter& writer, const os::Point* points, std::uint32_t count) {
    std::int32_t minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (std::uint32_t i = 1; i < count; ++i) {
        minX = points[i].x < minX ? points[i].x : minX;
        maxX = points[i].x > maxX ? points[i].x : maxX;
        minY = points[i].y < minY ? points[i].y : minY;
        maxY = points[i].y > maxY ? points[i].y : maxY;
    }
    writeCorner(writer, maxX, maxY);
    writeCorner(writer, minX, minY);
}

}  // namespace

void MpsWaypointWriter::write(os::OutputStream& stream) {
    os::DataWriter writer(stream);
    writeMpsHeader(writer);
    const std::vector<const Waypoint*>& waypoints = content_.waypoints;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        if (isWritten(waypoints[i])) {
            writeMpsWaypoint(writer, *waypoints[i],
                             numberedName(waypoints[i]->name, earlierWaypointsNamed(waypoints, i)));
        }
    }
    writeTrailer(writer);
}

void GdbWaypointWriter::write(os::OutputStream& stream) {
    os::DataWriter writer(stream);
    writeGdbHeader(writer);
    const std::vector<const Waypoint*>& waypoints = content_.waypoints;
    for (std::size_t i = 0; i < waypoints.size(); ++i) {
        const Waypoint* waypoint = waypoints[i];
        if (!isWritten(waypoint)) {
            continue;
        }
        const bool special =
            waypoint->name.equals(os::String(kHomeName)) || waypoint->name.equals(os::String(kWorkName));
        GdbPoint point;
        point.position = waypoint->position;
        point.hasAltitude = waypoint->hasAltitude();
        point.altitude = waypoint->altitude;
        point.comment = waypoint->description;
        point.hasProximity = waypoint->proximity != 0;
        point.proximity = waypoint->proximity;
        point.labelMode = static_cast<std::uint32_t>(waypoint->labelMode());
        point.type = static_cast<std::uint32_t>(waypoint->type());
        point.hasDepth = (waypoint->flags & Waypoint::kHasDepth) != 0;
        point.depth = waypoint->depth;
        point.notes = waypoint->notes;
        point.hasTemperature = (waypoint->flags & Waypoint::kHasTemperature) != 0;
        point.temperature = waypoint->temperature;
        point.hasTime = waypoint->time.isValid();
        point.time = point.hasTime ? waypoint->time.toUnixTime() : 0;
        writeGdbWaypoint(writer,
                         special ? waypoint->name
                                 : numberedName(waypoint->name, earlierWaypointsNamed(waypoints, i)),
                         point);
    }
    writeTrailer(writer);
}

void GdbRouteWriter::write(os::OutputStream& stream) {
    os::DataWriter writer(stream);
    writeGdbHeader(writer);
    const app::RouteDescription* route = content_.route;
    const std::uint32_t count = route ? route->points.size() : 0;
    if (count == 0) {
        writeTrailer(writer);
        return;
    }
    const std::uint32_t time = exportTime_ != 0 ? exportTime_ : os::DateTime(true).toUnixTime();

    // Every point's name numbered over the route's points before it.
    std::vector<os::String> names;
    std::vector<os::Point> positions;
    names.reserve(count);
    positions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const app::RoutePlanPoint& point = route->points[i];
        std::int32_t earlier = 0;
        for (std::uint32_t j = 0; j < i; ++j) {
            earlier += sameName(route->points[j].name, point.name) ? 1 : 0;
        }
        names.push_back(numberedName(point.name, earlier));
        positions.push_back(point.position());
    }

    const bool startNamed =
        (static_cast<std::uint32_t>(route->points[0].flags) & app::RoutePointRecord::kPlanPointBit) != 0;
    for (std::uint32_t i = startNamed ? 0 : 1; i < count; ++i) {
        GdbPoint point;
        point.pointClass = kRoutePointClass;
        point.position = positions[i];
        point.hasTime = true;
        point.time = time;
        writeGdbWaypoint(writer, names[i], point);
    }

    if (count >= 2) {
        const std::int64_t start = stream.tell();
        writer.writeU32(0);
        writer.writeBytes("R", 1);
        writeTerminated(writer, encodeText(route->name.isEmpty() ? os::String(u"GoTo") : route->name, true,
                                           kUnlimited));
        writer.writeRepeated(0, 2);  // spare, box present
        writeBox(writer, positions.data(), count);
        writer.writeU32(count);
        for (std::uint32_t k = 0; k < count; ++k) {
            const bool last = k + 1 == count;
            writeTerminated(writer, encodeText(names[k], true, kUnlimited));
            writer.writeRepeated(0, 9);
            writer.writeRepeated(0xFF, 12);
            writer.writeRepeated(0, 2);
            writer.writeRepeated(0xFF, 4);
            writer.writeRepeated(0, 1);
            writer.writeBytes("\x03", 1);
            writer.writeRepeated(0, 3);
            writer.writeRepeated(0xFF, 4);
            writer.writeRepeated(0, 10);
            writer.writeU32(last ? 0 : 2);
            if (!last) {
                writeCorner(writer, positions[k].x, positions[k].y);
                writeCorner(writer, positions[k + 1].x, positions[k + 1].y);
                writeFlagByte(writer, false);
                writeBox(writer, &positions[k], 2);
            } else {
                writeFlagByte(writer, true);
            }
            writer.writeRepeated(0xFF, 8);
            writer.writeRepeated(0, 2);
        }
        const bool hasDescription = !route->secondDescription.isEmpty();
        writer.writeU32(hasDescription ? 1 : 0);
        if (hasDescription) {
            writeTerminated(writer, encodeText(route->secondDescription, true, kUnlimited));
        }
        writer.writeRepeated(0, 6);
        const std::int64_t end = stream.tell();
        stream.seek(start, os::kSeekBegin);
        writer.writeU32(static_cast<std::uint32_t>(end - start - 5));
        stream.seek(end, os::kSeekBegin);
    }
    writeTrailer(writer);
}

// --- Entries ----------------------------------------------------------------

namespace {

std::unique_ptr<FormatWriter> makeMpsWaypointWriter(const ExportContent& content) {
    return std::make_unique<MpsWaypointWriter>(content);
}
std::unique_ptr<FormatWriter> makeGdbWaypointWriter(const ExportContent& content) {
    return std::make_unique<GdbWaypointWriter>(content);
}
std::unique_ptr<FormatWriter> makeGdbRouteWriter(const ExportContent& content) {
    return std::make_unique<GdbRouteWriter>(content);
}

constexpr os::TrText kGdbExportName{u"Garmin GPS database", nullptr};
constexpr os::TrText kMpsExportName{u"MapSource Document", nullptr};

}  // namespace

void addGdbWaypointExportFormat(os::FormatList& list) {
    list.add(new ExportFormat(kGdbExportName, u"*.gdb", u"gdb", &makeGdbWaypointWriter));
}

void addMpsWaypointExportFormat(os::FormatList& list) {
    list.add(new ExportFormat(kMpsExportName, u"*.mps", u"mps", &makeMpsWaypointWriter));
}

void addGdbRouteExportFormat(os::FormatList& list) {
    list.add(new ExportFormat(kGdbExportName, u"*.gdb", u"gdb", &makeGdbRouteWriter));
}

}  // namespace tracks
