// The .wpt waypoint reader and writer: four header lines (the second names
// the datum), then one waypoint a line.
#include <cstdint>
#include <cstring>

#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Geo.h"
#include "base/text/String.h"
#include "tracks/exchange/ExchangeField.h"
#include "tracks/exchange/Ozi.h"
#include "tracks/exchange/OziText.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {

namespace {

constexpr std::uint32_t kWptFirstLine = 5;
constexpr float kWptMetresPerFoot = 0.3048f;
// The export factor. A height of 10 m is written as 32.80840 feet, and reading multiplies by
// 0.3048 to come back within a fraction of a millimetre.
constexpr float kWptFeetPerMetre = 3.28084f;
constexpr float kWptNoAltitudeFeet = -777.0f;
// A limit in bytes for the description; a text of fifty digits is cut to its first forty.
constexpr std::uint32_t kDescriptionBytes = 40;
constexpr std::uint32_t kWptNoLimit = 0xFFFFFFFFu;
// With this value the lines expected by the writer test carry five digits after the point, as in
// 55.75222.
constexpr std::int32_t kWptDecimals = 6;

class OziWaypointReader final : public WaypointReader {
public:
    explicit OziWaypointReader(std::unique_ptr<os::InputStream> input) : WaypointReader(std::move(input)) {}

    bool read(WaypointImportList& list) override {
        // The lines point into this local text, so nothing may keep an OziLine after read returns.
        const OziText text(stream());
        const char* position = text.begin();
        OziLine line;
        for (std::uint32_t number = 1; text.lineAt(position, line); ++number) {
            position = line.end;
            if (number == 2 && !OziText::isWgs84(line.begin, line.end)) {
                return false;
            }
            // Blank lines still advance number, so the header is found by position and not by
            // content.
            if (number < kWptFirstLine || line.isBlank()) {
                continue;
            }
            if (!readLine(line, list)) {
                return false;
            }
        }
        // A file without its datum line names no datum.
        return true;
    }

private:
    // False only when the list has no room left.
    static bool readLine(const OziLine& line, WaypointImportList& list) {
        OziFields fields(line);
        os::String name;
        double latitude = 0;
        double longitude = 0;
        // The record number is not used. A missing name needs no check here, because such a line
        // has no coordinates either and is dropped below.
        fields.skip(1);
        fields.readText(name);
        // Returning true skips the line and lets the import go on. The test stands before append
        // so that a bad line leaves no half-filled waypoint in the list.
        if (!fields.readDouble(latitude) || !fields.readDouble(longitude)) {
            return true;
        }
        Waypoint* waypoint = list.append();
        if (!waypoint) {
            return false;
        }
        waypoint->position = os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
        waypoint->name = name;
        double days = 0;
        // With a date of 0, or none, the waypoint keeps the time that append gave it.
        if (fields.readDouble(days) && days != 0) {
            waypoint->time = os::DateTime::fromOleDate(days);
        }
        // Symbol, status, map display format and the two colours.
        fields.skip(5);
        os::String description;
        fields.readText(description);
        // The description counts only when another field follows it. A record that ends with
        // "65535,ignored" gets none, while "65535,desc,0,0" keeps "desc". The check must come
        // after readText, which takes the description field itself off the count.
        if (fields.remaining() > 0) {
            waypoint->description = description;
        }
        // Pointer direction and display format.
        fields.skip(2);
        float proximity = 0;
        // A field that fails to parse is still taken, so after an unreadable proximity the
        // altitude is read from its own field.
        if (fields.readFloat(proximity)) {
            waypoint->proximity = proximity;
        }
        float feet = 0;
        if (fields.readFloat(feet)) {
            // -776 feet becomes -236.5248 m, while -777 and -800 both mark the altitude as
            // missing. A field that is not a number changes neither altitude nor flag, leaving
            // what append set.
            if (feet > kWptNoAltitudeFeet) {
                waypoint->altitude = feet * kWptMetresPerFoot;
                waypoint->flags &= ~Waypoint::kNoAltitude;
            } else {
                waypoint->altitude = 0;
                waypoint->flags |= Waypoint::kNoAltitude;
            }
        }
        return true;
    }
};

// Copies the bytes up to the terminating zero with no conversion, so the text must already be in
// the form the file needs.
void writeWptLiteral(os::DataWriter& writer, const char* text) {
    writer.writeBytes(text, static_cast<std::uint32_t>(std::strlen(text)));
}

class OziWaypointWriter final : public FormatWriter {
public:
    // Copies the list of pointers but not the waypoints, which have to outlive the writer.
    explicit OziWaypointWriter(const ExportContent& content) : waypoints_(content.waypoints) {}

    void write(os::OutputStream& stream) override {
        os::DataWriter writer(stream);
        writeWptLiteral(writer,
                        "OziExplorer Waypoint File Version 1.0\r\n"
                        "WGS 84\r\n"
                        "Reserved 2\r\n"
                        "Reserved 3\r\n");
        std::uint32_t number = 0;
        for (const Waypoint* waypoint : waypoints_) {
            if (!waypoint || waypoint->isRemoved()) {
                continue;
            }
            // The number grows only for waypoints that are written, so null and removed entries
            // leave no gap in the numbering.
            writeLine(writer, *waypoint, ++number);
        }
    }

    bool textSafe() const override { return false; }

private:
    static void writeLine(os::DataWriter& writer, const Waypoint& waypoint, std::uint32_t number) {
        ExchangeField::writeUnsigned(writer, number);
        writeWptLiteral(writer, ",");
        // An unnamed waypoint takes its record number as its name, giving a line that starts
        // "2,2,".
        if (waypoint.name.isEmpty()) {
            ExchangeField::writeUnsigned(writer, number);
        } else {
            ExchangeField::writeText(writer, waypoint.name, kWptNoLimit);
        }
        writeWptLiteral(writer, ",");
        // Latitude is y and is written first; the reader expects the same order.
        ExchangeField::writeDouble(writer, os::geo::unitsToDegrees(waypoint.position.y), kWptDecimals);
        writeWptLiteral(writer, ",");
        ExchangeField::writeDouble(writer, os::geo::unitsToDegrees(waypoint.position.x), kWptDecimals);
        writeWptLiteral(writer, ", ");
        // The epoch is how a record says it has no time.
        if (waypoint.time.isValid() && os::DateTime::compare(waypoint.time, os::DateTime::epoch) != 0) {
            ExchangeField::writeDouble(writer, waypoint.time.toOleDate(), kWptDecimals);
        }
        // Closes the date field and adds the five fields that the reader passes over with skip(5).
        // A waypoint without a time leaves a single blank in the date field, which reads back as
        // no date.
        writeWptLiteral(writer, ", 0, 1, 3,         0,     65535,");
        ExchangeField::writeText(writer, waypoint.description, kDescriptionBytes);
        writeWptLiteral(writer, ", 0, 0, ");
        ExchangeField::writeFloat(writer, waypoint.proximity, kWptDecimals);
        writeWptLiteral(writer, ", ");
        if (waypoint.hasAltitude()) {
            ExchangeField::writeFloat(writer, waypoint.altitude * kWptFeetPerMetre, kWptDecimals);
        } else {
            // Reads back as no altitude, since the reader accepts only values above -777.
            writeWptLiteral(writer, "-777");
        }
        writeWptLiteral(writer, "\r\n");
    }

    std::vector<const Waypoint*> waypoints_;
};

}  // namespace

std::unique_ptr<WaypointReader> makeOziWaypointReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<OziWaypointReader>(std::move(stream));
}

std::unique_ptr<FormatWriter> makeOziWaypointWriter(const ExportContent& content) {
    return std::make_unique<OziWaypointWriter>(content);
}

void addWptWaypointImportFormat(os::FormatList& list) {
    list.add(new FileFormat(os::TrText{u"OziExplorer waypoints", nullptr}, os::String(u"*.wpt"),
                            os::String(u"wpt"), makeWptDetector(), &makeOziWaypointReader));
}

void addWptWaypointExportFormat(os::FormatList& list) {
    list.add(new ExportFormat(os::TrText{u"OziExplorer waypoints", nullptr}, os::String(u"*.wpt"),
                              os::String(u"wpt"), &makeOziWaypointWriter));
}

}  // namespace tracks
