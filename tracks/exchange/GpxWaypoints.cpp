/*
 * Reads waypoints from GPX text, writes them as GPX text and adds both directions to the format
 * lists. Reading walks the document node by node, collects the raw child texts of a wpt and parses
 * them into a record once its end tag is reached. Writing builds the text in a string and passes
 * it to the stream in pieces. Both sides spell out the same element names, so a name changed in
 * appendWaypoint has to change in slotFor too.
 */
#include <string>

#include "base/datetime/DateTime.h"
#include "base/streams/Stream.h"
#include "base/system/Geo.h"
#include "base/text/Tokenizer.h"
#include "base/text/XmlReader.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/exchange/GpxText.h"
#include "tracks/waypoints/Waypoint.h"

namespace tracks {

namespace {

// The texts of a waypoint's children that the record takes; the last
// occurrence wins.
struct WaypointTexts {
    os::String ele;
    os::String name;
    os::String desc;
    os::String time;
    os::String temperature;
    os::String proximity;
    os::String depth;
    os::String type;

    // Returns the place for an element's text, or null for an element the record does not take.
    // Names are matched whole, prefix included. The pointer leads into this object and is good
    // only as long as it lives.
    os::String* slotFor(const os::String& element) {
        if (element == u"ele") return &ele;
        if (element == u"name") return &name;
        if (element == u"desc") return &desc;
        if (element == u"time") return &time;
        if (element == u"gpxx:Temperature") return &temperature;
        if (element == u"gpxx:Proximity") return &proximity;
        if (element == u"gpxx:Depth") return &depth;
        if (element == u"OrvalisWaypointType") return &type;
        return nullptr;
    }
};

class GpxWaypointReader final : public WaypointReader {
public:
    explicit GpxWaypointReader(std::unique_ptr<os::InputStream> stream)
        : WaypointReader(std::move(stream)), lexer_(this->stream()), xml_(lexer_) {
        os::XMLReader::setUpLexer(lexer_);
    }

    // Starts from the top on each call. The result is true even when the document breaks off; the
    // list then holds the waypoints completed before that.
    bool read(WaypointImportList& list) override {
        xml_.clearAttributes();
        xml_.clearName();
        // The stream goes back first, so that the restarted lexer begins at the first byte.
        stream().seek(0, os::kSeekBegin);
        lexer_.restart();
        while (xml_.readNode()) {
            const bool start = xml_.nodeType() == os::XMLReader::kElementStart;
            if ((!start && xml_.nodeType() != os::XMLReader::kEmptyElement) || !(xml_.name() == u"wpt"))
                continue;
            os::String text;
            double latitude = 0;
            double longitude = 0;
            // The attributes have to be taken before readChildren moves the reader on to other
            // nodes. A waypoint lacking either coordinate, or with one that does not parse, is not
            // placed.
            const bool placed = xml_.attribute(u"lat", text) && parseGpxDouble(text, latitude) &&
                                xml_.attribute(u"lon", text) && parseGpxDouble(text, longitude);
            WaypointTexts texts;
            // Children are read even for a waypoint that is not placed, which brings the reader
            // past its end tag. An empty element has no end tag to look for, so it skips this. A
            // waypoint that is cut off ends the loop before it is appended.
            if (start && !readChildren(texts)) break;
            if (placed) fill(*list.append(), latitude, longitude, texts);
        }
        return true;
    }

private:
    // False when the input ends before the waypoint's end tag.
    bool readChildren(WaypointTexts& texts) {
        for (;;) {
            if (!xml_.readNode()) return false;
            if (xml_.nodeType() == os::XMLReader::kElementEnd && xml_.name() == u"wpt") return true;
            if (xml_.nodeType() == os::XMLReader::kElementStart) {
                // Depth is not tracked, so elements nested in extensions are found just like
                // direct children. A container without a slot is simply walked into.
                if (os::String* slot = texts.slotFor(xml_.name())) xml_.readElementText(*slot);
            }
        }
    }

    static void fill(Waypoint& waypoint, double latitude, double longitude, const WaypointTexts& texts) {
        // x holds the longitude and y the latitude, the reverse of the order in the arguments.
        waypoint.position = os::Point{os::geo::degreesToUnits(longitude), os::geo::degreesToUnits(latitude)};
        if (!texts.name.isEmpty()) waypoint.name = texts.name;
        if (!texts.desc.isEmpty()) waypoint.description = texts.desc;
        // This flag works the other way round from the two below: it marks a missing altitude, so
        // it is cleared when one is read.
        if (parseGpxFloat(texts.ele, waypoint.altitude)) waypoint.flags &= ~Waypoint::kNoAltitude;
        // The time is assigned in either case, while an empty name or description leaves the
        // record's own value.
        waypoint.time = texts.time.isEmpty() ? os::DateTime() : os::DateTime::fromIso8601(texts.time);
        if (parseGpxFloat(texts.temperature, waypoint.temperature))
            waypoint.flags |= Waypoint::kHasTemperature;
        // Proximity has no flag; the writer takes 0 as none.
        parseGpxFloat(texts.proximity, waypoint.proximity);
        if (parseGpxFloat(texts.depth, waypoint.depth)) waypoint.flags |= Waypoint::kHasDepth;
        std::uint32_t type = 0;
        // The store takes a type beyond the last for damage, so such a type
        // from a file leaves the default.
        if (parseGpxUInt(texts.type, type) && type <= static_cast<std::uint32_t>(Waypoint::kLastType)) {
            waypoint.setType(static_cast<std::int32_t>(type));
        }
    }

    // Must stay above xml_: members are built in the order of declaration, and xml_ is built on
    // the lexer.
    os::Lexer lexer_;
    os::XMLReader xml_;
};

// Declares the gpxx prefix on the element itself, so the names inside it are bound right here.
constexpr const char* kExtensionOpen =
    "<gpxx:WaypointExtension xmlns:gpxx=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3\""
    " xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
    " xsi:schemaLocation=\"http://www.garmin.com/xmlschemas/GpxExtensions/v3"
    " http://www.garmin.com/xmlschemas/GpxExtensionsv3.xsd\">\n";

void appendWaypoint(std::string& text, const Waypoint& waypoint) {
    text += "<wpt lat=\"";
    appendGpxFixed(text, os::geo::unitsToDegrees(waypoint.position.y), 6);
    text += "\" lon=\"";
    appendGpxFixed(text, os::geo::unitsToDegrees(waypoint.position.x), 6);
    text += "\">";
    if (waypoint.hasAltitude()) {
        text += "<ele>";
        appendGpxFixed(text, waypoint.altitude, 6);
        text += "</ele>";
    }
    if (!waypoint.name.isEmpty()) {
        text += "<name>";
        // Name and description are free text and may hold markup characters, so they are escaped;
        // the numbers need no escaping.
        appendGpxEscaped(text, waypoint.name);
        text += "</name>";
    }
    if (!waypoint.description.isEmpty()) {
        text += "<desc>";
        appendGpxEscaped(text, waypoint.description);
        text += "</desc>";
    }
    if (waypoint.time.isValid()) {
        text += "<time>";
        appendGpxUtf8(text, waypoint.time.formatIso8601());
        text += "</time>";
    }
    const bool hasTemperature = (waypoint.flags & Waypoint::kHasTemperature) != 0;
    const bool hasDepth = (waypoint.flags & Waypoint::kHasDepth) != 0;
    // Temperature, depth or a nonzero proximity opens this block. The type is written inside it
    // and does not open it by itself.
    if (hasTemperature || waypoint.proximity != 0 || hasDepth) {
        text += "<extensions>\n";
        text += kExtensionOpen;
        if (hasTemperature) {
            text += "<gpxx:Temperature>";
            appendGpxFixed(text, waypoint.temperature, 6);
            text += "</gpxx:Temperature>";
        }
        if (waypoint.proximity != 0) {
            text += "<gpxx:Proximity>";
            appendGpxFixed(text, waypoint.proximity, 6);
            text += "</gpxx:Proximity>";
        }
        if (hasDepth) {
            text += "<gpxx:Depth>";
            appendGpxFixed(text, waypoint.depth, 6);
            text += "</gpxx:Depth>";
        }
        text += "<gpxx:Extensions><OrvalisWaypointType>" + std::to_string(waypoint.type()) +
                "</OrvalisWaypointType></gpxx:Extensions></gpxx:WaypointExtension>\n</extensions>\n";
    }
    text += "</wpt>\n";
}

class GpxWaypointWriter final : public FormatWriter {
public:
    explicit GpxWaypointWriter(const ExportContent& content) : content_(content) {}
    void write(os::OutputStream& stream) override { writeGpxWaypoints(stream, content_, os::DateTime(true)); }
    bool textSafe() const override { return true; }

private:
    // A copy of the content, but its waypoints are pointers, so the records must outlive the
    // writer.
    ExportContent content_;
};

}  // namespace

std::unique_ptr<WaypointReader> makeGpxWaypointReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<GpxWaypointReader>(std::move(stream));
}

std::unique_ptr<FormatWriter> makeGpxWaypointWriter(const ExportContent& content) {
    return std::make_unique<GpxWaypointWriter>(content);
}

// The time for the header comes from the caller. Empty content still gives a whole document,
// header and end tag.
void writeGpxWaypoints(os::OutputStream& stream, const ExportContent& content, const os::DateTime& time) {
    std::string text = gpxHeaderText(time);
    for (const Waypoint* waypoint : content.waypoints) {
        // Null entries and removed waypoints are passed over.
        if (waypoint && !waypoint->isRemoved()) appendWaypoint(text, *waypoint);
        // Written in pieces, so a large store never sits in memory twice.
        if (text.size() >= 65536) {
            // The size is checked after a waypoint is added, so a piece can exceed 65536 bytes by
            // part of one waypoint. The text must be cleared afterwards, or the piece would be
            // written again.
            os::OutputStream::writeAll(stream, text.data(), static_cast<std::uint32_t>(text.size()));
            text.clear();
        }
    }
    // Goes out together with whatever the loop has left over.
    text += "</gpx>";
    os::OutputStream::writeAll(stream, text.data(), static_cast<std::uint32_t>(text.size()));
}

void addGpxWaypointImportFormat(os::FormatList& list) {
    // The factory is passed by address and not called, so adding the format makes no reader.
    list.add(new FileFormat(os::TrText{u"GPX Document", nullptr}, u"*.gpx", u"gpx", makeGpxDetector(),
                            &makeGpxWaypointReader));
}

void addGpxWaypointExportFormat(os::FormatList& list) {
    list.add(
        new ExportFormat(os::TrText{u"GPX Document", nullptr}, u"*.gpx", u"gpx", &makeGpxWaypointWriter));
}

}  // namespace tracks
