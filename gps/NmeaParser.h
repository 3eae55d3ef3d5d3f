// The NMEA-0183 sentence parser: turns received byte chunks into validated
// sentences and, for the sentences we know, into records handed to a
// sentence handler.  Every known sentence is described once by a layout (its
// header and the type of each field) and one generic field reader fills any
// record from its layout.  A sentence may be split over chunks: the
// unfinished tail of one chunk waits in the caller's pending buffer.
#pragma once

#include <cstdint>

#include "gps/GpsRecords.h"

namespace os {
class InputStream;
}

namespace gps {

// The numbers identify the types inside a layout.
enum class NmeaFieldType : std::uint8_t {
    Status = 1,     // "A" or "V"
    Latitude = 2,   // 2 degree digits, then minutes
    Longitude = 3,  // 3 degree digits, then minutes
    Time = 4,       // hhmm, then seconds
    Char = 5,       // one character of the field's set
    FixedInt = 6,   // optional "-", exactly n digits
    Real = 7,       // optional "-", digits, optional "." and digits
    Text = 13,      // text characters, the first 16 kept
    Count = 15,     // digits, no sign
};

struct NmeaFieldSpec {
    NmeaFieldType type;
    std::uint8_t digits;  // of FixedInt
    const char* charset;  // of Char
};

// What the header of a validated sentence says.
struct NmeaSentenceHeader {
    std::int32_t startKind;   // 1 "$", 2 "!"
    std::int32_t headerKind;  // 1 standard, 3 proprietary ("P" + manufacturer)
    GpsFixedText talker;      // standard only
    GpsFixedText name;
    GpsFixedText manufacturer;  // proprietary only
};

// One known sentence.  Built once while statics are initialised (constant
// initialisation: no order among them) and only read afterwards, so any
// number of parsers share them.
class NmeaSentenceLayout {
public:
    static constexpr std::uint32_t kMaxFields = 16;
    static constexpr std::int32_t kStandard = 1;
    static constexpr std::int32_t kProprietary = 3;

    constexpr explicit NmeaSentenceLayout(std::int32_t headerKind) : headerKind_(headerKind) {}

    constexpr NmeaSentenceLayout& setTalker(const char* text) {
        talker_ = fixedText(text, talkerSet_);
        return *this;
    }
    constexpr NmeaSentenceLayout& setName(const char* text) {
        name_ = fixedText(text, nameSet_);
        return *this;
    }
    constexpr NmeaSentenceLayout& setManufacturer(const char* text) {
        manufacturer_ = fixedText(text, manufacturerSet_);
        return *this;
    }
    constexpr NmeaSentenceLayout& addField(NmeaFieldType type, bool repeated = false) {
        return append(NmeaFieldSpec{type, 0, nullptr}, repeated);
    }
    constexpr NmeaSentenceLayout& addField(NmeaFieldType type, std::int32_t digits, bool repeated = false) {
        if (digits < 0 || digits > 9) throw "a FixedInt field holds 0 to 9 digits";
        return append(NmeaFieldSpec{type, static_cast<std::uint8_t>(digits), nullptr}, repeated);
    }
    constexpr NmeaSentenceLayout& addField(NmeaFieldType type, const char* charset, bool repeated = false) {
        return append(NmeaFieldSpec{type, 0, charset}, repeated);
    }

    // Start and header kinds equal (a zero on either side matches anything),
    // and the talker, name and manufacturer that the layout sets equal the
    // sentence's; an empty text that is set must meet an empty one.
    bool matches(const NmeaSentenceHeader& header) const;

    constexpr std::uint32_t fieldCount() const { return fieldCount_; }
    constexpr const NmeaFieldSpec& field(std::uint32_t index) const { return fields_[index]; }
    constexpr std::uint32_t groupStart() const { return groupStart_; }
    constexpr std::uint32_t groupLength() const { return groupLength_; }

private:
    static constexpr GpsFixedText fixedText(const char* text, bool& set) {
        GpsFixedText result{};
        std::uint32_t length = 0;
        while (text[length] != '\0') {
            // Too long a header text cannot be built: a compile error for
            // constant layouts.
            if (length == GpsFixedText::kCapacity) throw "layout text longer than 16 characters";
            result.text[length] = text[length];
            ++length;
        }
        result.length = length;
        set = true;
        return result;
    }

    constexpr NmeaSentenceLayout& append(NmeaFieldSpec fieldSpec, bool repeated) {
        if (fieldCount_ == kMaxFields) throw "too many fields in a layout";
        if (repeated) {
            if (groupLength_ == 0) groupStart_ = fieldCount_;
            ++groupLength_;
        }
        fields_[fieldCount_++] = fieldSpec;
        return *this;
    }

    std::int32_t startKind_ = 1;  // every layout wants "$"
    std::int32_t headerKind_;
    GpsFixedText talker_{};
    GpsFixedText name_{};
    GpsFixedText manufacturer_{};
    bool talkerSet_ = false;
    bool nameSet_ = false;
    bool manufacturerSet_ = false;
    NmeaFieldSpec fields_[kMaxFields]{};
    std::uint32_t fieldCount_ = 0;
    std::uint32_t groupStart_ = 0;
    std::uint32_t groupLength_ = 0;
};

// The unfinished tail of the previous chunk, always starting with "$" or "!".
struct NmeaPendingBuffer {
    static constexpr std::uint32_t kCapacity = 256;

    std::uint8_t bytes[kCapacity];
    std::uint32_t count = 0;
};

struct NmeaTime {
    std::uint16_t hour;
    std::uint16_t minute;
    float seconds;
};

// The records handed to the handler.  Each starts with the sentence's talker
// (empty for proprietary sentences); a value whose flag is false was empty,
// missing or (read leniently) malformed, and is zero.

struct NmeaGga {
    GpsFixedText talker;
    NmeaTime time;
    bool hasTime;
    double latitude;
    bool hasLatitude;
    double longitude;
    bool hasLongitude;
    std::int32_t quality;  // 0..8, 0 when absent
    std::uint16_t satellitesInUse;
    bool hasSatellitesInUse;
    double hdop;
    bool hasHdop;
    double altitude;
    bool hasAltitude;
    double geoidSeparation;
    bool hasGeoidSeparation;
    double dgpsAge;
    bool hasDgpsAge;
    std::uint16_t dgpsStation;
    bool hasDgpsStation;
};

struct NmeaGll {
    GpsFixedText talker;
    double latitude;
    bool hasLatitude;
    double longitude;
    bool hasLongitude;
    NmeaTime time;
    bool hasTime;
    bool status;  // true only for a present "A"
    char mode;    // "N" when absent
};

struct NmeaGsa {
    static constexpr std::uint32_t kMaxSatellites = 64;

    GpsFixedText talker;
    char selectionMode;                        // 255 when absent
    std::int32_t fixType;                      // 1..3, -1 when absent or out of range
    std::uint16_t satellites[kMaxSatellites];  // the present numbers, in sentence order
    std::uint32_t satelliteCount;
    double pdop;
    bool hasPdop;
    double hdop;
    bool hasHdop;
    double vdop;
    bool hasVdop;
};

struct NmeaGst {
    GpsFixedText talker;
    NmeaTime time;
    bool hasTime;
    double values[7];
    bool hasValue[7];
};

struct NmeaGsvEntry {
    std::uint16_t prn;
    bool hasPrn;
    std::uint8_t elevation;
    bool hasElevation;
    std::uint16_t azimuth;
    bool hasAzimuth;
    std::uint8_t snr;
    bool hasSnr;
};

struct NmeaGsv {
    static constexpr std::uint32_t kMaxEntries = 4;

    GpsFixedText talker;
    std::uint8_t messageCount;
    bool hasMessageCount;
    std::uint8_t messageNumber;
    bool hasMessageNumber;
    std::uint8_t satellitesInView;
    bool hasSatellitesInView;
    NmeaGsvEntry entries[kMaxEntries];
    std::uint32_t entryCount;
};

struct NmeaRmc {
    GpsFixedText talker;
    NmeaTime time;
    bool hasTime;
    bool status;  // true only for a present "A"
    double latitude;
    bool hasLatitude;
    double longitude;
    bool hasLongitude;
    double speedKnots;
    bool hasSpeed;
    double course;
    bool hasCourse;
    std::uint8_t day;
    std::uint8_t month;
    std::uint8_t year;  // two digits
    bool hasDate;
    double magneticVariation;  // negative west
    bool hasMagneticVariation;
    char mode;  // "N" when absent
};

struct NmeaVtg {
    GpsFixedText talker;
    double courseTrue;
    bool hasCourseTrue;
    double courseMagnetic;
    bool hasCourseMagnetic;
    double speedKnots;
    bool hasSpeedKnots;
    double speedKmh;
    bool hasSpeedKmh;
    char mode;  // "N" when absent
};

struct NmeaZcd {
    GpsFixedText talker;
    double value;
    bool hasValue;
    char character;  // 255 when absent
};

struct NmeaZda {
    GpsFixedText talker;
    NmeaTime time;
    bool hasTime;
    std::int32_t day;
    bool hasDay;
    std::int32_t month;
    bool hasMonth;
    std::int32_t year;
    bool hasYear;
    std::int32_t zoneHours;
    bool hasZoneHours;
    std::int32_t zoneMinutes;
    bool hasZoneMinutes;
};

struct NmeaHdg {
    GpsFixedText talker;
    double heading;
    bool hasHeading;
    double deviation;  // negative west
    bool hasDeviation;
    double variation;  // negative west
    bool hasVariation;
};

struct NmeaMmf {
    GpsFixedText talker;
    double latitude;
    bool hasLatitude;
    double longitude;
    bool hasLongitude;
    double heading;
    bool hasHeading;
    double altitude;
    bool hasAltitude;
};

struct NmeaDpt {
    GpsFixedText talker;
    double depth;
    bool hasDepth;
    double offset;
    bool hasOffset;
    double range;
    bool hasRange;
};

struct NmeaDbt {
    GpsFixedText talker;
    double depthFeet;
    bool hasDepthFeet;
    double depthMetres;
    bool hasDepthMetres;
    double depthFathoms;
    bool hasDepthFathoms;
};

struct NmeaMtw {
    GpsFixedText talker;
    double temperature;
    bool hasTemperature;
};

struct NmeaGarminAltitude {
    GpsFixedText talker;
    double altitudeFeet;
    bool hasAltitude;
    std::int32_t fixDimension;  // 1..3, -1 when absent or out of range
};

struct NmeaGarminErrors {
    GpsFixedText talker;
    double horizontalError;
    bool hasHorizontalError;
    double verticalError;
    bool hasVerticalError;
    double sphericalError;
    bool hasSphericalError;
};

struct NmeaGarminDatum {
    GpsFixedText talker;
    GpsFixedText datum;  // empty when absent
};

// Receives the decoded sentences; every operation ignores its sentence
// unless overridden.
class NmeaSentenceHandler {
public:
    virtual ~NmeaSentenceHandler();
    virtual void onGga(const NmeaGga&) {}
    virtual void onGll(const NmeaGll&) {}
    virtual void onGsa(const NmeaGsa&) {}
    virtual void onGst(const NmeaGst&) {}
    virtual void onGsv(const NmeaGsv&) {}
    virtual void onRmc(const NmeaRmc&) {}
    virtual void onVtg(const NmeaVtg&) {}
    virtual void onZcd(const NmeaZcd&) {}
    virtual void onZda(const NmeaZda&) {}
    virtual void onHdg(const NmeaHdg&) {}
    virtual void onMmf(const NmeaMmf&) {}
    virtual void onDpt(const NmeaDpt&) {}
    virtual void onDbt(const NmeaDbt&) {}
    virtual void onMtw(const NmeaMtw&) {}
    virtual void onGarminAltitude(const NmeaGarminAltitude&) {}
    virtual void onGarminErrors(const NmeaGarminErrors&) {}
    virtual void onGarminDatum(const NmeaGarminDatum&) {}
};

class NmeaParser {
public:
    // Consumes the whole chunk.  2: a sentence of the chunk (or the pending
    // tail it completed) validated; 1: nothing validated or failed and the
    // chunk ends inside a sentence, now pending; 0: otherwise.  With a
    // handler every validated sentence is decoded and dispatched; without
    // one sentences are only validated.  Never throws for bad bytes;
    // exceptions of the stream pass through.  checksumFailures, when given,
    // is raised by each whole sentence whose checksum did not match.
    static std::int32_t feed(NmeaSentenceHandler* handler, os::InputStream& chunk, NmeaPendingBuffer& pending,
                             bool lenient, std::uint32_t* checksumFailures = nullptr);

    // The length of the sentence at the position, from its start character
    // through its line end, with the stream left at the start character; or
    // 0.  A sentence the input cuts short leaves the position where it was;
    // a corrupt one (wrong checksum, bad bytes, too long) stays consumed up
    // to the byte that spoilt it, so that byte, when it starts the next
    // sentence, is read again.
    static std::uint32_t validate(os::InputStream& stream);

    // Reads the header of the validated sentence at the position, decodes it
    // by the first layout its header matches and hands the record to the
    // handler.  False when no layout matched, the header does not read, or
    // the fields do not decode.
    static bool dispatch(NmeaSentenceHandler& handler, os::InputStream& stream, bool lenient);
};

}  // namespace gps
