/*
 * Reads the tracks of a GPX document point by point and writes track logs in the same format. The
 * reader pulls nodes from an XML reader on top of a lexer; it stands either inside a trk or at the
 * end of reading, and the name listing and the point reading move the same position, so a rewind
 * is needed between them. The writer keeps three flags for the open track and segment and closes
 * what is open before it starts the next. Its calls go header, beginTrack, points, finish. The
 * number and text conversions come from GpxText.
 */
#include <cstdio>
#include <string>

#include "base/datetime/DateTime.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/system/Exception.h"
#include "base/system/VersionInfo.h"
#include "base/text/Tokenizer.h"
#include "base/text/XmlReader.h"
#include "tracks/exchange/Gpx.h"
#include "tracks/exchange/GpxText.h"

namespace tracks {

namespace {
constexpr const char16_t* kMakerAddress = u"https://orvalis.invalid";

void writeText(os::DataWriter& writer, const std::string& text) {
    writer.writeBytes(text.data(), static_cast<std::uint32_t>(text.size()));
}
}  // namespace

// Ends the first line after the gpx start tag and leaves gpx open; the writer that follows must
// close it.
std::string gpxHeaderText(const os::DateTime& time) {
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\" ?><gpx version=\"1.0\" creator=\"";
    const os::String creator =
        os::String::format(u"Orvalis %ls - ", os::VersionInfo::instance().versionText()) +
        os::String(kMakerAddress);
    // The creator stands inside a quoted attribute, so a quote or ampersand in the version text
    // must not get through as markup.
    appendGpxEscaped(text, creator);
    text +=
        "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
        " xmlns=\"http://www.topografix.com/GPX/1/0\""
        " xsi:schemaLocation=\"http://www.topografix.com/GPX/1/0 "
        "http://www.topografix.com/GPX/1/0/gpx.xsd\">\n"
        "<metadata><time>";
    appendGpxUtf8(text, time.formatIso8601());
    text += "</time></metadata>\n";
    return text;
}

void writeGpxHeader(os::DataWriter& writer, const os::DateTime& time) {
    writeText(writer, gpxHeaderText(time));
}

// --- Track reader ------------------------------------------------------------------

namespace {

bool isStart(const os::XMLReader& xml, const char16_t* name) {
    return xml.nodeType() == os::XMLReader::kElementStart && xml.name() == name;
}
// An element such as <trkpt/> arrives as one node with no end node after it, so callers have to
// test for it separately from isStart.
bool isEmpty(const os::XMLReader& xml, const char16_t* name) {
    return xml.nodeType() == os::XMLReader::kEmptyElement && xml.name() == name;
}
bool isEnd(const os::XMLReader& xml, const char16_t* name) {
    return xml.nodeType() == os::XMLReader::kElementEnd && xml.name() == name;
}

// The texts of a track point's children; the last occurrence wins.
struct PointTexts {
    os::String time;
    os::String ele;
    os::String geoidheight;
    os::String hdop;
    os::String vdop;
    os::String sat;
    os::String fix;

    // The pointer leads into this object and is valid only as long as it lives. Null means the
    // element is not kept. Names are matched without regard to depth, so a child nested in
    // extensions can fill a slot too.
    os::String* slotFor(const os::String& name) {
        if (name == u"time") return &time;
        if (name == u"ele") return &ele;
        if (name == u"geoidheight") return &geoidheight;
        if (name == u"hdop") return &hdop;
        if (name == u"vdop") return &vdop;
        if (name == u"sat") return &sat;
        if (name == u"fix") return &fix;
        return nullptr;
    }
};

// A forward reader over one stream. When ended_ is set, inTrack_ is false; the methods rely on
// this to stop. Damaged XML is caught in each reading method and treated as the end, so no format
// exception from the nodes leaves them.
class GpxTrackReader final : public ExchangeReader {
public:
    // The parameter stream has been moved from and hides the base class method, hence
    // this->stream(). Construction already reads as far as the first trk.
    explicit GpxTrackReader(std::unique_ptr<os::InputStream> stream)
        : ExchangeReader(std::move(stream)), lexer_(this->stream()), xml_(lexer_) {
        os::XMLReader::setUpLexer(lexer_);
        GpxTrackReader::rewind();
    }

    void rewind() override {
        xml_.clearAttributes();
        xml_.clearName();
        // The stream goes back before the lexer restarts, so that the lexer takes its input from
        // the beginning. ended_ must be cleared before nextTrack, which otherwise returns at once.
        stream().seek(0, os::kSeekBegin);
        lexer_.restart();
        ended_ = false;
        inTrack_ = false;
        name_.release();
        nextTrack();
    }

    void currentName(os::String& out) override { out = name_; }

    // Lists the tracks by name and skips their points. Having found a name it moves on to the next
    // trk, so the following call starts inside that track. A track without a name gives true and
    // an empty out. The result of nextTrack is ignored here because the next call looks at ended_.
    bool nextName(os::String& out) override {
        out.release();
        if (ended_) return false;
        if (!inTrack_ && !nextTrack()) return false;
        try {
            for (;;) {
                if (!xml_.readNode()) {
                    ended_ = true;
                    inTrack_ = false;
                    return true;
                }
                if (isStart(xml_, u"name")) {
                    xml_.readElementText(name_);
                    out = name_;
                    nextTrack();
                    return true;
                }
                if (isEnd(xml_, u"trk")) {
                    inTrack_ = false;
                    nextTrack();
                    return true;
                }
            }
        } catch (const os::XMLFormatException&) {
        } catch (const os::TokenizerFormatException&) {
        }
        endReading();
        return false;
    }

    // Can be called in the middle of a track: the points left in it are passed over up to the next
    // trk.
    bool nextTrack() override {
        inTrack_ = false;
        if (ended_) return false;
        try {
            while (xml_.readNode()) {
                if (isStart(xml_, u"trk")) {
                    inTrack_ = true;
                    // Each track starts afresh, so that no speed or heading is derived between the
                    // last point of one track and the first of the next.
                    motion_.forget();
                    return true;
                }
            }
        } catch (const os::XMLFormatException&) {
        } catch (const os::TokenizerFormatException&) {
        }
        endReading();
        return false;
    }

    // Does not stop at the end of a track: after </trk> it looks for the next one and returns that
    // track's first point. False means that the reading has ended.
    bool readPoint(app::GpsFix& fix) override {
        try {
            while (!ended_) {
                if (!inTrack_) {
                    if (!nextTrack()) return false;
                    continue;
                }
                if (!xml_.readNode()) {
                    endReading();
                    return false;
                }
                // The name is picked up on the way to the points, so currentName is right for a
                // caller that never calls nextName.
                if (isStart(xml_, u"name")) {
                    xml_.readElementText(name_);
                } else if (isEmpty(xml_, u"name")) {
                    name_.release();
                } else if (isEnd(xml_, u"trk")) {
                    inTrack_ = false;
                } else if (isStart(xml_, u"trkpt") || isEmpty(xml_, u"trkpt")) {
                    return readTrackPoint(fix, isEmpty(xml_, u"trkpt"));
                }
            }
        } catch (const os::XMLFormatException&) {
        } catch (const os::TokenizerFormatException&) {
        }
        endReading();
        return false;
    }

    bool trackEnded() override { return !inTrack_; }
    bool atEnd() override { return ended_; }

    // The product is formed in 64 bits, so a large file does not overflow it: 300 of 1200 bytes at
    // scale 100 give 25. An empty stream gives 0 instead of a division by zero, and the result is
    // capped at scale.
    std::int32_t progress(std::int32_t scale) override {
        const std::int64_t size = static_cast<std::int64_t>(stream().size());
        if (size <= 0) return 0;
        const std::int64_t consumed = static_cast<std::int64_t>(lexer_.bytesRead());
        return static_cast<std::int32_t>(consumed >= size ? scale : consumed * scale / size);
    }

private:
    void endReading() {
        ended_ = true;
        inTrack_ = false;
    }

    // Expects xml_ to stand on the trkpt node. Nothing in fix is changed until the whole point has
    // been read, so a point cut short leaves the caller's fix as it was.
    bool readTrackPoint(app::GpsFix& fix, bool empty) {
        os::String text;
        double latitude = 0;
        double longitude = 0;
        // The attributes are taken before readNode moves on to the children. If either is missing
        // or is not a number, the reading ends altogether, not just this point.
        const bool hasLatitude = xml_.attribute(u"lat", text) && parseGpxDouble(text, latitude);
        const bool hasLongitude = xml_.attribute(u"lon", text) && parseGpxDouble(text, longitude);
        if (!hasLatitude || !hasLongitude) {
            endReading();
            return false;
        }
        PointTexts texts;
        // An empty trkpt has no end node; the loop would run on into the next point to find one.
        if (!empty) {
            for (;;) {
                if (!xml_.readNode()) {
                    endReading();
                    return false;
                }
                if (isEnd(xml_, u"trkpt")) break;
                if (xml_.nodeType() == os::XMLReader::kElementStart) {
                    if (os::String* slot = texts.slotFor(xml_.name())) xml_.readElementText(*slot);
                }
            }
        }

        // Only what the point holds is set: the rest stays as the caller
        // prepared it (the demo track's default fix mode, its origin bits).
        fix.latitude = static_cast<float>(latitude);
        fix.longitude = static_cast<float>(longitude);
        // Heading, speed and climb are the reader's own, derived below.
        fix.flags = (fix.flags &
                     ~(app::GpsFix::FIX_HEADING | app::GpsFix::FIX_SPEED | app::GpsFix::FIX_VERTICAL_SPEED)) |
                    app::GpsFix::FIX_POSITION;
        // If the text is missing or bad, both the value and its flag stay as the caller prepared
        // them; the fields below work the same way.
        if (parseGpxFloat(texts.ele, fix.altitude)) fix.flags |= app::GpsFix::FIX_ALTITUDE;
        if (parseGpxFloat(texts.geoidheight, fix.geoidSeparation))
            fix.flags |= app::GpsFix::FIX_GEOID_SEPARATION;
        // Kept apart from FIX_TIME because the prepared fix may already carry that flag, while the
        // motion must use only a time read from this point.
        bool hasTime = false;
        if (!texts.time.isEmpty()) {
            const os::DateTime time = os::DateTime::fromIso8601(texts.time);
            if (time.isValid()) {
                fix.time = time;
                fix.flags |= app::GpsFix::FIX_TIME;
                hasTime = true;
            }
        }
        if (parseGpxFloat(texts.hdop, fix.hdop)) fix.flags |= app::GpsFix::FIX_HDOP;
        if (parseGpxFloat(texts.vdop, fix.vdop)) fix.flags |= app::GpsFix::FIX_VDOP;
        std::uint32_t satellites = 0;
        if (parseGpxUInt(texts.sat, satellites)) {
            fix.satellitesUsed = static_cast<std::int32_t>(satellites);
            fix.flags |= app::GpsFix::FIX_SATELLITES_USED;
        }
        if (parseGpxFixMode(texts.fix, fix.fixMode)) fix.flags |= app::GpsFix::FIX_MODE;
        // Comes last because it works from the finished position and time. An OLE date counts
        // days, so half a day becomes 43200 seconds.
        motion_.derive(fix, hasTime, hasTime ? fix.time.toOleDate() * 86400.0 : 0.0);
        return true;
    }

    // Must be declared before xml_, which is constructed from it; members are initialised in this
    // order.
    os::Lexer lexer_;
    os::XMLReader xml_;
    os::String name_;
    bool inTrack_ = false;
    bool ended_ = false;
    TrackMotion motion_{TrackMotion::Rules::kGpx};
};

}  // namespace

std::unique_ptr<ExchangeReader> makeGpxTrackReader(std::unique_ptr<os::InputStream> stream) {
    return std::make_unique<GpxTrackReader>(std::move(stream));
}

void addGpxTrackFormat(os::FormatList& list) {
    list.add(new FileFormat(os::TrText{u"GPX Document", nullptr}, u"*.gpx", u"gpx", makeGpxDetector(),
                            &makeGpxTrackReader));
}

// --- Track record writer -----------------------------------------------------------

void GpxTrackRecordWriter::writeHeader(const os::DateTime& time) { writeGpxHeader(*writer_, time); }

// Leaves the segment closed; the first point opens one, so a track never starts with an empty
// trkseg.
void GpxTrackRecordWriter::beginTrack(const os::String& name) {
    if (trackOpen_ && !trackHasPoint_) return;
    std::string text;
    if (trackOpen_) {
        if (segmentOpen_) text += "    </trkseg>\n";
        text += "  </trk>\n";
        segmentOpen_ = false;
    }
    text += "  <trk><name>";
    // The log names its tracks "Track %03d"; a longer name is cut to 63
    // bytes, never inside a character.
    std::string raw;
    // Cut first and escape afterwards: the other way round, the cut could split a reference such
    // as &amp;. The limit therefore counts the bytes before escaping, and the written name can be
    // longer.
    appendGpxUtf8(raw, name);
    // 62 ASCII letters followed by U+00E9 make 64 bytes. The cut at 63 falls on the continuation
    // byte, so it steps back to 62 and the whole character is dropped.
    std::size_t cut = raw.size() < 63 ? raw.size() : 63;
    while (cut > 0 && cut < raw.size() && (static_cast<unsigned char>(raw[cut]) & 0xC0) == 0x80) --cut;
    for (std::size_t i = 0; i < cut; ++i) {
        switch (raw[i]) {
        case '"':
            text += "&quot;";
            break;
        case '&':
            text += "&amp;";
            break;
        case '\'':
            text += "&apos;";
            break;
        case '<':
            text += "&lt;";
            break;
        case '>':
            text += "&gt;";
            break;
        default:
            text += raw[i];
        }
    }
    text += "</name>\n";
    writeText(*writer_, text);
    trackOpen_ = true;
    trackHasPoint_ = false;
}

// Needs a track opened by beginTrack and does not check for one. The point is built in one string
// and handed to the writer in one call, together with the segment tags before it.
void GpxTrackRecordWriter::writePoint(const app::GpsFix& fix) {
    std::string text;
    const bool hasMode = (fix.flags & app::GpsFix::FIX_MODE) != 0;
    // Mode 0 counts only when FIX_MODE is set. Two such fixes in a row each start a segment of
    // their own.
    if (hasMode && fix.fixMode == 0 && segmentOpen_) {
        text += "    </trkseg>\n";
        segmentOpen_ = false;
    }
    // Segments are opened only when a point is about to follow, so none is written empty.
    if (!segmentOpen_) {
        text += "    <trkseg>\n";
        segmentOpen_ = true;
    }
    text += "      <trkpt lat=\"";
    appendGpxFixed(text, fix.latitude, 6);
    text += "\" lon=\"";
    appendGpxFixed(text, fix.longitude, 6);
    text += "\">";
    if (fix.flags & app::GpsFix::FIX_ALTITUDE) {
        text += "<ele>";
        appendGpxFixed(text, fix.altitude, 6);
        text += "</ele>";
    }
    if (fix.flags & app::GpsFix::FIX_GEOID_SEPARATION) {
        text += "<geoidheight>";
        appendGpxFixed(text, fix.geoidSeparation, 6);
        text += "</geoidheight>";
    }
    if (fix.flags & app::GpsFix::FIX_TIME) {
        // The fields are written as they stand, followed by Z; there is no conversion of the zone
        // here, and parts of a second are not written.
        char buffer[96];
        std::snprintf(buffer, sizeof buffer, "<time>%d-%02d-%02dT%02d:%02d:%02dZ</time>", fix.time.year,
                      fix.time.month, fix.time.day, fix.time.hour, fix.time.minute, fix.time.second);
        text += buffer;
    }
    if (fix.flags & app::GpsFix::FIX_HDOP) {
        text += "<hdop>";
        appendGpxFixed(text, fix.hdop, 1);
        text += "</hdop>";
    }
    if (fix.flags & app::GpsFix::FIX_VDOP) {
        text += "<vdop>";
        appendGpxFixed(text, fix.vdop, 1);
        text += "</vdop>";
    }
    if (fix.flags & app::GpsFix::FIX_SATELLITES_USED) {
        text += "<sat>" + std::to_string(static_cast<std::uint32_t>(fix.satellitesUsed)) + "</sat>";
    }
    if (hasMode) {
        // A mode without a text gives null, which must not be appended; the element is left out.
        if (const char* mode = gpxFixModeText(fix.fixMode)) {
            text += "<fix>";
            text += mode;
            text += "</fix>";
        }
    }
    text += "</trkpt>\n";
    writeText(*writer_, text);
    trackHasPoint_ = true;
}

// Call it once, after at least one beginTrack: the closing trk tag is written without a look at
// trackOpen_.
void GpxTrackRecordWriter::finish() {
    std::string text;
    if (segmentOpen_) text += "    </trkseg>\n";
    segmentOpen_ = false;
    text += "  </trk>\n</gpx>\n";
    trackOpen_ = false;
    writeText(*writer_, text);
}

}  // namespace tracks
