/*
 * Turns lines from the daemon, JSON reports or NMEA sentences, into remembered state and merges
 * that state into one position record on request. feed hands a line starting with '$' to
 * takeSentence; other lines are read by JsonReader, rewritten by rebuiltReport, unpacked by libgps
 * and stored as fix, sky or device flags. Fix, sky and GGA figures are kept apart with their own
 * arrival times, so position can drop one as stale and still use another. No lock is taken here,
 * so a caller that feeds and asks from different threads must keep the calls from overlapping.
 */
#include "platform/GpsdReports.h"

#include <gps.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace platform {
namespace {

// Splits the valid bits between two sources: position takes these from the stored fix and the
// complement from the stored sky. A new field filled by takePosition has to be listed here, or its
// bit is masked away.
constexpr std::uint32_t kFixFields = kGpsValidUtcTime | kGpsValidLatitude | kGpsValidLongitude |
                                     kGpsValidSpeed | kGpsValidHeading | kGpsValidMagneticVariation |
                                     kGpsValidAltitudeSeaLevel | kGpsValidAltitudeEllipsoid;

// Metres per second in one knot.
constexpr double kKnotMetresPerSecond = 1852.0 / 3600.0;

bool usable(double value) { return std::isfinite(value); }

// A float field from a double the daemon may have left NaN or sent out of
// any float's range.
bool floatField(double value, float& field) {
    // The limit lies below the largest float, about 3.4e38, so the cast stays defined. On failure
    // the field keeps its former value and the caller leaves its valid bit clear.
    if (!usable(value) || std::fabs(value) > 1e30) return false;
    field = static_cast<float>(value);
    return true;
}

// Clamps before the cast, because converting a double outside the integer's range is undefined.
// The fraction is cut toward zero: with limits -90 and 90, 38.9 gives 38 and 95.0 gives 90. NaN
// and infinity give 0.
std::int32_t whole(double value, double low, double high) {
    if (!usable(value)) return 0;
    if (value < low) value = low;
    if (value > high) value = high;
    return static_cast<std::int32_t>(value);
}

// Zero or negative seconds count as no time, which covers a timespec left cleared. On false, out
// is untouched, since it is first written after gmtime_r has succeeded.
bool utcOf(const timespec& time, SystemTime& out) {
    // Years beyond four digits say nothing a fix can use.
    if (time.tv_sec <= 0 || time.tv_sec > 253402300799LL) return false;
    const std::time_t seconds = time.tv_sec;
    std::tm fields{};
    if (gmtime_r(&seconds, &fields) == nullptr) return false;
    // tm counts years from 1900 and months from 0, so June 2026 arrives as 126 and 5.
    out.year = static_cast<std::uint16_t>(fields.tm_year + 1900);
    out.month = static_cast<std::uint16_t>(fields.tm_mon + 1);
    out.dayOfWeek = static_cast<std::uint16_t>(fields.tm_wday);
    out.day = static_cast<std::uint16_t>(fields.tm_mday);
    out.hour = static_cast<std::uint16_t>(fields.tm_hour);
    out.minute = static_cast<std::uint16_t>(fields.tm_min);
    out.second = static_cast<std::uint16_t>(fields.tm_sec);
    const long nanoseconds = time.tv_nsec;
    // A nanosecond part outside one second costs the milliseconds but not the whole time;
    // 250000000 gives 250.
    out.milliseconds =
        static_cast<std::uint16_t>(nanoseconds >= 0 && nanoseconds < 1000000000L ? nanoseconds / 1000000 : 0);
    return true;
}

// The daemon's client-side parser can loop for ever on some malformed lines
// (an object opened where a key belongs, for one).  So a line reaches it only
// rebuilt: parsed here as strict JSON of bounded depth, then written out
// again with just the members the mapping reads, each checked to be a plain
// number, a bounded string or a boolean.  A line that is not such JSON is no
// report.
struct JsonValue {
    enum class Type { Null, Boolean, Number, String, Array, Object };
    Type type = Type::Null;
    std::string text;  // numbers and strings as written, true/false
    // Objects: keys[i] names values[i].  Arrays: values alone.
    std::vector<std::string> keys;
    // A vector may be declared of the still incomplete JsonValue, which is what lets the type
    // contain itself.
    std::vector<JsonValue> values;

    // The first member of the name; null when there is none.
    const JsonValue* member(const char* name) const {
        // The first of duplicate names wins. Arrays and scalars have no keys, so the lookup gives
        // null for them and callers need no type check beforehand.
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (keys[i] == name) return &values[i];
        return nullptr;
    }
};

// A recursive descent over the characters from at_ up to end_, with no terminating zero needed. A
// method that returns false may leave its output half filled, so a failed read has to be discarded
// as a whole, as feed does.
class JsonReader {
public:
    JsonReader(const char* text, std::size_t length) : at_(text), end_(text + length) {}

    bool readDocument(JsonValue& out) {
        if (!readValue(out, 0)) return false;
        skipSpace();
        // Anything but white space after the first value fails the line, so two objects on one
        // line are refused.
        return at_ == end_;
    }

private:
    // Counts nested containers and so bounds the recursion: six brackets deep is read, a seventh
    // is refused. A device list needs three, the report, its array and the device in it.
    static constexpr int kMaxDepth = 6;
    // Holds for one object or array, not for the whole line; the 257th item fails the line.
    static constexpr std::size_t kMaxItems = 256;

    void skipSpace() {
        while (at_ != end_ && (*at_ == ' ' || *at_ == '\t' || *at_ == '\r' || *at_ == '\n')) ++at_;
    }

    // Moves on only after a full match. What follows the word is not looked at here, so "nullx"
    // fails at the caller's next check for a comma, a bracket or the end.
    bool literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end_ - at_) < length || std::strncmp(at_, word, length) != 0)
            return false;
        at_ += length;
        return true;
    }

    // Appends to out, which therefore has to come in empty. Raw control characters are refused, so
    // a string that passes has none below 0x20.
    bool readString(std::string& out) {
        if (at_ == end_ || *at_ != '"') return false;
        ++at_;
        while (at_ != end_ && *at_ != '"') {
            const unsigned char c = static_cast<unsigned char>(*at_);
            if (c < 0x20) return false;
            if (c == '\\') {
                // Escapes are allowed, but nothing the mapping reads needs
                // one, so the string keeps a mark that fails its checks.
                if (++at_ == end_) return false;
                if (*at_ == 'u') {
                    // Stops on the last of the four hex digits; the step shared by both branches
                    // then moves past it.
                    for (int i = 0; i < 4; ++i)
                        if (++at_ == end_ || !std::isxdigit(static_cast<unsigned char>(*at_))) return false;
                } else if (std::strchr("\"\\/bfnrt", *at_) == nullptr) {
                    return false;
                }
                out.push_back('\\');
            } else {
                out.push_back(static_cast<char>(c));
            }
            ++at_;
        }
        // The loop ends at the closing quote or at the end of the input; the second means the
        // string was never closed.
        if (at_ == end_) return false;
        ++at_;
        return true;
    }

    // Checks the JSON number grammar and keeps the characters as sent, without converting them.
    // The length is not limited here but by ReportWriter.
    bool readNumber(std::string& out) {
        const char* start = at_;
        if (at_ != end_ && *at_ == '-') ++at_;
        if (at_ == end_ || !std::isdigit(static_cast<unsigned char>(*at_))) return false;
        // A leading zero stands alone: of "012" just the "0" is taken, and the caller then fails
        // on the "1".
        if (*at_ == '0') {
            ++at_;
        } else {
            while (at_ != end_ && std::isdigit(static_cast<unsigned char>(*at_))) ++at_;
        }
        if (at_ != end_ && *at_ == '.') {
            ++at_;
            if (at_ == end_ || !std::isdigit(static_cast<unsigned char>(*at_))) return false;
            while (at_ != end_ && std::isdigit(static_cast<unsigned char>(*at_))) ++at_;
        }
        if (at_ != end_ && (*at_ == 'e' || *at_ == 'E')) {
            ++at_;
            if (at_ != end_ && (*at_ == '+' || *at_ == '-')) ++at_;
            if (at_ == end_ || !std::isdigit(static_cast<unsigned char>(*at_))) return false;
            while (at_ != end_ && std::isdigit(static_cast<unsigned char>(*at_))) ++at_;
        }
        out.assign(start, at_);
        return true;
    }

    // depth is the number of containers around this value. out must be fresh, since its type is
    // set only for the kinds that are not null.
    bool readValue(JsonValue& out, int depth) {
        skipSpace();
        if (at_ == end_) return false;
        switch (*at_) {
        case '{': {
            if (depth == kMaxDepth) return false;
            out.type = JsonValue::Type::Object;
            ++at_;
            skipSpace();
            // The empty object is settled here because the loop below insists on a key. The same
            // insistence makes a comma before the closing brace fail.
            if (at_ != end_ && *at_ == '}') {
                ++at_;
                return true;
            }
            for (;;) {
                if (out.values.size() == kMaxItems) return false;
                skipSpace();
                std::string key;
                if (!readString(key)) return false;
                skipSpace();
                if (at_ == end_ || *at_ != ':') return false;
                ++at_;
                JsonValue value;
                if (!readValue(value, depth + 1)) return false;
                // Key and value are added together once the value has been read, which keeps
                // keys[i] paired with values[i].
                out.keys.push_back(std::move(key));
                out.values.push_back(std::move(value));
                skipSpace();
                if (at_ == end_) return false;
                if (*at_ == '}') break;
                if (*at_ != ',') return false;
                ++at_;
            }
            ++at_;
            return true;
        }
        case '[': {
            if (depth == kMaxDepth) return false;
            out.type = JsonValue::Type::Array;
            ++at_;
            skipSpace();
            if (at_ != end_ && *at_ == ']') {
                ++at_;
                return true;
            }
            for (;;) {
                if (out.values.size() == kMaxItems) return false;
                JsonValue value;
                // After a comma a value must follow: in "[1,]" the closing bracket reaches the
                // number case and fails there.
                if (!readValue(value, depth + 1)) return false;
                out.values.push_back(std::move(value));
                skipSpace();
                if (at_ == end_) return false;
                if (*at_ == ']') break;
                if (*at_ != ',') return false;
                ++at_;
            }
            ++at_;
            return true;
        }
        case '"':
            out.type = JsonValue::Type::String;
            return readString(out.text);
        case 't':
            out.type = JsonValue::Type::Boolean;
            out.text = "true";
            return literal("true");
        case 'f':
            out.type = JsonValue::Type::Boolean;
            out.text = "false";
            return literal("false");
        case 'n':
            // The type stays Null, so the writer, which asks for a definite type, treats the
            // member as if it were missing.
            return literal("null");
        default:
            // Whatever has not matched so far must be a number; a stray character fails on its
            // first digit check.
            out.type = JsonValue::Type::Number;
            return readNumber(out.text);
        }
    }

    const char* at_;
    const char* end_;
};

// Writes the members the mapping reads, in the daemon's own form.
class ReportWriter {
public:
    // The object stays open until finish adds its brace. Class and member names go out unescaped,
    // so they have to be plain literals.
    explicit ReportWriter(const char* reportClass) {
        out_ = std::string("{\"class\":\"") + reportClass + "\"";
    }

    void number(const JsonValue& object, const char* name) {
        // A missing member, another type or an overlong number is left out of the line without
        // failing the report. The digits are copied as text, so no precision is lost on the way.
        const JsonValue* value = object.member(name);
        // Long digit runs say nothing a position needs.
        if (value == nullptr || value->type != JsonValue::Type::Number || value->text.size() > 24) return;
        key(name);
        out_ += value->text;
    }
    void integer(const JsonValue& object, const char* name) {
        const JsonValue* value = object.member(name);
        // Six characters, sign included, keep the value between -99999 and 999999, well inside an
        // int.
        if (value == nullptr || value->type != JsonValue::Type::Number || value->text.size() > 6) return;
        // "1e3" and "2.0" are proper JSON numbers but not plain integers, so they are left out.
        if (value->text.find_first_of(".eE") != std::string::npos) return;
        key(name);
        out_ += value->text;
    }
    void boolean(const JsonValue& object, const char* name) {
        const JsonValue* value = object.member(name);
        if (value == nullptr || value->type != JsonValue::Type::Boolean) return;
        key(name);
        out_ += value->text;
    }
    // Times and device paths: printable, without escapes, bounded.
    void text(const JsonValue& object, const char* name, std::size_t limit) {
        const JsonValue* value = object.member(name);
        if (value == nullptr || value->type != JsonValue::Type::String || value->text.size() > limit) return;
        // A backslash here is the mark readString leaves for an escape. With it, quotes and bytes
        // above 0x7E refused, the text can be copied between quotes without escaping.
        for (char c : value->text)
            if (c == '\\' || c == '"' || static_cast<unsigned char>(c) > 0x7E) return;
        key(name);
        out_ += '"';
        out_ += value->text;
        out_ += '"';
    }
    // Opens an array member; close with closeArray.
    void openArray(const char* name) {
        key(name);
        out_ += '[';
        first_ = true;
    }
    void openItem() {
        // Commas between items follow first_, while commas between members follow the last
        // character written, in key.
        if (!first_) out_ += ',';
        first_ = false;
        out_ += '{';
    }
    void itemClass(const char* reportClass) { out_ += std::string("\"class\":\"") + reportClass + "\""; }
    void closeItem() {
        out_ += '}';
        first_ = false;
    }
    void closeArray() {
        out_ += ']';
        first_ = false;
    }
    std::string finish() { return out_ + "}"; }

private:
    void key(const char* name) {
        // Right after an opening brace or bracket no comma is due. After a finished member the
        // text ends in a digit, a letter, a quote or a closing bracket, and the next name needs
        // one.
        const char last = out_.empty() ? '{' : out_.back();
        if (last != '{' && last != '[') out_ += ',';
        out_ += '"';
        out_ += name;
        out_ += "\":";
    }

    std::string out_;
    bool first_ = true;
};

// The rebuilt form of a report the mapping reads; empty for any other.
std::string rebuiltReport(const JsonValue& report, GpsdReports::Report& kind) {
    const JsonValue* reportClass = report.member("class");
    if (report.type != JsonValue::Type::Object || reportClass == nullptr ||
        reportClass->type != JsonValue::Type::String)
        return std::string();
    const std::string& name = reportClass->text;
    if (name == "TPV") {
        // kind is set before the report is known to be complete. It counts only when the returned
        // text is not empty, which feed checks first.
        kind = GpsdReports::Report::Position;
        ReportWriter out("TPV");
        out.integer(report, "mode");
        out.integer(report, "status");
        out.text(report, "time", 40);
        for (const char* field : {"lat", "lon", "altHAE", "altMSL", "track", "magvar", "speed"})
            out.number(report, field);
        return out.finish();
    }
    if (name == "SKY") {
        kind = GpsdReports::Report::Sky;
        ReportWriter out("SKY");
        for (const char* field : {"hdop", "vdop", "pdop"}) out.number(report, field);
        const JsonValue* satellites = report.member("satellites");
        // A sky report without a satellite list is dropped, so it cannot replace a stored sky that
        // has one.
        if (satellites == nullptr || satellites->type != JsonValue::Type::Array) return std::string();
        out.openArray("satellites");
        std::size_t taken = 0;
        for (const JsonValue& satellite : satellites->values) {
            if (satellite.type != JsonValue::Type::Object) continue;
            // Takes the first MAXCHANNELS objects, as many as the library's skyview array holds,
            // and ignores the rest. Entries that are not objects are skipped without counting.
            if (taken++ == MAXCHANNELS) break;
            out.openItem();
            out.integer(satellite, "PRN");
            for (const char* field : {"el", "az", "ss"}) out.number(satellite, field);
            out.boolean(satellite, "used");
            out.closeItem();
        }
        out.closeArray();
        return out.finish();
    }
    if (name == "DEVICES") {
        kind = GpsdReports::Report::Devices;
        ReportWriter out("DEVICES");
        const JsonValue* devices = report.member("devices");
        if (devices == nullptr || devices->type != JsonValue::Type::Array) return std::string();
        out.openArray("devices");
        std::size_t taken = 0;
        for (const JsonValue& device : devices->values) {
            if (device.type != JsonValue::Type::Object) continue;
            // The same bound as for satellites, here the capacity of the library's device list.
            if (taken++ == MAXUSERDEVS) break;
            out.openItem();
            out.itemClass("DEVICE");
            // One less than the library's path size leaves room for the terminating zero. A longer
            // path is left out, but its device still counts in the list.
            out.text(device, "path", GPS_PATH_MAX - 1);
            out.text(device, "activated", 40);
            out.closeItem();
        }
        out.closeArray();
        return out.finish();
    }
    if (name == "DEVICE") {
        // Shares its kind with the device list; feed tells the two apart by the flags the parser
        // sets.
        kind = GpsdReports::Report::Devices;
        ReportWriter out("DEVICE");
        out.text(report, "path", GPS_PATH_MAX - 1);
        out.text(report, "activated", 40);
        return out.finish();
    }
    return std::string();
}

// The comma-separated fields of an NMEA sentence "$<body>*HH" whose
// checksum holds; none for anything else.
std::vector<std::string> sentenceFields(const char* line, std::size_t length) {
    while (length > 0 && (line[length - 1] == '\r' || line[length - 1] == '\n')) --length;
    // The shortest form that passes is "$*HH", four characters once the line end is cut. The
    // checks below index from both ends and rely on this.
    if (length < 4 || line[0] != '$' || line[length - 3] != '*') return {};
    unsigned sum = 0;
    // Covers the characters between '$' and the '*' three from the end. A second '*' in between
    // would make the end of the body doubtful, so it fails the sentence.
    for (std::size_t i = 1; i + 3 < length; ++i) {
        if (line[i] == '*') return {};
        sum ^= static_cast<unsigned char>(line[i]);
    }
    unsigned given = 0;
    const char* check = line + length - 2;
    // Both characters must be hex digits: from_chars stops early on anything else and the pointer
    // test fails. For "$A,B*2F" the sum is 0x41 ^ 0x2C ^ 0x42 = 0x2F, which matches.
    if (std::from_chars(check, check + 2, given, 16).ptr != check + 2 || given != sum) return {};
    // Starts with one empty field and adds another at each comma, so empty fields keep their place
    // and the indexes in takeSentence hold: "A,,B" gives three.
    std::vector<std::string> fields(1);
    for (std::size_t i = 1; i + 3 < length; ++i) {
        if (line[i] == ',')
            fields.emplace_back();
        else
            fields.back() += line[i];
    }
    return fields;
}

// A whole field of digits only, or a decimal with at most one point.
bool fieldNumber(const std::string& field, double& value) {
    // An empty field is how a sentence leaves a value out, so it must not read as 0.
    if (field.empty() || field.size() > 16) return false;
    std::size_t points = 0;
    for (char c : field) {
        if (c == '.')
            ++points;
        else if (c < '0' || c > '9')
            return false;
    }
    if (points > 1) return false;
    // The loop above has kept out signs, exponents and words such as "inf", which from_chars would
    // accept. Unlike strtod, from_chars does not depend on the locale's decimal point.
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    return error == std::errc() && end == field.data() + field.size() && std::isfinite(value);
}

}  // namespace

// Keeps the libgps type within this source. The structure is large, so one is allocated with the
// object and reused for each report.
struct GpsdReports::Parsed {
    gps_data_t data;
};

// The extra character is for the zero that feed puts after a line of full length.
GpsdReports::GpsdReports() : parsed_(std::make_unique<Parsed>()), line_(new char[kMaxLineLength + 1]) {}

// Defined here, where Parsed is complete, because unique_ptr needs the full type to delete it.
GpsdReports::~GpsdReports() = default;

// Returns the kind of report that was stored, or Other when the line changed nothing. nowMs must
// come from the same clock as the time later given to position.
GpsdReports::Report GpsdReports::feed(const char* line, std::size_t length, std::uint64_t nowMs) {
    if (length == 0 || length > kMaxLineLength) return Report::Other;
    if (line[0] == '$') return takeSentence(line, length, nowMs);
    JsonValue report;
    if (!JsonReader(line, length).readDocument(report)) return Report::Other;
    Report kind = Report::Other;
    const std::string rebuilt = rebuiltReport(report, kind);
    // Checked again because rebuilding can lengthen a line: a device sent as {} comes out as
    // {"class":"DEVICE"}.
    if (rebuilt.empty() || rebuilt.size() > kMaxLineLength) return Report::Other;
    // The parser wants a terminated, writable line.
    std::memcpy(line_.get(), rebuilt.data(), rebuilt.size());
    line_[rebuilt.size()] = '\0';

    gps_data_t& data = parsed_->data;
    // The order matters: zero everything first, then let the clear calls set the fix and the
    // dilution values to NaN. The other way round, a missing magvar or hdop would be 0 and pass as
    // a valid value. Clearing also keeps values of the previous report out of this one.
    std::memset(&data, 0, sizeof data);
    gps_clear_fix(&data.fix);
    gps_clear_dop(&data.dop);
    if (gps_unpack(line_.get(), &data) != 0) return Report::Other;

    switch (kind) {
    case Report::Position:
        // The set flags tell what the parser really filled in; without the expected one the stored
        // state stays as it was.
        if ((data.set & MODE_SET) == 0) return Report::Other;
        takePosition(*parsed_, nowMs);
        break;
    case Report::Sky:
        if ((data.set & SATELLITE_SET) == 0) return Report::Other;
        takeSky(*parsed_, nowMs);
        break;
    case Report::Devices:
        if ((data.set & DEVICELIST_SET) != 0) {
            // An empty list is a valid answer and means there is no receiver.
            hasDevice_ = data.devices.ndevices > 0;
        } else if ((data.set & DEVICE_SET) != 0) {
            // A device report names one device that came or went.
            hasDevice_ = data.dev.activated.tv_sec != 0 || data.dev.activated.tv_nsec != 0;
        } else {
            return Report::Other;
        }
        // Until the first device report arrives, position marks the hardware as off, as it does
        // when no receiver is listed.
        deviceKnown_ = true;
        break;
    // rebuiltReport returns no text for these kinds, so they do not get this far; they are named
    // to complete the switch.
    case Report::Other:
    case Report::Sentence:
        break;
    }
    return kind;
}

// Builds a new fix and replaces the stored one whole. A speed missing from this report is
// therefore not carried over from the last, and a report without a fix clears the earlier
// position.
void GpsdReports::takePosition(const Parsed& parsed, std::uint64_t nowMs) {
    const gps_data_t& data = parsed.data;
    GpsPosition fix;
    const gps_fix_t& in = data.fix;
    if ((data.set & TIME_SET) != 0 && utcOf(in.time, fix.utcTime)) fix.validFields |= kGpsValidUtcTime;
    const bool located = in.mode >= MODE_2D;
    // Latitude and longitude are accepted as a pair or not at all, and only from a 2D fix upward.
    if (located && (data.set & LATLON_SET) != 0 && usable(in.latitude) && usable(in.longitude) &&
        std::fabs(in.latitude) <= 90 && std::fabs(in.longitude) <= 180) {
        fix.latitude = in.latitude;
        fix.longitude = in.longitude;
        fix.validFields |= kGpsValidLatitude | kGpsValidLongitude;
    }
    // The daemon reports metres per second and the record holds knots: 1.0 becomes about 1.94.
    if ((data.set & SPEED_SET) != 0 && floatField(in.speed / kKnotMetresPerSecond, fix.speed))
        fix.validFields |= kGpsValidSpeed;
    if ((data.set & TRACK_SET) != 0 && floatField(in.track, fix.heading)) fix.validFields |= kGpsValidHeading;
    // Has no set flag to test, so it relies on the NaN left by gps_clear_fix when the report gave
    // no variation.
    if (floatField(in.magnetic_var, fix.magneticVariation)) fix.validFields |= kGpsValidMagneticVariation;
    // A 2D fix has no measured height. The two altitudes are tested separately, since a report may
    // carry just one.
    if ((data.set & ALTITUDE_SET) != 0 && in.mode >= MODE_3D) {
        if (floatField(in.altMSL, fix.altitudeSeaLevel)) fix.validFields |= kGpsValidAltitudeSeaLevel;
        if (floatField(in.altHAE, fix.altitudeEllipsoid)) fix.validFields |= kGpsValidAltitudeEllipsoid;
    }
    fix.fixType = in.mode == MODE_3D   ? kGpsFixType3D
                  : in.mode == MODE_2D ? kGpsFixType2D
                                       : kGpsFixTypeUnknown;
    // The quality depends on having a fix first; the differential status is looked at only then,
    // and a fix without a status counts as plain GPS.
    if (!located)
        fix.fixQuality = kGpsFixQualityUnknown;
    else if ((data.set & STATUS_SET) != 0 && in.status == STATUS_DGPS_FIX)
        fix.fixQuality = kGpsFixQualityDifferential;
    else
        fix.fixQuality = kGpsFixQualityGps;
    fix_ = fix;
    fixAt_ = nowMs;
    hasFix_ = true;
}

// Like takePosition, replaces the stored record whole, so satellites that are no longer reported
// disappear.
void GpsdReports::takeSky(const Parsed& parsed, std::uint64_t nowMs) {
    const gps_data_t& data = parsed.data;
    GpsPosition sky;
    // A dilution value missing from the report is still NaN from gps_clear_dop, so it fails here
    // and gets no valid bit.
    if (floatField(data.dop.pdop, sky.positionDop)) sky.validFields |= kGpsValidPositionDop;
    if (floatField(data.dop.hdop, sky.horizontalDop)) sky.validFields |= kGpsValidHorizontalDop;
    if (floatField(data.dop.vdop, sky.verticalDop)) sky.validFields |= kGpsValidVerticalDop;

    int visible = data.satellites_visible;
    // Keeps the loop inside skyview whatever count the parser gives.
    if (visible < 0) visible = 0;
    if (visible > MAXCHANNELS) visible = MAXCHANNELS;
    std::uint32_t used = 0;
    std::uint32_t listed = 0;
    for (int i = 0; i < visible; ++i) {
        const satellite_t& satellite = data.skyview[i];
        if (satellite.used) {
            if (used < kGpsMaxSatellites)
                sky.satellitesUsedPrns[used] = static_cast<std::uint16_t>(satellite.PRN);
            // Counts on after the PRN array is full, so satelliteCount may be larger than the
            // number of PRNs stored.
            ++used;
        }
        // Goes on instead of leaving the loop, so that used satellites further down the list are
        // still counted.
        if (listed == kGpsMaxSatellites) continue;
        sky.satellitesInViewPrns[listed] = static_cast<std::uint16_t>(satellite.PRN);
        sky.satellitesInViewElevation[listed] = whole(satellite.elevation, -90, 90);
        sky.satellitesInViewAzimuth[listed] = whole(satellite.azimuth, 0, 359);
        sky.satellitesInViewSnr[listed] = whole(satellite.ss, 0, 99);
        ++listed;
    }
    sky.satelliteCount = used;
    sky.satellitesInView = listed;
    // Valid even when no satellite is used; position checks for a count of 0 before it prefers
    // this count to the sentence's.
    sky.validFields |= kGpsValidSatelliteCount | kGpsValidSatellitesUsedPrns;
    if (listed > 0)
        sky.validFields |= kGpsValidSatellitesInView | kGpsValidSatellitesInViewPrns |
                           kGpsValidSatellitesInViewElevation | kGpsValidSatellitesInViewAzimuth |
                           kGpsValidSatellitesInViewSnr;
    sky_ = sky;
    skyAt_ = nowMs;
    hasSky_ = true;
}

// Takes just the satellite count and the horizontal dilution from a GGA sentence; time and place
// come from the JSON reports. "$GPGGA" and "$GNGGA" both match, as the first two letters are not
// compared.
GpsdReports::Report GpsdReports::takeSentence(const char* line, std::size_t length, std::uint64_t nowMs) {
    const std::vector<std::string> fields = sentenceFields(line, length);
    // Any talker's GGA: $--GGA,time,lat,N,lon,E,quality,satellites,hdop,...
    if (fields.size() < 9 || fields[0].size() != 5 || fields[0].compare(2, 3, "GGA") != 0)
        return Report::Other;
    GpsPosition gga;
    double number = 0;
    // Field 7 is the number of satellites in use: "08" gives 8. An empty field or a number above
    // 99 leaves the count unset.
    if (fieldNumber(fields[7], number) && number <= 99) {
        gga.satelliteCount = static_cast<std::uint32_t>(number);
        gga.validFields |= kGpsValidSatelliteCount;
    }
    if (fieldNumber(fields[8], number) && floatField(number, gga.horizontalDop))
        gga.validFields |= kGpsValidHorizontalDop;
    // A sentence with neither figure leaves the earlier one in place, to age out by its own time.
    if (gga.validFields == 0) return Report::Other;
    gga_ = gga;
    ggaAt_ = nowMs;
    hasGga_ = true;
    return Report::Sentence;
}

// Builds the answer anew from whatever is still young enough. With nothing fresh, no valid bits
// are added and the device flag alone tells the state.
GpsPosition GpsdReports::position(std::uint64_t nowMs, std::uint32_t maximumAge) const {
    GpsPosition out;
    if (!deviceKnown_ || !hasDevice_) out.dataFlags |= kGpsDataHardwareOff;
    // With a maximum age of 2000, a fix of 1500 ms is used and one of 2001 ms is dropped. The
    // subtraction is unsigned, so a nowMs slightly before the arrival time wraps to a huge age and
    // counts as stale.
    if (hasFix_ && nowMs - fixAt_ <= maximumAge) {
        // The values below are copied whether valid or not; the bits tell a reader which to use.
        out.validFields |= fix_.validFields & kFixFields;
        out.utcTime = fix_.utcTime;
        out.latitude = fix_.latitude;
        out.longitude = fix_.longitude;
        out.speed = fix_.speed;
        out.heading = fix_.heading;
        out.magneticVariation = fix_.magneticVariation;
        out.altitudeSeaLevel = fix_.altitudeSeaLevel;
        out.altitudeEllipsoid = fix_.altitudeEllipsoid;
        out.fixQuality = fix_.fixQuality;
        out.fixType = fix_.fixType;
    }
    if (hasSky_ && nowMs - skyAt_ <= maximumAge) {
        // Added to the bits of the fix, not assigned, so both sets survive when both reports are
        // fresh.
        out.validFields |= sky_.validFields & ~kFixFields;
        out.positionDop = sky_.positionDop;
        out.horizontalDop = sky_.horizontalDop;
        out.verticalDop = sky_.verticalDop;
        out.satelliteCount = sky_.satelliteCount;
        out.satellitesInView = sky_.satellitesInView;
        std::memcpy(out.satellitesUsedPrns, sky_.satellitesUsedPrns, sizeof out.satellitesUsedPrns);
        std::memcpy(out.satellitesInViewPrns, sky_.satellitesInViewPrns, sizeof out.satellitesInViewPrns);
        std::memcpy(out.satellitesInViewElevation, sky_.satellitesInViewElevation,
                    sizeof out.satellitesInViewElevation);
        std::memcpy(out.satellitesInViewAzimuth, sky_.satellitesInViewAzimuth,
                    sizeof out.satellitesInViewAzimuth);
        std::memcpy(out.satellitesInViewSnr, sky_.satellitesInViewSnr, sizeof out.satellitesInViewSnr);
    }
    // Has to come after the sky block, because it fills only the gaps that block left in out.
    if (hasGga_ && nowMs - ggaAt_ <= maximumAge) {
        // What the sky report gives wins; a sky report that marks no
        // satellite as used says less than the receiver's own count.
        if ((out.validFields & kGpsValidHorizontalDop) == 0 &&
            (gga_.validFields & kGpsValidHorizontalDop) != 0) {
            out.horizontalDop = gga_.horizontalDop;
            out.validFields |= kGpsValidHorizontalDop;
        }
        // A sky count of 5 stays even if the sentence says 8; a sky count of 0, or a stale sky,
        // gives way to the 8.
        const bool skyCounts = (out.validFields & kGpsValidSatelliteCount) != 0 && out.satelliteCount > 0;
        if (!skyCounts && (gga_.validFields & kGpsValidSatelliteCount) != 0) {
            out.satelliteCount = gga_.satelliteCount;
            out.validFields |= kGpsValidSatelliteCount;
        }
    }
    return out;
}

}  // namespace platform
