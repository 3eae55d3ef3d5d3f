/*
 * Cuts NMEA sentences out of a byte stream that arrives in chunks, checks framing and checksum,
 * and hands those it can decode to a handler as typed records. feed looks for a start character,
 * validateSentence judges the bytes from there, and dispatch reads the header and runs the decoder
 * paired with the first matching layout. That decoder reads the fields by the layout, fills a
 * record and calls one handler method. A sentence cut off by the chunk's end waits in the caller's
 * pending buffer, which must therefore come back with the stream's next chunk.
 */
#include "gps/NmeaParser.h"

#include <cstdint>
#include <cstring>
#include <limits>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"

namespace gps {

NmeaSentenceHandler::~NmeaSentenceHandler() = default;

namespace {

using Type = NmeaFieldType;
constexpr std::int32_t kStandard = NmeaSentenceLayout::kStandard;
constexpr std::int32_t kProprietary = NmeaSentenceLayout::kProprietary;

// A sentence never exceeds 256 bytes from its start character through its
// line end; the checksum part and the line end need 4 of them.
constexpr std::uint32_t kMaxSentence = 256;

// Both characters open a sentence; readHeader records which one it was as startKind 1 or 2.
bool isStartByte(std::int32_t byte) { return byte == '$' || byte == '!'; }

// Whatever this refuses ends the body in validateSentence: the "*" as it should, and a line end, a
// control byte, a byte above 126 or a new start character as damage.
bool isBodyByte(std::int32_t byte) {
    return byte >= 32 && byte <= 126 && byte != '$' && byte != '!' && byte != '*';
}

// Narrower than a body byte: the comma is left out too, so a run of text bytes stops at the end of
// its field, and since "*" is also out, no such run leaves the sentence.
bool isTextByte(std::int32_t byte) {
    return byte >= 32 && byte <= 126 && byte != '$' && byte != '!' && byte != '*' && byte != ',' &&
           byte != '\\' && byte != '^' && byte != '~';
}

bool isDigitByte(std::int32_t byte) { return byte >= '0' && byte <= '9'; }

// Gives -1 for anything but 0-9 and upper-case A-F, so a checksum written "4a" makes the sentence
// corrupt while "4A" is read as 74.
std::int32_t hexValue(std::int32_t byte) {
    if (byte >= '0' && byte <= '9') return byte - '0';
    if (byte >= 'A' && byte <= 'F') return byte - 'A' + 10;
    return -1;
}

// Memory streams throw at their end where others answer -1: ask first.
std::int32_t nextByte(os::InputStream& stream) { return stream.atEnd() ? -1 : stream.readByte(); }

// Gives back the one byte just read. The stream has to support seeking, as validation and dispatch
// also return to earlier positions.
void stepBack(os::InputStream& stream) { stream.seek(-1, os::kSeekCurrent); }

// kBadChecksum: whole, but its checksum does not match: damaged in transit.
enum class Validation { kValid, kUnfinished, kCorrupt, kBadChecksum };

// On kValid the stream is back at the start character; on kUnfinished too;
// on kCorrupt and kBadChecksum it lies behind what was read of the sentence,
// the byte that spoilt it excepted, so that a start character there begins
// the next scan.
Validation validateSentence(os::InputStream& stream, std::uint32_t& length) {
    // The position is kept because two of the outcomes return to it: a valid sentence is read
    // again by dispatch, and an unfinished one is copied into the pending buffer by feed.
    const std::int64_t start = stream.tell();
    const auto unfinished = [&] {
        stream.seek(start, os::kSeekBegin);
        return Validation::kUnfinished;
    };
    const std::int32_t first = nextByte(stream);
    // Nothing has been consumed when this returns: a byte that starts no sentence is put back, and
    // at the end of the stream there was none to take.
    if (!isStartByte(first)) {
        if (first >= 0) stepBack(stream);
        return Validation::kCorrupt;
    }
    std::uint32_t consumed = 1;
    std::uint8_t checksum = 0;
    std::int32_t byte;
    for (;;) {
        // Leaves room for the "*", two digits and a LF. With the start character and 251 body
        // bytes read, 252 + 4 is just 256 and one more byte may come; if that is again a body
        // byte, 253 + 4 ends the sentence as corrupt.
        if (consumed + 4 > kMaxSentence) return Validation::kCorrupt;
        byte = nextByte(stream);
        if (byte < 0) return unfinished();
        ++consumed;
        if (!isBodyByte(byte)) break;
        // The checksum is the XOR of the bytes between the start character and the "*", both left
        // out. For "$AB*03" it is 0x41 ^ 0x42 = 0x03.
        checksum = static_cast<std::uint8_t>(checksum ^ byte);
    }
    // A byte that cannot belong here may start the next sentence.
    const auto spoilt = [&] {
        // The byte may be a "$" that cuts this sentence short. Without the step back the scan in
        // feed would run past it and lose the sentence that it opens.
        stepBack(stream);
        return Validation::kCorrupt;
    };
    if (byte != '*') return spoilt();
    std::int32_t digits[2];
    for (std::int32_t& digit : digits) {
        byte = nextByte(stream);
        // Running out of bytes is no error anywhere behind the start character: the rest may come
        // with the next chunk, so each read here has the same way out.
        if (byte < 0) return unfinished();
        ++consumed;
        digit = hexValue(byte);
        if (digit < 0) return spoilt();
    }
    byte = nextByte(stream);
    if (byte < 0) return unfinished();
    ++consumed;
    // The CR is optional, and a bare LF ends the sentence as well.
    if (byte == '\r') {
        // After 251 body bytes the CR is already byte 256 and leaves no room for the LF, so a
        // sentence that ends in CR LF can have 250 body bytes at most.
        if (consumed >= kMaxSentence) return Validation::kCorrupt;
        byte = nextByte(stream);
        if (byte < 0) return unfinished();
        ++consumed;
    }
    if (byte != '\n') return spoilt();
    // Compared only once the line end has been seen, so that kBadChecksum means a sentence
    // complete in form. The stream stays behind it, and the scan goes on with the next one.
    if (digits[0] * 16 + digits[1] != checksum) return Validation::kBadChecksum;
    // Set on this path alone and counted from the start character through the LF; callers start it
    // at 0 and use it only after kValid.
    length = consumed;
    stream.seek(start, os::kSeekBegin);
    return Validation::kValid;
}

// --- Header and field reading ---------------------------------------------------

// The sentence from its start character up to its "*", which always closes
// the array: no reader runs past it.
struct SentenceText {
    // Large enough for any sentence that validateSentence accepts, whose "*" is byte 253 at the
    // latest.
    char bytes[kMaxSentence];
    std::uint32_t length;  // through the "*"
};

// Copies through the first "*" and fails if the stream ends or the array fills up before one
// comes. On success the text has at least one byte, so dispatch may look at the first.
bool readSentenceText(os::InputStream& stream, SentenceText& text) {
    text.length = 0;
    while (text.length < kMaxSentence) {
        const std::int32_t byte = nextByte(stream);
        if (byte < 0) return false;
        text.bytes[text.length++] = static_cast<char>(byte);
        if (byte == '*') return true;
    }
    return false;
}

// Counts characters beyond the capacity without storing them, so the length can pass 16 for a
// while. Where the input has no fixed width, keepFixed must follow before the text is used: 20
// characters give length 20, then 16, with the first 16 kept.
void appendFixed(GpsFixedText& text, char c) {
    if (text.length < GpsFixedText::kCapacity) text.text[text.length] = c;
    ++text.length;
}

void keepFixed(GpsFixedText& text) {
    if (text.length > GpsFixedText::kCapacity) text.length = GpsFixedText::kCapacity;
}

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// p is left at the byte behind the header.
bool readHeader(const char*& p, NmeaSentenceHeader& header) {
    // Cleared first because appendFixed adds to what is there; the parts that a kind of header
    // lacks stay empty, and matches relies on that.
    header = NmeaSentenceHeader{};
    header.startKind = *p++ == '$' ? 1 : 2;
    // A "P" here decides for a proprietary header before any talker is read, so no standard talker
    // can begin with it. "$PGRMZ," gives manufacturer "GRM" and name "Z", with the talker left
    // empty.
    if (*p == 'P') {
        ++p;
        header.headerKind = kProprietary;
        for (int i = 0; i < 3; ++i) {
            if (!isTextByte(static_cast<unsigned char>(*p))) return false;
            appendFixed(header.manufacturer, *p++);
        }
        while (isTextByte(static_cast<unsigned char>(*p))) appendFixed(header.name, *p++);
        keepFixed(header.name);
        return true;
    }
    // Two letters of talker and three characters of name: "$GPGGA," gives "GP" and "GGA". A longer
    // name is not refused here, but p then stands on its fourth character, and readField fails for
    // want of a comma.
    header.headerKind = kStandard;
    for (int i = 0; i < 2; ++i) {
        if (!isLetter(*p)) return false;
        appendFixed(header.talker, *p++);
    }
    for (int i = 0; i < 3; ++i) {
        if (!isTextByte(static_cast<unsigned char>(*p))) return false;
        appendFixed(header.name, *p++);
    }
    return true;
}

// One slot for a field of any type. Only the member that belongs to the field's type is written,
// and only present tells whether it counts; an absent field keeps the zeros it was cleared to.
struct FieldValue {
    bool present;
    bool status;
    char character;
    std::int32_t integer;
    double real;
    NmeaTime time;
    GpsFixedText text;
};

// Both ends have to be tested, because the last field of a sentence is closed by the "*" and has
// no comma behind it.
bool endsField(char c) { return c == ',' || c == '*'; }

// Reads digits as integer part plus fraction, in double: a body of 251
// characters cannot overflow it (at most 10^251).
void readDigits(const char*& p, double& value, double& divisor) {
    // The divisor grows with each digit, so zeros at the front of a fraction keep their weight:
    // "038" gives value 38 and divisor 1000, hence 0.038. Callers start value at 0 and divisor at
    // 1.
    while (isDigitByte(static_cast<unsigned char>(*p))) {
        value = value * 10 + (*p++ - '0');
        divisor *= 10;
    }
}

// Takes exactly count digits and does not look at what follows, so that values without separators
// can be read one after another, as the hour and minute of a time are. The "*" is no digit, so a
// short field fails before p can pass it.
bool readExactDigits(const char*& p, std::int32_t count, std::int32_t& value) {
    value = 0;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!isDigitByte(static_cast<unsigned char>(*p))) return false;
        value = value * 10 + (*p++ - '0');
    }
    return true;
}

// Two digits, then optionally "." and any digits; the field must end there.
bool readTwoDigitsAndFraction(const char*& p, double& value) {
    std::int32_t whole;
    if (!readExactDigits(p, 2, whole)) return false;
    double fraction = 0;
    double divisor = 1;
    if (*p == '.') {
        // The digits behind the point may be missing: "07." reads as 7, since the fraction stays 0
        // over a divisor of 1.
        ++p;
        readDigits(p, fraction, divisor);
    }
    value = whole + fraction / divisor;
    return endsField(*p);
}

// Degrees have a fixed width and the rest is minutes, so the width decides where to split.
// Latitude "4807.038" with 2 degree digits is 48 + 7.038 / 60 = 48.1173; longitude "01131.000"
// with 3 is 11 + 31 / 60, about 11.5167. The sign comes later, from the letter in the next field.
bool readAngle(const char*& p, std::int32_t degreeDigits, double& value) {
    std::int32_t degrees;
    double minutes;
    if (!readExactDigits(p, degreeDigits, degrees) || !readTwoDigitsAndFraction(p, minutes)) return false;
    value = degrees + minutes / 60;
    return true;
}

// Fixed-width values (Status, Char, FixedInt) end where their width ends:
// anything behind them spoils the sentence at the next comma check, even
// when read leniently.  The others must end the field themselves.
bool readValue(const char*& p, const NmeaFieldSpec& fieldSpec, FieldValue& value) {
    switch (fieldSpec.type) {
    case Type::Status:
        if (*p != 'A' && *p != 'V') return false;
        value.status = *p++ == 'A';
        return true;
    case Type::Latitude:
        return readAngle(p, 2, value.real);
    case Type::Longitude:
        return readAngle(p, 3, value.real);
    // "123519.25" is hour 12, minute 35 and 19.25 seconds; only the seconds can have a fraction.
    case Type::Time: {
        std::int32_t hour;
        std::int32_t minute;
        double seconds;
        if (!readExactDigits(p, 2, hour) || !readExactDigits(p, 2, minute) ||
            !readTwoDigitsAndFraction(p, seconds))
            return false;
        value.time = NmeaTime{static_cast<std::uint16_t>(hour), static_cast<std::uint16_t>(minute),
                              static_cast<float>(seconds)};
        return true;
    }
    case Type::Char:
        // strchr also finds the terminator of the charset, so a zero byte in the input would pass
        // as a permitted letter without the test before it.
        if (fieldSpec.charset == nullptr || *p == '\0' || std::strchr(fieldSpec.charset, *p) == nullptr)
            return false;
        value.character = *p++;
        return true;
    case Type::FixedInt: {
        // The minus sign is not part of the width: with 4 digits both "0023" and "-0023" are read.
        const bool negative = *p == '-';
        if (negative) ++p;
        if (!readExactDigits(p, fieldSpec.digits, value.integer)) return false;
        if (negative) value.integer = -value.integer;
        return true;
    }
    case Type::Real: {
        const bool negative = *p == '-';
        if (negative) ++p;
        // At least one digit must stand before the point, so ".5" is refused while "5." reads as
        // 5.
        if (!isDigitByte(static_cast<unsigned char>(*p))) return false;
        double whole = 0;
        double unused = 1;
        readDigits(p, whole, unused);
        double fraction = 0;
        double divisor = 1;
        if (*p == '.') {
            ++p;
            readDigits(p, fraction, divisor);
        }
        value.real = whole + fraction / divisor;
        // Negated after the fraction has been added; a sign put on the whole part would turn
        // "-1.5" into -0.5 and be lost altogether in "-0.5".
        if (negative) value.real = -value.real;
        return endsField(*p);
    }
    case Type::Text:
        if (!isTextByte(static_cast<unsigned char>(*p))) return false;
        while (isTextByte(static_cast<unsigned char>(*p))) appendFixed(value.text, *p++);
        // Characters beyond the 16th are passed over and dropped without failing the field.
        keepFixed(value.text);
        return endsField(*p);
    case Type::Count: {
        if (!isDigitByte(static_cast<unsigned char>(*p))) return false;
        // Tested against the 32-bit limit after each digit, so the 64-bit sum never gets beyond
        // about ten times that limit, however many digits come.
        std::int64_t count = 0;
        while (isDigitByte(static_cast<unsigned char>(*p))) {
            count = count * 10 + (*p++ - '0');
            // A count that no 32-bit number holds is malformed, not wrapped.
            if (count > std::numeric_limits<std::int32_t>::max()) return false;
        }
        value.integer = static_cast<std::int32_t>(count);
        return endsField(*p);
    }
    }
    return false;
}

// kEnd is not a failure: a sentence may stop before its layout does, and the fields that were not
// reached stay absent.
enum class FieldStep { kRead, kEnd, kFailed };

// One field: the comma before it, then its value.  kEnd at the "*".
FieldStep readField(const char*& p, const NmeaFieldSpec& fieldSpec, bool lenient, FieldValue& value) {
    if (*p == '*') return FieldStep::kEnd;
    // Catches what is left over from the field before. A Status field "AX" reads its "A", and the
    // "X" found here fails the sentence, lenient or not.
    if (*p != ',') return FieldStep::kFailed;
    ++p;
    // An empty field is read successfully but leaves value untouched, so the caller has to pass a
    // cleared one for it to count as absent.
    if (endsField(*p)) return FieldStep::kRead;
    if (readValue(p, fieldSpec, value)) {
        value.present = true;
        return FieldStep::kRead;
    }
    // Leniency covers a bad value only: the field becomes absent, and p moves on to the comma or
    // "*" that ends it.
    if (!lenient) return FieldStep::kFailed;
    // readValue may have stored part of the value before it failed, such as the first characters
    // of a text, and none of that may remain.
    value = FieldValue{};
    while (!endsField(*p)) ++p;
    return FieldStep::kRead;
}

// Where the repeat group's values go: room for `capacity` repetitions of
// the group, filled row by row.
struct GroupValues {
    // Row r, column c of the group lies at values[r * groupLength + c], and the slots must arrive
    // cleared.
    FieldValue* values = nullptr;
    std::uint32_t capacity = 0;
    std::uint32_t repetitions = 0;  // begun and stored
};

// Fills values[i] for every field i outside the group.  False when the
// sentence fails.
bool readFields(const char* p, const NmeaSentenceLayout& layout, bool lenient, FieldValue* values,
                GroupValues* group) {
    // The layout has its group once, but a sentence can repeat it, so beyond the group the index i
    // no longer matches the position in the sentence. The values behind the group still go to
    // values[i] by layout index; the group's own slots in values stay unused.
    const std::uint32_t count = layout.fieldCount();
    const std::uint32_t groupStart = layout.groupStart();
    const std::uint32_t groupLength = layout.groupLength();
    for (std::uint32_t i = 0; i < count; ++i) {
        if (groupLength > 0 && i == groupStart) {
            // Each value left in the sentence has its comma before it.
            std::uint32_t left = 0;
            for (const char* q = p; *q != '*'; ++q) {
                if (*q == ',') ++left;
            }
            // The group gets what the fields behind it do not need. In GSA, 15 commas left and 3
            // fields after the group make 12 satellite slots; with 3 commas or fewer the group is
            // empty and the values go to the fields behind it.
            const std::uint32_t after = count - (groupStart + groupLength);
            const std::uint32_t groupCount = left > after ? left - after : 0;
            FieldValue overflow;
            for (std::uint32_t k = 0; k < groupCount; ++k) {
                const std::uint32_t row = k / groupLength;
                const std::uint32_t column = k % groupLength;
                // Rows beyond the capacity are still read, into a throwaway slot: p has to get
                // past them to the fields that follow, and a malformed value in them still fails
                // the sentence.
                const bool kept = group != nullptr && row < group->capacity;
                FieldValue& target = kept ? group->values[row * groupLength + column] : overflow;
                // The slot is reused, and readField needs a cleared one: a text, for example, is
                // appended to what is there.
                if (!kept) overflow = FieldValue{};
                const FieldStep step = readField(p, layout.field(groupStart + column), lenient, target);
                if (step == FieldStep::kFailed) return false;
                if (step == FieldStep::kEnd) return true;
                // A row counts from its first column on, even if that is empty. If the sentence
                // stops within a row, its other columns stay absent.
                if (kept && column == 0) group->repetitions = row + 1;
            }
            // Together with the ++i of the loop this goes on at the first field behind the group.
            i = groupStart + groupLength - 1;
            continue;
        }
        const FieldStep step = readField(p, layout.field(i), lenient, values[i]);
        if (step == FieldStep::kFailed) return false;
        if (step == FieldStep::kEnd) return true;
    }
    // The last value must end its field too; fields the layout does not
    // know are passed over.
    return endsField(*p);
}

// --- Layouts --------------------------------------------------------------------

constexpr const char* kModes = "ADEMSN";

// No talker is set, so the layout fits any talker. The manufacturer is set to an empty text on
// purpose: it then has to match, which keeps proprietary headers out.
constexpr NmeaSentenceLayout standard(const char* name) {
    return NmeaSentenceLayout(kStandard).setName(name).setManufacturer("");
}

// Fits headers that begin with "PGRM" and have exactly this name behind it.
constexpr NmeaSentenceLayout garmin(const char* name) {
    return NmeaSentenceLayout(kProprietary).setManufacturer("GRM").setName(name);
}

// The order of the addField calls is the order in the sentence and gives the indices that the fill
// function uses; a field added or moved here needs the same change there. This holds for all the
// layouts below. Unit letters have fields of their own, so that a wrong unit is refused.
constexpr NmeaSentenceLayout kGgaLayout = standard("GGA")
                                              .addField(Type::Time)
                                              .addField(Type::Latitude)
                                              .addField(Type::Char, "NS")
                                              .addField(Type::Longitude)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::FixedInt, 1)
                                              .addField(Type::Count)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Char, "M")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "M")
                                              .addField(Type::Real)
                                              .addField(Type::FixedInt, 4);

constexpr NmeaSentenceLayout kGllLayout = standard("GLL")
                                              .addField(Type::Latitude)
                                              .addField(Type::Char, "NS")
                                              .addField(Type::Longitude)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::Time)
                                              .addField(Type::Status)
                                              .addField(Type::Char, kModes);

// The satellite numbers are one field marked as repeating, so it takes index 2 alone, and the
// three values behind it are f[3] to f[5] however many satellites are listed.
constexpr NmeaSentenceLayout kGsaLayout = standard("GSA")
                                              .addField(Type::Char, "AM")
                                              .addField(Type::FixedInt, 1)
                                              .addField(Type::Count, true)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real);

constexpr NmeaSentenceLayout kGstLayout = standard("GST")
                                              .addField(Type::Time)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Real);

// Four repeating fields in a row form one group, a row for each satellite; fillGsv steps through
// the values in fours to match.
constexpr NmeaSentenceLayout kGsvLayout = standard("GSV")
                                              .addField(Type::FixedInt, 1)
                                              .addField(Type::FixedInt, 1)
                                              .addField(Type::Count)
                                              .addField(Type::Count, true)
                                              .addField(Type::Count, true)
                                              .addField(Type::Count, true)
                                              .addField(Type::Count, true);

constexpr NmeaSentenceLayout kRmcLayout = standard("RMC")
                                              .addField(Type::Time)
                                              .addField(Type::Status)
                                              .addField(Type::Latitude)
                                              .addField(Type::Char, "NS")
                                              .addField(Type::Longitude)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::FixedInt, 6)
                                              .addField(Type::Real)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::Char, kModes);

constexpr NmeaSentenceLayout kVtgLayout = standard("VTG")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "T")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "M")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "N")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "K")
                                              .addField(Type::Char, kModes);

// The second field takes one of the characters "+", "-" and "V"; fillZcd hands it on as it is and
// does not apply it to the number.
constexpr NmeaSentenceLayout kZcdLayout = standard("ZCD").addField(Type::Real).addField(Type::Char, "+-V");

constexpr NmeaSentenceLayout kZdaLayout = standard("ZDA")
                                              .addField(Type::Time)
                                              .addField(Type::FixedInt, 2)
                                              .addField(Type::FixedInt, 2)
                                              .addField(Type::FixedInt, 4)
                                              .addField(Type::FixedInt, 2)
                                              .addField(Type::FixedInt, 2);

constexpr NmeaSentenceLayout kHdgLayout = standard("HDG")
                                              .addField(Type::Real)
                                              .addField(Type::Real)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "EW");

// The talker is set here, so a sentence of this name from any talker but "RT" finds no match in
// the table.
constexpr NmeaSentenceLayout kMmfLayout = standard("MMF")
                                              .setTalker("RT")
                                              .addField(Type::Latitude)
                                              .addField(Type::Char, "NS")
                                              .addField(Type::Longitude)
                                              .addField(Type::Char, "EW")
                                              .addField(Type::Real)
                                              .addField(Type::Real);

constexpr NmeaSentenceLayout kDptLayout =
    standard("DPT").addField(Type::Real).addField(Type::Real).addField(Type::Real);

constexpr NmeaSentenceLayout kDbtLayout = standard("DBT")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "f")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "M")
                                              .addField(Type::Real)
                                              .addField(Type::Char, "F");

constexpr NmeaSentenceLayout kMtwLayout = standard("MTW").addField(Type::Real).addField(Type::Char, "C");

constexpr NmeaSentenceLayout kGarminAltitudeLayout =
    garmin("Z").addField(Type::Real).addField(Type::Char, "f").addField(Type::FixedInt, 1);

constexpr NmeaSentenceLayout kGarminErrorsLayout = garmin("E")
                                                       .addField(Type::Real)
                                                       .addField(Type::Char, "M")
                                                       .addField(Type::Real)
                                                       .addField(Type::Char, "M")
                                                       .addField(Type::Real)
                                                       .addField(Type::Char, "M");

// Text may contain spaces, so a field such as "WGS 84" is read whole.
constexpr NmeaSentenceLayout kGarminDatumLayout = garmin("M").addField(Type::Text);

// --- Decoders -------------------------------------------------------------------

// Values the records keep narrower than they are read: clamped, so that a
// wild number never wraps into a plausible one.
template <typename T>
T narrowed(std::int32_t value) {
    // For an 8-bit target 300 becomes 255, and for any unsigned target -5 becomes 0.
    if (value < 0) return 0;
    if (value > std::numeric_limits<T>::max()) return std::numeric_limits<T>::max();
    return static_cast<T>(value);
}

// The value is copied even when the field is absent. It is then the zero of the cleared slot, so a
// record never shows a leftover number beside a false flag.
void take(const FieldValue& from, double& value, bool& present) {
    value = from.real;
    present = from.present;
}

void take(const FieldValue& from, NmeaTime& value, bool& present) {
    value = from.time;
    present = from.present;
}

void take(const FieldValue& from, std::int32_t& value, bool& present) {
    value = from.integer;
    present = from.present;
}

template <typename T>
void takeNarrowed(const FieldValue& from, T& value, bool& present) {
    value = narrowed<T>(from.integer);
    present = from.present;
}

// A value with its hemisphere or direction letter: negated for the given one.
void takeSigned(const FieldValue& from, const FieldValue& letter, char negative, double& value,
                bool& present) {
    take(from, value, present);
    // Only the given letter negates: 48.1173 with "S" becomes -48.1173. If the letter is missing
    // the value stays positive and still counts as present.
    if (letter.present && letter.character == negative) value = -value;
}

// A missing mode reads as "N", which kModes also permits, so a record does not tell the two apart.
char modeOf(const FieldValue& field) { return field.present ? field.character : 'N'; }

// Gives -1 for an absent field and for a number outside 1 to 3, so one test covers both.
std::int32_t oneToThree(const FieldValue& field) {
    return field.present && field.integer >= 1 && field.integer <= 3 ? field.integer : -1;
}

// Lies outside the printable ASCII range, so it cannot be mistaken for a letter read from a
// sentence.
constexpr char kAbsentChar = static_cast<char>(255);

// What each sentence makes of its fields (f, by layout index) and of its
// repeat group; the record arrives cleared, with its talker.

void fillGga(const FieldValue* f, const GroupValues&, NmeaGga& r) {
    take(f[0], r.time, r.hasTime);
    takeSigned(f[1], f[2], 'S', r.latitude, r.hasLatitude);
    takeSigned(f[3], f[4], 'W', r.longitude, r.hasLongitude);
    // An absent quality and one outside 0 to 8 both become 0.
    r.quality = f[5].present && f[5].integer >= 0 && f[5].integer <= 8 ? f[5].integer : 0;
    takeNarrowed(f[6], r.satellitesInUse, r.hasSatellitesInUse);
    take(f[7], r.hdop, r.hasHdop);
    take(f[8], r.altitude, r.hasAltitude);
    // f[9] and f[11] are the unit letters, which did their work when the field was read; the
    // indices skip them.
    take(f[10], r.geoidSeparation, r.hasGeoidSeparation);
    take(f[12], r.dgpsAge, r.hasDgpsAge);
    takeNarrowed(f[13], r.dgpsStation, r.hasDgpsStation);
}

void fillGll(const FieldValue* f, const GroupValues&, NmeaGll& r) {
    takeSigned(f[0], f[1], 'S', r.latitude, r.hasLatitude);
    takeSigned(f[2], f[3], 'W', r.longitude, r.hasLongitude);
    take(f[4], r.time, r.hasTime);
    // An absent status counts as false, the same as a "V".
    r.status = f[5].present && f[5].status;
    r.mode = modeOf(f[6]);
}

void fillGsa(const FieldValue* f, const GroupValues& group, NmeaGsa& r) {
    r.selectionMode = f[0].present ? f[0].character : kAbsentChar;
    r.fixType = oneToThree(f[1]);
    for (std::uint32_t i = 0; i < group.repetitions; ++i) {
        // Empty slots are left out, so the list is packed: "04,05,,09" gives three satellites. The
        // count cannot exceed the repetitions, which readFields holds to kMaxSatellites.
        if (group.values[i].present)
            r.satellites[r.satelliteCount++] = narrowed<std::uint16_t>(group.values[i].integer);
    }
    take(f[3], r.pdop, r.hasPdop);
    take(f[4], r.hdop, r.hasHdop);
    take(f[5], r.vdop, r.hasVdop);
}

void fillGst(const FieldValue* f, const GroupValues&, NmeaGst& r) {
    take(f[0], r.time, r.hasTime);
    // Field 0 is the time, so value i comes from field i + 1.
    for (int i = 0; i < 7; ++i) take(f[i + 1], r.values[i], r.hasValue[i]);
}

void fillGsv(const FieldValue* f, const GroupValues& group, NmeaGsv& r) {
    takeNarrowed(f[0], r.messageCount, r.hasMessageCount);
    takeNarrowed(f[1], r.messageNumber, r.hasMessageNumber);
    takeNarrowed(f[2], r.satellitesInView, r.hasSatellitesInView);
    // Unlike the satellites of GSA, the entries keep their places: one with empty fields stays in
    // the list with its flags false.
    r.entryCount = group.repetitions;
    for (std::uint32_t i = 0; i < group.repetitions; ++i) {
        // The step of 4 must equal the number of repeating fields in kGsvLayout.
        const FieldValue* e = group.values + i * 4;
        NmeaGsvEntry& entry = r.entries[i];
        takeNarrowed(e[0], entry.prn, entry.hasPrn);
        takeNarrowed(e[1], entry.elevation, entry.hasElevation);
        takeNarrowed(e[2], entry.azimuth, entry.hasAzimuth);
        takeNarrowed(e[3], entry.snr, entry.hasSnr);
    }
}

void fillRmc(const FieldValue* f, const GroupValues&, NmeaRmc& r) {
    take(f[0], r.time, r.hasTime);
    r.status = f[1].present && f[1].status;
    takeSigned(f[2], f[3], 'S', r.latitude, r.hasLatitude);
    takeSigned(f[4], f[5], 'W', r.longitude, r.hasLongitude);
    take(f[6], r.speedKnots, r.hasSpeed);
    take(f[7], r.course, r.hasCourse);
    // "-" and six digits reads, but names no date.
    if (f[8].present && f[8].integer >= 0) {
        // The six digits are day, month and year: 230394 / 10000 = 23, 230394 / 100 % 100 = 3 and
        // 230394 % 100 = 94. Each part is at most 99 and fits 8 bits; the century is not known
        // here.
        r.day = static_cast<std::uint8_t>(f[8].integer / 10000);
        r.month = static_cast<std::uint8_t>(f[8].integer / 100 % 100);
        r.year = static_cast<std::uint8_t>(f[8].integer % 100);
        r.hasDate = true;
    }
    takeSigned(f[9], f[10], 'W', r.magneticVariation, r.hasMagneticVariation);
    r.mode = modeOf(f[11]);
}

void fillVtg(const FieldValue* f, const GroupValues&, NmeaVtg& r) {
    take(f[0], r.courseTrue, r.hasCourseTrue);
    take(f[2], r.courseMagnetic, r.hasCourseMagnetic);
    take(f[4], r.speedKnots, r.hasSpeedKnots);
    take(f[6], r.speedKmh, r.hasSpeedKmh);
    r.mode = modeOf(f[8]);
}

void fillZcd(const FieldValue* f, const GroupValues&, NmeaZcd& r) {
    take(f[0], r.value, r.hasValue);
    r.character = f[1].present ? f[1].character : kAbsentChar;
}

void fillZda(const FieldValue* f, const GroupValues&, NmeaZda& r) {
    take(f[0], r.time, r.hasTime);
    take(f[1], r.day, r.hasDay);
    take(f[2], r.month, r.hasMonth);
    take(f[3], r.year, r.hasYear);
    take(f[4], r.zoneHours, r.hasZoneHours);
    take(f[5], r.zoneMinutes, r.hasZoneMinutes);
}

void fillHdg(const FieldValue* f, const GroupValues&, NmeaHdg& r) {
    take(f[0], r.heading, r.hasHeading);
    takeSigned(f[1], f[2], 'W', r.deviation, r.hasDeviation);
    takeSigned(f[3], f[4], 'W', r.variation, r.hasVariation);
}

void fillMmf(const FieldValue* f, const GroupValues&, NmeaMmf& r) {
    takeSigned(f[0], f[1], 'S', r.latitude, r.hasLatitude);
    takeSigned(f[2], f[3], 'W', r.longitude, r.hasLongitude);
    take(f[4], r.heading, r.hasHeading);
    take(f[5], r.altitude, r.hasAltitude);
}

void fillDpt(const FieldValue* f, const GroupValues&, NmeaDpt& r) {
    take(f[0], r.depth, r.hasDepth);
    take(f[1], r.offset, r.hasOffset);
    take(f[2], r.range, r.hasRange);
}

void fillDbt(const FieldValue* f, const GroupValues&, NmeaDbt& r) {
    take(f[0], r.depthFeet, r.hasDepthFeet);
    take(f[2], r.depthMetres, r.hasDepthMetres);
    take(f[4], r.depthFathoms, r.hasDepthFathoms);
}

void fillMtw(const FieldValue* f, const GroupValues&, NmeaMtw& r) {
    take(f[0], r.temperature, r.hasTemperature);
}

void fillGarminAltitude(const FieldValue* f, const GroupValues&, NmeaGarminAltitude& r) {
    take(f[0], r.altitudeFeet, r.hasAltitude);
    r.fixDimension = oneToThree(f[2]);
}

void fillGarminErrors(const FieldValue* f, const GroupValues&, NmeaGarminErrors& r) {
    take(f[0], r.horizontalError, r.hasHorizontalError);
    take(f[2], r.verticalError, r.hasVerticalError);
    take(f[4], r.sphericalError, r.hasSphericalError);
}

void fillGarminDatum(const FieldValue* f, const GroupValues&, NmeaGarminDatum& r) {
    if (f[0].present) {
        r.datum = f[0].text;
    } else {
        // Clears the talker as well, which loses nothing: readHeader fills none for a proprietary
        // sentence.
        r = NmeaGarminDatum{};
    }
}

template <typename Record>
using Filler = void (*)(const FieldValue*, const GroupValues&, Record&);

// Reads the fields by the layout (room for `repetitions` of its group) and
// hands the filled record over.
template <typename Record, const NmeaSentenceLayout& layout, std::uint32_t repetitions, Filler<Record> fill,
          void (NmeaSentenceHandler::*deliver)(const Record&)>
bool decodeSentence(const char* p, const GpsFixedText& talker, bool lenient, NmeaSentenceHandler& handler) {
    // Cleared slots are what makes fields that are empty or never reached count as absent.
    FieldValue fields[layout.fieldCount()] = {};
    // The extra slot keeps the array from having zero length for the layouts without a group.
    FieldValue groupValues[repetitions * layout.groupLength() + 1] = {};
    GroupValues group{groupValues, repetitions};
    // The handler is called only after the whole sentence has been read, so one that fails half
    // way delivers nothing.
    if (!readFields(p, layout, lenient, fields, &group)) return false;
    Record record{};
    record.talker = talker;
    fill(fields, group, record);
    (handler.*deliver)(record);
    return true;
}

using Decoder = bool (*)(const char*, const GpsFixedText&, bool, NmeaSentenceHandler&);

struct KnownSentence {
    // Must be the layout that the decoder beside it was built with; otherwise the header would be
    // matched by one layout and the fields read by another.
    const NmeaSentenceLayout* layout;
    Decoder decode;
};

using H = NmeaSentenceHandler;

// Tried in this order; the first whose header matches decides.
constexpr KnownSentence kKnownSentences[] = {
    {&kGgaLayout, decodeSentence<NmeaGga, kGgaLayout, 0, fillGga, &H::onGga>},
    {&kGllLayout, decodeSentence<NmeaGll, kGllLayout, 0, fillGll, &H::onGll>},
    {&kGsaLayout, decodeSentence<NmeaGsa, kGsaLayout, NmeaGsa::kMaxSatellites, fillGsa, &H::onGsa>},
    {&kGstLayout, decodeSentence<NmeaGst, kGstLayout, 0, fillGst, &H::onGst>},
    {&kGsvLayout, decodeSentence<NmeaGsv, kGsvLayout, NmeaGsv::kMaxEntries, fillGsv, &H::onGsv>},
    {&kRmcLayout, decodeSentence<NmeaRmc, kRmcLayout, 0, fillRmc, &H::onRmc>},
    {&kVtgLayout, decodeSentence<NmeaVtg, kVtgLayout, 0, fillVtg, &H::onVtg>},
    {&kZcdLayout, decodeSentence<NmeaZcd, kZcdLayout, 0, fillZcd, &H::onZcd>},
    {&kZdaLayout, decodeSentence<NmeaZda, kZdaLayout, 0, fillZda, &H::onZda>},
    {&kHdgLayout, decodeSentence<NmeaHdg, kHdgLayout, 0, fillHdg, &H::onHdg>},
    {&kMmfLayout, decodeSentence<NmeaMmf, kMmfLayout, 0, fillMmf, &H::onMmf>},
    {&kDptLayout, decodeSentence<NmeaDpt, kDptLayout, 0, fillDpt, &H::onDpt>},
    {&kDbtLayout, decodeSentence<NmeaDbt, kDbtLayout, 0, fillDbt, &H::onDbt>},
    {&kMtwLayout, decodeSentence<NmeaMtw, kMtwLayout, 0, fillMtw, &H::onMtw>},
    {&kGarminAltitudeLayout,
     decodeSentence<NmeaGarminAltitude, kGarminAltitudeLayout, 0, fillGarminAltitude, &H::onGarminAltitude>},
    {&kGarminErrorsLayout,
     decodeSentence<NmeaGarminErrors, kGarminErrorsLayout, 0, fillGarminErrors, &H::onGarminErrors>},
    {&kGarminDatumLayout,
     decodeSentence<NmeaGarminDatum, kGarminDatumLayout, 0, fillGarminDatum, &H::onGarminDatum>},
};

// Two empty texts are equal, which is how the empty manufacturer of a standard layout meets a
// header that has none.
bool sameText(const GpsFixedText& layoutText, const GpsFixedText& sentenceText) {
    return layoutText.compare(sentenceText.text, sentenceText.length) == 0;
}

}  // namespace

bool NmeaSentenceLayout::matches(const NmeaSentenceHeader& header) const {
    // A kind of 0 on either side fits anything. Talker, name and manufacturer are compared only if
    // the layout set them, so the more it sets, the fewer headers it fits.
    if (startKind_ != 0 && header.startKind != 0 && startKind_ != header.startKind) return false;
    if (headerKind_ != 0 && header.headerKind != 0 && headerKind_ != header.headerKind) return false;
    if (talkerSet_ && !sameText(talker_, header.talker)) return false;
    if (nameSet_ && !sameText(name_, header.name)) return false;
    return !manufacturerSet_ || sameText(manufacturer_, header.manufacturer);
}

// Gives the length in bytes, or 0 for every other outcome. After a non-zero result the stream is
// back at the start character and dispatch can follow at once.
std::uint32_t NmeaParser::validate(os::InputStream& stream) {
    std::uint32_t length = 0;
    return validateSentence(stream, length) == Validation::kValid ? length : 0;
}

// Neither the checksum nor the line end is looked at here, so a caller that cares about them
// validates first. The stream is left behind the "*" at best, not behind the sentence. False means
// that no record was delivered.
bool NmeaParser::dispatch(NmeaSentenceHandler& handler, os::InputStream& stream, bool lenient) {
    SentenceText text;
    if (!readSentenceText(stream, text) || !isStartByte(static_cast<unsigned char>(text.bytes[0])))
        return false;
    const char* p = text.bytes;
    NmeaSentenceHeader header;
    if (!readHeader(p, header)) return false;
    for (const KnownSentence& known : kKnownSentences) {
        if (known.layout->matches(header)) return known.decode(p, header.talker, lenient, handler);
    }
    return false;
}

namespace {

// Dispatches the validated sentence at the position and moves behind it.
void takeSentence(NmeaSentenceHandler* handler, os::InputStream& stream, std::uint32_t length, bool lenient) {
    // dispatch stops at the "*" or earlier, so the end is worked out from the start and the
    // validated length. Its result is not used: a valid sentence of unknown type still counts as
    // taken, and without a handler it is just skipped.
    const std::int64_t start = stream.tell();
    if (handler != nullptr) NmeaParser::dispatch(*handler, stream, lenient);
    stream.seek(start + length, os::kSeekBegin);
}

// Completes the pending tail with the chunk's first bytes.  Returns the
// result so far, or -1 when the chunk ended inside the tail (which grows).
std::int32_t completePending(NmeaSentenceHandler* handler, os::InputStream& chunk, NmeaPendingBuffer& pending,
                             bool lenient, std::uint32_t& checksumFailures) {
    // Bytes go into the buffer until a LF closes the tail, and only then is it validated as a
    // whole. The buffer always begins with a start character, because feed stores nothing else.
    for (;;) {
        const std::int32_t byte = nextByte(chunk);
        if (byte < 0) return -1;
        // A new sentence begins before the old one has ended: the tail is dropped, and the byte is
        // put back for the scan in feed.
        if (isStartByte(byte)) {
            stepBack(chunk);
            break;
        }
        if (byte == '\n') {
            pending.bytes[pending.count++] = '\n';
            os::CMemoryInputStream tail(pending.bytes, pending.count);
            std::uint32_t length = 0;
            const Validation validation = validateSentence(tail, length);
            const bool valid = validation == Validation::kValid;
            if (valid) takeSentence(handler, tail, length, lenient);
            if (validation == Validation::kBadChecksum) ++checksumFailures;
            pending.count = 0;
            // The buffer is emptied whether or not the tail was valid. The result carries over
            // into feed, which goes on with the rest of the chunk.
            return valid ? 2 : 0;
        }
        // A full buffer holds no sentence that an LF could still end.
        if (pending.count + 1 >= NmeaPendingBuffer::kCapacity) {
            stepBack(chunk);
            break;
        }
        pending.bytes[pending.count++] = static_cast<std::uint8_t>(byte);
    }
    pending.count = 0;
    return 0;
}

}  // namespace

// Returns 2 once any valid sentence was taken, 0 if none was and something failed or the chunk
// ended outside a sentence, and 1 if there is only an unfinished sentence to wait for. "$GPGGA,12"
// at the end of a first chunk gives 1 with 9 bytes pending; a second chunk that completes it
// properly gives 2.
std::int32_t NmeaParser::feed(NmeaSentenceHandler* handler, os::InputStream& chunk,
                              NmeaPendingBuffer& pending, bool lenient, std::uint32_t* checksumFailures) {
    std::uint32_t ignored = 0;
    std::uint32_t& failures = checksumFailures != nullptr ? *checksumFailures : ignored;
    std::int32_t result = 1;
    if (pending.count > NmeaPendingBuffer::kCapacity) pending.count = 0;
    if (pending.count > 0) {
        result = completePending(handler, chunk, pending, lenient, failures);
        // The whole chunk went into the tail, so there is nothing left to scan.
        if (result < 0) return 1;
    }
    const auto failed = [&result] {
        // A 2 is final: damage before or after a valid sentence in the same chunk does not take it
        // back.
        if (result != 2) result = 0;
    };
    // Each round consumes at least the start character it found, even if the sentence is corrupt,
    // so the loop comes to an end with the chunk.
    for (;;) {
        std::int32_t byte;
        // Bytes between sentences are skipped without being counted as checksum failures.
        do {
            byte = nextByte(chunk);
        } while (byte >= 0 && !isStartByte(byte));
        if (byte < 0) {
            failed();
            return result;
        }
        stepBack(chunk);
        std::uint32_t length = 0;
        switch (validateSentence(chunk, length)) {
        case Validation::kValid:
            takeSentence(handler, chunk, length, lenient);
            result = 2;
            break;
        case Validation::kUnfinished:
            // What validation left unfinished is at most 255 bytes, so it fits.
            pending.count = 0;
            // Validation has gone back to the start character, so the copy holds the sentence from
            // its beginning. One read may give less than was asked for, hence the loop until
            // nothing more comes.
            while (pending.count < NmeaPendingBuffer::kCapacity) {
                const std::uint32_t got =
                    chunk.read(pending.bytes + pending.count, NmeaPendingBuffer::kCapacity - pending.count);
                if (got == 0) break;
                pending.count += got;
            }
            // Leaves the chunk used up, whatever the buffer took.
            while (nextByte(chunk) >= 0) {
            }
            return result;
        case Validation::kBadChecksum:
            // Counted apart from other damage, which only affects the result. The caller's counter
            // is added to and never reset here, so it can run on over many chunks.
            ++failures;
            failed();
            break;
        case Validation::kCorrupt:
            failed();
            break;
        }
    }
}

}  // namespace gps
