// The .plt track reader.  Lines 1 to 6 are the header (line 2 the datum,
// line 5 the track name); the points follow, one a line, and a point whose
// segment code is not 0 starts a new segment, which the reader lists as a
// track of its own.
#include <cmath>
#include <cstddef>

#include "base/datetime/DateTime.h"
#include "base/streams/Stream.h"
#include "base/text/Encoding.h"
#include "base/text/NumberParse.h"
#include "base/text/String.h"
#include "tracks/exchange/Ozi.h"
#include "tracks/exchange/OziText.h"

namespace tracks {

namespace {

// Line numbers count from 1 and include blank lines, so an empty line inside the header still
// takes up one of the six.
constexpr std::uint32_t kPltNameLine = 5;
constexpr std::uint32_t kPltFirstPointLine = 7;
constexpr double kMetresPerFoot = 0.3048;
// Compared with a strict greater-than: -777 and anything lower mean no altitude, while -776 is a
// real height of -236.5248 m.
constexpr double kNoAltitudeFeet = -777.0;
// The flags this reader answers for. readPoint clears them before setting its own, so a GpsFix
// reused from point to point keeps no stale altitude or time, and flags outside this set stay as
// the caller left them.
constexpr std::uint32_t kPltOwnFlags = app::GpsFix::FIX_TIME | app::GpsFix::FIX_POSITION |
                                       app::GpsFix::FIX_ALTITUDE | app::GpsFix::FIX_HEADING |
                                       app::GpsFix::FIX_SPEED | app::GpsFix::FIX_VERTICAL_SPEED;

bool isPltBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Walks the loaded text with position_ on the next unread line and trackStart_ on the line that
// opened the current track. A caller can cross into the next segment by nextTrack, which jumps
// there, or by readPoint, which runs into it. Both move trackStart_ and counter_ together, so a
// segment is counted once whichever way it is reached.
class OziTrackReader final : public ExchangeReader {
public:
    explicit OziTrackReader(std::unique_ptr<os::InputStream> input)
        : ExchangeReader(std::move(input)), text_(stream()), motion_(TrackMotion::Rules::kOzi) {
        // The header comes first because rewind takes its start from valid_ and firstPoint_.
        readHeader();
        rewind();
    }

    void rewind() override {
        // A refused file starts at the end of the text, so the other methods report no track and
        // no point without testing valid_ themselves.
        position_ = valid_ ? firstPoint_ : text_.end();
        trackStart_ = skipBlankLines(position_);
        counter_ = 0;
        motion_.forget();
    }

    void currentName(os::String& out) override {
        out = os::String();
        if (atEnd()) {
            return;
        }
        // The first track bears the plain name and later ones their counter: "Walk", then "Walk
        // (1)", then "Walk (2)".
        out = name_.isEmpty() ? os::String(u"Track") : name_;
        if (counter_ != 0) {
            out.append(os::String::format(u" (%d)", counter_));
        }
    }

    bool nextTrack() override {
        const char* line = skipBlankLines(position_);
        if (line == text_.end()) {
            position_ = line;
            return false;
        }
        // The line the current track starts on belongs to it; any later
        // segment start is the next track.
        if (line == trackStart_) {
            line = lineAfter(line);
        }
        // Starts at the first line not yet read, so points left over from the current track are
        // passed by until a line with a nonzero code turns up.
        for (line = skipBlankLines(line); line != text_.end(); line = skipBlankLines(lineAfter(line))) {
            if (startsSegment(line)) {
                position_ = trackStart_ = line;
                ++counter_;
                // Speed and heading must not be worked out across the gap between two segments.
                motion_.forget();
                return true;
            }
        }
        position_ = text_.end();
        return false;
    }

    bool readPoint(app::GpsFix& fix) override {
        const char* line = skipBlankLines(position_);
        OziLine bytes;
        if (!text_.lineAt(line, bytes)) {
            position_ = text_.end();
            return false;
        }
        OziFields fields(bytes);
        double latitude = 0;
        double longitude = 0;
        double code = 0;
        // Counted before a field is taken, so the line needs latitude, longitude and a place for
        // the code: "55.3,37.3" is refused although both numbers are readable. An unreadable code
        // is accepted and counts as no new segment.
        const bool enoughFields = fields.remaining() >= 3;
        if (!enoughFields || !fields.readDouble(latitude) || !fields.readDouble(longitude)) {
            // A damaged point ends the file; the points before it stay read.
            position_ = text_.end();
            return false;
        }
        if (fields.readDouble(code) && code != 0) {
            // The opening line of a track has been counted already, by nextTrack or as track 0
            // after rewind. Without this test a first point with code 1 would turn "Walk" into
            // "Walk (1)".
            if (line != trackStart_) {
                ++counter_;
                trackStart_ = line;
            }
            motion_.forget();
        }

        // The fix is first touched here, after the refusals above, so a failed read leaves the
        // caller's fix unchanged.
        fix.flags &= ~kPltOwnFlags;
        fix.latitude = static_cast<float>(latitude);
        fix.longitude = static_cast<float>(longitude);
        fix.flags |= app::GpsFix::FIX_POSITION;
        double feet = 0;
        if (fields.readDouble(feet) && feet > kNoAltitudeFeet) {
            fix.altitude = static_cast<float>(feet * kMetresPerFoot);
            fix.flags |= app::GpsFix::FIX_ALTITUDE;
        }
        double days = 0;
        // A day count of 0 stands for no date, the same as an empty or unreadable field.
        const bool hasTime = fields.readDouble(days) && days != 0;
        if (hasTime) {
            fix.time = os::DateTime::fromOleDate(days);
            fix.flags |= app::GpsFix::FIX_TIME;
        }
        // Runs once position, altitude and time are in the fix, and is told separately whether
        // days holds a usable date.
        motion_.derive(fix, hasTime, days);
        position_ = bytes.end;
        return true;
    }

    // Looks ahead without moving. The comparison with trackStart_ keeps a track that nextTrack has
    // just entered, with no point read yet, from counting as ended by its own first line.
    bool trackEnded() override {
        const char* line = skipBlankLines(position_);
        return line == text_.end() || (line != trackStart_ && startsSegment(line));
    }

    bool atEnd() override { return skipBlankLines(position_) == text_.end(); }

    std::int32_t progress(std::int32_t scale) override { return text_.progress(position_, scale); }

private:
    // Line 2 names the datum, line 5 the track, and the points start at
    // line 7; a shorter file or another datum has no track.
    void readHeader() {
        const char* line = text_.begin();
        OziLine bytes;
        bool datumOk = false;
        for (std::uint32_t number = 1; number < kPltFirstPointLine; ++number) {
            if (!text_.lineAt(line, bytes)) {
                return;
            }
            if (number == 2) {
                datumOk = OziText::isWgs84(bytes.begin, bytes.end);
            } else if (number == kPltNameLine) {
                readName(bytes);
            }
            line = bytes.end;
        }
        if (!datumOk || !text_.lineAt(line, bytes)) {
            return;
        }
        firstPoint_ = line;
        valid_ = true;
    }

    // The fourth field as it stands: the name keeps its 0xD1 bytes.
    void readName(const OziLine& line) {
        OziFields fields(line);
        const char* begin;
        const char* after;
        // In "0,2,255,Walk,0" three fields are skipped and "Walk," is taken, comma included. A
        // line with fewer fields leaves name_ empty, and currentName then falls back to "Track".
        if (!fields.skip(3) || !fields.next(begin, after)) {
            return;
        }
        const char* end = after;
        if (end > begin && end[-1] == ',') {
            --end;
        }
        // When the name is the last field its range reaches to the line end, so the carriage
        // return and line feed are trimmed along with blanks.
        while (end > begin && isPltBlank(end[-1])) {
            --end;
        }
        name_ = os::fromCodePage(begin, static_cast<std::size_t>(end - begin));
    }

    const char* lineAfter(const char* line) const {
        OziLine bytes;
        return text_.lineAt(line, bytes) ? bytes.end : text_.end();
    }

    const char* skipBlankLines(const char* line) const {
        OziLine bytes;
        while (text_.lineAt(line, bytes) && bytes.isBlank()) {
            line = bytes.end;
        }
        // Results are normalised to text_.end(), which lets callers detect the end with a plain
        // equality test.
        return line < text_.end() ? line : text_.end();
    }

    // Looks at the third field alone; a line that lacks it, or whose code is not a number,
    // continues the current segment.
    bool startsSegment(const char* line) const {
        OziLine bytes;
        if (!text_.lineAt(line, bytes)) {
            return false;
        }
        OziFields fields(bytes);
        double code = 0;
        return fields.skip(2) && fields.readDouble(code) && code != 0;
    }

    // Owns the bytes that firstPoint_, position_ and trackStart_ point into, so it must stay
    // unchanged while the reader lives.
    OziText text_;
    TrackMotion motion_;
    bool valid_ = false;
    os::String name_;
    const char* firstPoint_ = nullptr;
    const char* position_ = nullptr;
    const char* trackStart_ = nullptr;
    std::int32_t counter_ = 0;
};

}  // namespace

std::unique_ptr<ExchangeReader> makeOziTrackReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<OziTrackReader>(std::move(stream));
}

void addPltTrackFormat(os::FormatList& list) {
    list.add(new FileFormat(os::TrText{u"OziExplorer track", nullptr}, os::String(u"*.plt"),
                            os::String(u"plt"), makePltDetector(), &makeOziTrackReader));
}

}  // namespace tracks
