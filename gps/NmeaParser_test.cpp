/*
 * Exercises the parser from three sides: single sentences go straight to validate, whole chunks go
 * to feed, and hand-built headers go to a layout's matches. For the chunk tests nmeaSentence wraps
 * a body in start character, checksum and line end, nmeaFeed streams the text, and NmeaRecorder
 * logs the callbacks and keeps records for checking. What passes from one feed to the next is the
 * caller's pending buffer, and a recorder's call list grows until a test clears it. Feeds that
 * share these two objects therefore depend on their order, and inserting one shifts the counts
 * expected after it.
 */
#include "gps/NmeaParser.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/streams/MemoryStreams.h"
#include "gps/testing/NmeaSentences.h"

namespace gps {
namespace {

using testing::nmeaSentence;

// Takes the length from the record instead of looking for a closing zero, so a text that uses all
// 16 characters is read whole and an empty talker gives an empty string. The datum of a Garmin
// record is read the same way.
std::string nmeaTalkerOf(const GpsFixedText& talker) { return std::string(talker.text, talker.length); }

// Records every call as "<sentence>:<talker>" and keeps the last record of
// each kind.
class NmeaRecorder : public NmeaSentenceHandler {
public:
    // The comma expression logs the call and then copies the record, so the values can still be
    // checked once feed has returned. GST, ZCD, DPT and MTW are logged without a copy; a test that
    // wants their values has to add a member for them first.
    void onGga(const NmeaGga& r) override { note("GGA", r.talker), gga = r; }
    void onGll(const NmeaGll& r) override { note("GLL", r.talker), gll = r; }
    void onGsa(const NmeaGsa& r) override { note("GSA", r.talker), gsa = r; }
    void onGst(const NmeaGst& r) override { note("GST", r.talker); }
    void onGsv(const NmeaGsv& r) override { note("GSV", r.talker), gsv = r; }
    void onRmc(const NmeaRmc& r) override { note("RMC", r.talker), rmc = r; }
    void onVtg(const NmeaVtg& r) override { note("VTG", r.talker), vtg = r; }
    void onZcd(const NmeaZcd& r) override { note("ZCD", r.talker); }
    void onZda(const NmeaZda& r) override { note("ZDA", r.talker), zda = r; }
    void onHdg(const NmeaHdg& r) override { note("HDG", r.talker), hdg = r; }
    void onMmf(const NmeaMmf& r) override { note("MMF", r.talker), mmf = r; }
    void onDpt(const NmeaDpt& r) override { note("DPT", r.talker); }
    void onDbt(const NmeaDbt& r) override { note("DBT", r.talker), dbt = r; }
    void onMtw(const NmeaMtw& r) override { note("MTW", r.talker); }
    void onGarminAltitude(const NmeaGarminAltitude& r) override { note("GRMZ", r.talker), grmz = r; }
    void onGarminErrors(const NmeaGarminErrors& r) override { note("GRME", r.talker), grme = r; }
    void onGarminDatum(const NmeaGarminDatum& r) override { note("GRMM", r.talker), grmm = r; }

    // Grows over all feeds of one recorder, so a test that reuses the recorder expects running
    // totals. Asserting the size before reading a record also proves that the record is new and
    // not left from an earlier feed.
    std::vector<std::string> calls;
    NmeaGga gga{};
    NmeaGll gll{};
    NmeaGsa gsa{};
    NmeaGsv gsv{};
    NmeaRmc rmc{};
    NmeaVtg vtg{};
    NmeaZda zda{};
    NmeaHdg hdg{};
    NmeaMmf mmf{};
    NmeaDbt dbt{};
    NmeaGarminAltitude grmz{};
    NmeaGarminErrors grme{};
    NmeaGarminDatum grmm{};

private:
    // A proprietary sentence has no talker, so its entry ends at the colon, as in "GRMZ:", while a
    // standard one reads "GGA:GP".
    void note(const char* kind, const GpsFixedText& talker) {
        calls.push_back(std::string(kind) + ":" + nmeaTalkerOf(talker));
    }
};

// Passing the same pending buffer again continues the sentence left in it; a fresh buffer starts
// anew. The end-of-stream check runs for every result, including chunks that hold only garbage. It
// is an EXPECT because a gtest ASSERT cannot be used in a function that returns a value.
std::int32_t nmeaFeed(NmeaSentenceHandler* handler, const std::string& chunk, NmeaPendingBuffer& pending,
                      bool lenient = true, std::uint32_t* checksumFailures = nullptr) {
    os::CMemoryInputStream in(chunk.data(), static_cast<std::uint32_t>(chunk.size()));
    const std::int32_t result = NmeaParser::feed(handler, in, pending, lenient, checksumFailures);
    EXPECT_TRUE(in.atEnd()) << "feed consumes the whole chunk";
    return result;
}

// Feeds one chunk into a fresh parser and returns the calls it made.
std::vector<std::string> nmeaCallsOf(const std::string& chunk, bool lenient = true) {
    // Recorder and buffer are both new for each call, so neither a tail nor a log entry of an
    // earlier payload can reach this one.
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    nmeaFeed(&recorder, chunk, pending, lenient);
    return recorder.calls;
}

// 35 characters with the checksum 31, which makes 41 bytes with CR LF and 40 with LF alone. The
// lengths and positions expected below are derived from these sizes.
const std::string kNmeaGll = "GPGLL,4916.45,N,12311.12,W,225444,A";

// A body of exactly n characters.
std::string nmeaBodyOf(std::size_t n) { return "GPTXT," + std::string(n - 6, 'x'); }

// Checks two results per text: the length returned, which is the whole text or 0, and the place
// where the stream is left. The place matters as much as the length, because the caller goes on
// reading from there.
TEST(NmeaValidate, SentenceEndsChecksumsAndLengths) {
    const std::string crlf = nmeaSentence(kNmeaGll);
    const std::string lf = nmeaSentence(kNmeaGll, false);
    // The plain GLL body has the checksum 31, which holds no letter and so has no lower-case form.
    // The extra ",A" changes it to 5C; the assertion guards that value, since the replacement
    // below needs the text "*5C" to be there.
    std::string lowerCase = nmeaSentence("GPGLL,4916.45,N,12311.12,W,225444,A,A");
    ASSERT_NE(lowerCase.find("*5C"), std::string::npos);
    lowerCase.replace(lowerCase.find("*5C"), 3, "*5c");
    // The first "X" cannot be a checksum digit, so reading stops on it, one byte behind the "*",
    // and the rest of the text stays unread.
    const std::string noLineEnd = "$" + kNmeaGll + "*XXjunk";
    const std::string crThenX = crlf.substr(0, crlf.size() - 1) + "x";
    // A sentence is its body plus 5 bytes with LF or 6 with CR LF, and 256 is the longest
    // accepted. Body 251 therefore passes with LF (256) but not with CR LF (257), where only the
    // final LF is left unread. Body 252 is too long with either ending and stops at its "*", index
    // 253.
    const std::string long251 = nmeaSentence(nmeaBodyOf(251));
    struct Case {
        const char* what;
        std::string text;
        bool valid;
        // Where the stream is left: the start when valid or cut short,
        // else behind what was read, less a byte that could start anew.
        std::size_t position;
    } const cases[] = {
        {"LF", lf, true, 0},
        {"CR LF", crlf, true, 0},
        {"start !", "!" + crlf.substr(1), true, 0},
        {"lower-case checksum", lowerCase, false, lowerCase.find('*') + 2},  // stops at the "c"
        {"no checksum", "$" + kNmeaGll + "\r\n", false, kNmeaGll.size() + 1},
        {"no hex digits", noLineEnd, false, noLineEnd.find('*') + 1},
        {"CR without LF", crThenX, false, crThenX.size() - 1},
        {"wrong checksum", "$" + kNmeaGll + "*00\r\n", false, kNmeaGll.size() + 6},
        {"body 250, LF", nmeaSentence(nmeaBodyOf(250), false), true, 0},
        {"body 250, CR LF", nmeaSentence(nmeaBodyOf(250)), true, 0},
        {"body 251, LF", nmeaSentence(nmeaBodyOf(251), false), true, 0},
        {"body 251, CR LF", long251, false, long251.size() - 1},
        {"body 252, LF", nmeaSentence(nmeaBodyOf(252), false), false, 253},
        {"body 252, CR LF", nmeaSentence(nmeaBodyOf(252)), false, 253},
        {"cut in the body", "$" + kNmeaGll, false, 0},
        {"cut in the checksum", "$" + kNmeaGll + "*6", false, 0},
        {"cut before the LF", crlf.substr(0, crlf.size() - 1), false, 0},
        {"not at a start character", "x" + crlf, false, 0},
        {"control byte in the body", std::string("$GPGLL,49\x01") + "16*00\r\n", false, 9},
        {"start byte in the body", "$GPGLL,49" + crlf, false, 9},
    };
    // For "$GPGLL,49" followed by a new sentence the second "$" is at index 9, and the stream must
    // stay there so that the next sentence can begin with it. A wrong checksum instead consumes
    // all 41 bytes, and a cut sentence rewinds to 0 so that its bytes can be kept as a tail.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        os::CMemoryInputStream in(c.text.data(), static_cast<std::uint32_t>(c.text.size()));
        EXPECT_EQ(NmeaParser::validate(in), c.valid ? c.text.size() : 0u);
        EXPECT_EQ(in.tell(), static_cast<std::int64_t>(c.position));
    }
}

// The result ranks what happened in the chunk: a validated sentence gives 2 even with damage
// around it, and a damaged one turns the 1 of a cut tail into 0. The result alone thus does not
// tell whether bytes are pending: a wrong checksum before a cut sentence returns 0 and still
// leaves 20.
TEST(NmeaFeed, ResultsOfOneChunk) {
    const std::string gll = nmeaSentence(kNmeaGll);
    const std::string bad = "$" + kNmeaGll + "*00\r\n";
    // The first 20 bytes, "$GPGLL,4916.45,N,123", end inside the longitude. Garbage in front of
    // the "$" is not stored, so the tail stays at 20 bytes there too.
    const std::string cut = gll.substr(0, 20);
    struct Case {
        const char* what;
        std::string chunk;
        std::int32_t result;
        std::size_t dispatched;
        std::uint32_t pendingAfter;
        // Whole sentences whose checksum did not match; other damage is
        // not counted.
        std::uint32_t checksumFailures;
    } const cases[] = {
        {"one sentence", gll, 2, 1, 0, 0},
        {"two sentences", gll + gll, 2, 2, 0, 0},
        {"wrong checksum, then a valid one", bad + gll, 2, 1, 0, 1},
        {"valid, then a wrong checksum", gll + bad, 2, 1, 0, 1},
        {"two wrong checksums", bad + bad, 0, 0, 0, 2},
        {"garbage", "no sentence here", 0, 0, 0, 0},
        {"empty", "", 0, 0, 0, 0},
        {"wrong checksum only", bad, 0, 0, 0, 1},
        {"lower-case checksum digits", "$" + kNmeaGll + "*4b\r\n", 0, 0, 0, 0},
        {"a cut sentence only", cut, 1, 0, 20, 0},
        {"garbage before a cut sentence", "xx" + cut, 1, 0, 20, 0},
        {"wrong checksum before a cut sentence", bad + cut, 0, 0, 20, 1},
        {"valid before a cut sentence", gll + cut, 2, 1, 20, 0},
        {"a start character cuts the sentence before it", "$GPGLL,49" + gll, 2, 1, 0, 0},
        {"a sentence cut by the next one", gll.substr(0, 12) + cut, 0, 0, 20, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Every case needs its own buffer: a tail left by the case before would join this chunk
        // or, dropped by its "$", turn an expected 1 into 0.
        NmeaRecorder recorder;
        NmeaPendingBuffer pending;
        std::uint32_t failures = 0;
        EXPECT_EQ(nmeaFeed(&recorder, c.chunk, pending, true, &failures), c.result);
        EXPECT_EQ(recorder.calls.size(), c.dispatched);
        EXPECT_EQ(pending.count, c.pendingAfter);
        EXPECT_EQ(failures, c.checksumFailures);
        // Without a handler sentences are only validated, with the same result.
        NmeaPendingBuffer alone;
        // The failure count is raised during validation and not by the handler, so it has to be
        // the same when there is none. Lower-case digits are not counted: such a sentence is
        // spoilt at the letter and never gets as far as comparing checksums.
        std::uint32_t aloneFailures = 0;
        EXPECT_EQ(nmeaFeed(nullptr, c.chunk, alone, true, &aloneFailures), c.result);
        EXPECT_EQ(alone.count, c.pendingAfter);
        EXPECT_EQ(aloneFailures, c.checksumFailures);
    }
}

// Covers the awkward splits as well, such as between CR and LF or between the two checksum digits.
TEST(NmeaFeed, SentenceSplitAtEveryByteIsDispatchedOnce) {
    for (const bool crlf : {true, false}) {
        const std::string sentence = nmeaSentence(kNmeaGll, crlf);
        // Starts at 1 and stops before the full size so that both pieces hold at least one byte;
        // an empty first chunk would return 0 instead of 1. The 41-byte form gives 40 splits and
        // the 40-byte form 39.
        for (std::size_t split = 1; split < sentence.size(); ++split) {
            SCOPED_TRACE(::testing::Message() << "split at " << split << (crlf ? " CR LF" : " LF"));
            NmeaRecorder recorder;
            NmeaPendingBuffer pending;
            EXPECT_EQ(nmeaFeed(&recorder, sentence.substr(0, split), pending), 1);
            EXPECT_TRUE(recorder.calls.empty());
            EXPECT_EQ(nmeaFeed(&recorder, sentence.substr(split), pending), 2);
            ASSERT_EQ(recorder.calls, std::vector<std::string>{"GLL:GP"});
            // 4916.45 is 49 degrees and 16.45 minutes, about 49.2742. A byte lost or doubled where
            // the pieces join would spoil the sentence or this value.
            EXPECT_DOUBLE_EQ(recorder.gll.latitude, 49 + 16.45 / 60);
            EXPECT_EQ(pending.count, 0u);
        }
    }
}

TEST(NmeaFeed, PendingTailGrowsOverChunksAndIsDroppedByANewStart) {
    const std::string gll = nmeaSentence(kNmeaGll);
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    // Three pieces: the middle one only grows the tail.
    EXPECT_EQ(nmeaFeed(&recorder, gll.substr(0, 5), pending), 1);
    // This piece has no start character of its own and is accepted because a tail is waiting: 5
    // bytes and 10 more make 15. With an empty buffer the same bytes would be garbage and give 0.
    EXPECT_EQ(nmeaFeed(&recorder, gll.substr(5, 10), pending), 1);
    EXPECT_EQ(pending.count, 15u);
    // The rest of the first sentence and a complete second one arrive in one chunk, so completing
    // the tail must not swallow what follows it.
    EXPECT_EQ(nmeaFeed(&recorder, gll.substr(15) + gll, pending), 2);
    EXPECT_EQ(recorder.calls.size(), 2u);

    // A chunk that starts with "$" drops the tail; its own sentence counts.
    recorder.calls.clear();
    // Leaves a 30-byte tail for the next feed to drop. The single call expected after that feed
    // shows that the dropped half was not dispatched.
    EXPECT_EQ(nmeaFeed(&recorder, gll.substr(0, 30), pending), 1);
    EXPECT_EQ(nmeaFeed(&recorder, gll, pending), 2);
    EXPECT_EQ(recorder.calls.size(), 1u);
    // Dropped with nothing valid behind it: 0.
    EXPECT_EQ(nmeaFeed(&recorder, gll.substr(0, 30), pending), 1);
    // The chunk ends inside a sentence, which alone would give 1, but the 30 bytes dropped before
    // it count as a failure and make it 0. The new tail "$GPG" is stored all the same, and the
    // next feed relies on it.
    EXPECT_EQ(nmeaFeed(&recorder, "$GPG", pending), 0);
    EXPECT_EQ(pending.count, 4u);
    // A tail completed by a wrong checksum: 0, the buffer is empty, and the
    // damaged sentence is counted.
    std::uint32_t failures = 0;
    // Joined to the waiting "$GPG" this reads "$GPGPGLL,1*00". The body's checksum is 5A, so the
    // sentence is whole but wrong and raises the counter by one.
    EXPECT_EQ(nmeaFeed(&recorder, "PGLL,1*00\r\n", pending, true, &failures), 0);
    EXPECT_EQ(pending.count, 0u);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(failures, 1u);
}

TEST(NmeaFeed, OverLongTailIsDropped) {
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    // 200 bytes pending, then 100 more without a line end: the buffer fills
    // and the tail goes; the valid sentence behind it is still found.
    const std::string tail = "$" + std::string(199, 'a');
    // The tail is a possible sentence so far: 200 bytes are below the limit of 256, so it waits
    // and the result is 1.
    EXPECT_EQ(nmeaFeed(&recorder, tail, pending), 1);
    EXPECT_EQ(pending.count, 200u);
    // Only 56 more bytes fit behind the 200, so the buffer fills among the "b" characters. The
    // rest of them is skipped as garbage until the "$" of the good sentence, which alone decides
    // the result 2.
    EXPECT_EQ(nmeaFeed(&recorder, std::string(100, 'b') + nmeaSentence(kNmeaGll), pending), 2);
    EXPECT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(pending.count, 0u);
    // The longest sentence completes a tail exactly at the buffer's size.
    const std::string longest = nmeaSentence(nmeaBodyOf(251), false);
    // One start byte, 251 of body, three of checksum and one LF. The result 2 below comes from
    // validation alone: the handler has no callback for a TXT sentence, so the number of calls is
    // not checked.
    ASSERT_EQ(longest.size(), 256u);
    EXPECT_EQ(nmeaFeed(&recorder, longest.substr(0, 100), pending), 1);
    EXPECT_EQ(nmeaFeed(&recorder, longest.substr(100), pending), 2);
    EXPECT_EQ(pending.count, 0u);
}

// Whole call lists are compared, so a case fails if a sentence reaches the wrong callback, reaches
// two, or is reported with another talker. Several payloads stop after one or two fields, since a
// missing field does not keep a sentence from its handler.
TEST(NmeaDispatch, HeadersPickTheLayout) {
    struct Case {
        std::string payload;
        std::vector<std::string> calls;
    } const cases[] = {
        {"GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", {"GGA:GP"}},
        {"GNGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,", {"GGA:GN"}},
        {"gpGGA,123519", {"GGA:gp"}},
        {"GPgga,123519", {}},  // names compare case-sensitively
        {"G1GGA,123519", {}},  // a talker is two letters
        {"GPGG,123519", {}},
        {"PGRMZ,246,f,3", {"GRMZ:"}},
        {"PGRME,15.0,M,45.0,M,25.0,M", {"GRME:"}},
        {"PGRMM,WGS 84", {"GRMM:"}},
        {"PGRMGGA,123519", {}},  // a proprietary sentence never meets a standard layout
        {"PXYZZ,246,f,3", {}},
        {"GPGRMZ,246,f,3", {}},
        {"GPMMF,4807.038,N,01131.000,E,90,12", {}},
        {"RTMMF,4807.038,N,01131.000,E,90,12", {"MMF:RT"}},
        {"GPXYZ,1,2", {}},
        {"GPGGAX,123519", {}},  // no comma behind the header
        {"GPGSA,A,3", {"GSA:GP"}},
        {"BDGSV,1,1,01", {"GSV:BD"}},
        {"GPGST,123519,1,2,3,4,5,6,7", {"GST:GP"}},
        {"GPVTG,054.7,T,034.4,M,005.5,N,010.2,K", {"VTG:GP"}},
        {"GPZCD,1.5,+", {"ZCD:GP"}},
        {"GPZDA,201530.00,04,07,2002,00,00", {"ZDA:GP"}},
        {"HCHDG,98.3,0.0,E,12.6,W", {"HDG:HC"}},
        {"SDDPT,10.5,0.5", {"DPT:SD"}},
        {"SDDBT,34.4,f,10.5,M,5.7,F", {"DBT:SD"}},
        {"YXMTW,17.5,C", {"MTW:YX"}},
        {"GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W", {"RMC:GP"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.payload);
        EXPECT_EQ(nmeaCallsOf(nmeaSentence(c.payload)), c.calls);
        // "!" sentences validate, yet no layout wants them.
        EXPECT_EQ(nmeaCallsOf("!" + nmeaSentence(c.payload).substr(1)), std::vector<std::string>{});
    }
}

// The second sentence is shorter and goes through the same recorder, so a value carried over from
// the first would show up in fields that must be absent.
TEST(NmeaDispatch, GgaValuesAndTruncation) {
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    nmeaFeed(&recorder,
             nmeaSentence("GPGGA,123519.25,4807.038,S,01131.000,W,2,08,0.9,545.4,M,-46.9,M,3.5,0120"),
             pending);
    ASSERT_EQ(recorder.calls.size(), 1u);
    // A reference into the recorder, not a copy: the next GGA overwrites what it names. The checks
    // on it have to stand before the second feed.
    const NmeaGga& full = recorder.gga;
    EXPECT_TRUE(full.hasTime);
    EXPECT_EQ(full.time.hour, 12);
    EXPECT_EQ(full.time.minute, 35);
    // The seconds are a float, hence the float comparison; the fraction behind hhmmss is kept.
    EXPECT_FLOAT_EQ(full.time.seconds, 19.25f);
    // 4807.038 is 48 degrees and 7.038 minutes, 48.1173, and "S" makes it negative. The longitude
    // has three degree digits, so 01131.000 is 11 degrees and 31 minutes, negative for "W".
    EXPECT_DOUBLE_EQ(full.latitude, -(48 + 7.038 / 60));
    EXPECT_DOUBLE_EQ(full.longitude, -(11 + 31.0 / 60));
    EXPECT_EQ(full.quality, 2);
    EXPECT_EQ(full.satellitesInUse, 8);
    EXPECT_DOUBLE_EQ(full.hdop, 0.9);
    EXPECT_DOUBLE_EQ(full.altitude, 545.4);
    EXPECT_DOUBLE_EQ(full.geoidSeparation, -46.9);
    EXPECT_DOUBLE_EQ(full.dgpsAge, 3.5);
    EXPECT_TRUE(full.hasDgpsStation);
    // The station "0120" is read as decimal, its leading zero adding nothing.
    EXPECT_EQ(full.dgpsStation, 120);

    // Ended right after the quality: everything behind it is absent.
    nmeaFeed(&recorder, nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,9"), pending);
    ASSERT_EQ(recorder.calls.size(), 2u);
    const NmeaGga& cut = recorder.gga;
    EXPECT_TRUE(cut.hasLatitude && cut.hasLongitude);
    EXPECT_DOUBLE_EQ(cut.latitude, 48 + 7.038 / 60);
    // A quality outside 0 to 8 is reported as 0, the same as an absent one, and the sentence is
    // still handed over.
    EXPECT_EQ(cut.quality, 0) << "above 8";
    EXPECT_FALSE(cut.hasSatellitesInUse || cut.hasHdop || cut.hasAltitude || cut.hasGeoidSeparation ||
                 cut.hasDgpsAge || cut.hasDgpsStation);
    // These were 8 and 545.4 in the first record. Zero here shows that an absent value is cleared
    // as well as its flag.
    EXPECT_EQ(cut.satellitesInUse, 0);
    EXPECT_EQ(cut.altitude, 0.0);
}

// Lenient reading forgives a wrong character, too few digits or a number out of range, but neither
// mode accepts a FixedInt or Char holding more than it may, such as "12" for one digit or "NS" for
// one letter. Fields behind the layout's last are ignored in both modes, whereas the last one
// itself is still checked, so "12345" as station drops the sentence.
TEST(NmeaDispatch, MalformedFieldsLenientAndStrict) {
    struct Case {
        const char* what;
        std::string payload;
        bool lenientDecodes;
        bool strictDecodes;
    } const cases[] = {
        {"well formed", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M", true, true},
        {"letter inside a Real", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,54x5.4,M", true, false},
        {"Real without digits before the point", "GPGGA,123519,4807.038,N,01131.000,E,1,08,.9", true, false},
        {"FixedInt of one digit holding two", "GPGGA,123519,4807.038,N,01131.000,E,12,08,0.9", false, false},
        {"FixedInt of one digit holding none", "GPGGA,123519,4807.038,N,01131.000,E,-,08", true, false},
        {"three degree digits in a Latitude", "GPGGA,123519,04807.038,N,01131.000,E,1", true, false},
        {"one minute digit", "GPGGA,123519,487.038,N,01131.000,E,1", true, false},
        {"Char outside its set", "GPGGA,123519,4807.038,X,01131.000,E,1", true, false},
        {"two Char letters", "GPGGA,123519,4807.038,NS,01131.000,E,1", false, false},
        {"Count with a sign", "GPGGA,123519,4807.038,N,01131.000,E,1,-8", true, false},
        {"Count beyond 32 bits", "GPGGA,123519,4807.038,N,01131.000,E,1,99999999999", true, false},
        {"Time of five digits", "GPGGA,12351,4807.038,N,01131.000,E,1", true, false},
        {"fields past the layout", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,,extra,x", true,
         true},
        {"the last field too long", "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,,,,12345", false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The number of calls serves as the verdict: 1 when the fields decoded, 0 when the
        // sentence was dropped although its checksum is right.
        EXPECT_EQ(nmeaCallsOf(nmeaSentence(c.payload), true).size(), c.lenientDecodes ? 1u : 0u);
        EXPECT_EQ(nmeaCallsOf(nmeaSentence(c.payload), false).size(), c.strictDecodes ? 1u : 0u);
    }
    // Lenient reading leaves just the bad field out.
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    // "54x5.4" must give no altitude at all, not 54 from its leading digits. The geoid separation
    // behind it proves that reading goes on at the next comma.
    nmeaFeed(&recorder, nmeaSentence("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,54x5.4,M,46.9,M"),
             pending);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_FALSE(recorder.gga.hasAltitude);
    EXPECT_EQ(recorder.gga.altitude, 0.0);
    EXPECT_TRUE(recorder.gga.hasHdop && recorder.gga.hasGeoidSeparation);
    EXPECT_DOUBLE_EQ(recorder.gga.geoidSeparation, 46.9);
}

TEST(NmeaDispatch, GsaSatelliteList) {
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    // The last three values belong to the dilutions and those between the fix type and them to the
    // satellite group. Empty places in the group are skipped, so 04 and 05 are stored side by side
    // with a count of 2.
    nmeaFeed(&recorder, nmeaSentence("GPGSA,A,3,04,05,,,,,,,,,,,2.5,1.3,2.1"), pending);
    ASSERT_EQ(recorder.calls.size(), 1u);
    EXPECT_EQ(recorder.gsa.selectionMode, 'A');
    EXPECT_EQ(recorder.gsa.fixType, 3);
    ASSERT_EQ(recorder.gsa.satelliteCount, 2u);
    EXPECT_EQ(recorder.gsa.satellites[0], 4);
    EXPECT_EQ(recorder.gsa.satellites[1], 5);
    EXPECT_TRUE(recorder.gsa.hasPdop && recorder.gsa.hasHdop && recorder.gsa.hasVdop);
    EXPECT_DOUBLE_EQ(recorder.gsa.pdop, 2.5);
    EXPECT_DOUBLE_EQ(recorder.gsa.hdop, 1.3);
    EXPECT_DOUBLE_EQ(recorder.gsa.vdop, 2.1);

    // Empty mode and fix type; 70 numbers: the first 64 are kept.
    std::string many = "GNGSA,,";
    // The body comes to 214 characters, below the 251 that validation allows, so it is the
    // record's 64 places that set the limit. Numbers 65 to 70 are dropped but still take up their
    // fields; otherwise the dilutions would not be the final 1, 2 and 3.
    for (int i = 1; i <= 70; ++i) many += "," + std::to_string(i);
    many += ",1,2,3";
    nmeaFeed(&recorder, nmeaSentence(many), pending);
    ASSERT_EQ(recorder.calls.size(), 2u);
    // The cast makes both sides a char: where char is signed the stored value is -1, which would
    // not equal the int 255.
    EXPECT_EQ(recorder.gsa.selectionMode, static_cast<char>(255));
    EXPECT_EQ(recorder.gsa.fixType, -1);
    ASSERT_EQ(recorder.gsa.satelliteCount, 64u);
    EXPECT_EQ(recorder.gsa.satellites[63], 64);
    EXPECT_DOUBLE_EQ(recorder.gsa.vdop, 3.0);

    // Fewer values than the fields after the group: no satellites, and the
    // dilutions fill from the group's place on.
    nmeaFeed(&recorder, nmeaSentence("GPGSA,M,4,1.5"), pending);
    ASSERT_EQ(recorder.calls.size(), 3u);
    EXPECT_EQ(recorder.gsa.fixType, -1) << "out of range";
    EXPECT_EQ(recorder.gsa.satelliteCount, 0u);
    EXPECT_TRUE(recorder.gsa.hasPdop);
    EXPECT_FALSE(recorder.gsa.hasHdop || recorder.gsa.hasVdop);
}

// Three leading values are followed by groups of four: number, elevation, azimuth and signal.
// Twelve values give three entries; six give two, because an unfinished group counts as an entry.
// The record holds four, so the list that goes on to satellites 14 and 16 ends at 13.
TEST(NmeaDispatch, GsvEntries) {
    struct Case {
        const char* what;
        std::string payload;
        std::uint32_t entries;
        std::uint16_t lastPrn;
    } const cases[] = {
        {"twelve group values", "GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00", 3, 6},
        {"eighteen group values",
         "GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00,14,25,170,00,16,57,208,39", 4, 13},
        {"a cut last entry", "GPGSV,3,3,11,22,42,067,42,24,14", 2, 24},
        {"no entries", "GPGSV,3,3,11", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NmeaRecorder recorder;
        NmeaPendingBuffer pending;
        nmeaFeed(&recorder, nmeaSentence(c.payload), pending);
        ASSERT_EQ(recorder.calls.size(), 1u);
        const NmeaGsv& gsv = recorder.gsv;
        EXPECT_EQ(gsv.messageCount, 3);
        EXPECT_EQ(gsv.satellitesInView, 11);
        ASSERT_EQ(gsv.entryCount, c.entries);
        // With no entries the index would be 0 minus 1, which wraps to a huge unsigned number, so
        // the lookup is skipped.
        if (c.entries > 0) {
            EXPECT_EQ(gsv.entries[c.entries - 1].prn, c.lastPrn);
        }
    }
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    // The empty elevation keeps its place, so 300 remains the azimuth and 35 the signal. The
    // second entry ends after its elevation, and the two values it lacks are flagged absent.
    nmeaFeed(&recorder, nmeaSentence("GLGSV,3,2,11,70,,300,35,24,14"), pending);
    ASSERT_EQ(recorder.gsv.entryCount, 2u);
    const NmeaGsvEntry& first = recorder.gsv.entries[0];
    EXPECT_TRUE(first.hasPrn && !first.hasElevation && first.hasAzimuth && first.hasSnr);
    EXPECT_EQ(first.prn, 70);
    EXPECT_EQ(first.azimuth, 300);
    EXPECT_EQ(first.snr, 35);
    const NmeaGsvEntry& second = recorder.gsv.entries[1];
    EXPECT_TRUE(second.hasElevation && !second.hasAzimuth && !second.hasSnr);
    EXPECT_EQ(second.elevation, 14);
    EXPECT_EQ(recorder.gsv.messageNumber, 2);

    // Numbers wider than their record fields are clamped, never wrapped
    // into a plausible satellite.
    nmeaFeed(&recorder, nmeaSentence("GPGSV,1,1,300,65537,256,70000,300"), pending);
    ASSERT_EQ(recorder.gsv.entryCount, 1u);
    EXPECT_EQ(recorder.gsv.satellitesInView, 255);
    EXPECT_EQ(recorder.gsv.entries[0].prn, 65535);
    EXPECT_EQ(recorder.gsv.entries[0].elevation, 255);
    EXPECT_EQ(recorder.gsv.entries[0].azimuth, 65535);
    EXPECT_EQ(recorder.gsv.entries[0].snr, 255);
}

// Each kind of sentence occurs once in the chunk, so the recorder, which holds one record per
// kind, still has all of them after a single feed.
TEST(NmeaDispatch, RmcGllAndOtherRecords) {
    NmeaRecorder recorder;
    NmeaPendingBuffer pending;
    const std::string chunk =
        nmeaSentence("GPRMC,225446,A,4916.45,N,12311.12,W,000.5,054.7,191194,020.3,E,D") +
        nmeaSentence("GPGLL,4916.45,N,12311.12,W,225444,V") +
        nmeaSentence("GPVTG,054.7,T,034.4,M,005.5,N,010.2,K") + nmeaSentence("HCHDG,98.3,1.5,W,12.6,E") +
        nmeaSentence("RTMMF,4807.038,S,01131.000,E,90,12") + nmeaSentence("PGRMZ,246,f,4") +
        nmeaSentence("PGRME,15.0,M,45.0,M,25.0,M") + nmeaSentence("PGRMM,North American 1927 CONUS") +
        nmeaSentence("GPZDA,201530.00,04,07,2002,-05,00") + nmeaSentence("SDDBT,34.4,f,,M,5.7,F");
    EXPECT_EQ(nmeaFeed(&recorder, chunk, pending), 2);
    ASSERT_EQ(recorder.calls.size(), 10u);
    const NmeaRmc& rmc = recorder.rmc;
    EXPECT_TRUE(rmc.status);
    // 12311.12 is 123 degrees and 11.12 minutes, about 123.1853, negative for "W".
    EXPECT_DOUBLE_EQ(rmc.longitude, -(123 + 11.12 / 60));
    EXPECT_DOUBLE_EQ(rmc.speedKnots, 0.5);
    EXPECT_DOUBLE_EQ(rmc.course, 54.7);
    EXPECT_TRUE(rmc.hasDate);
    EXPECT_EQ(rmc.day, 19);
    EXPECT_EQ(rmc.month, 11);
    EXPECT_EQ(rmc.year, 94);
    EXPECT_DOUBLE_EQ(rmc.magneticVariation, 20.3);
    EXPECT_EQ(rmc.mode, 'D');
    EXPECT_FALSE(recorder.gll.status);
    // The GLL sentence ends at its status, so the mode takes its default; the VTG sentence lacks
    // one in the same way. The RMC sentence above does carry a "D".
    EXPECT_EQ(recorder.gll.mode, 'N');
    EXPECT_EQ(recorder.gll.time.hour, 22);
    EXPECT_DOUBLE_EQ(recorder.vtg.speedKmh, 10.2);
    EXPECT_EQ(recorder.vtg.mode, 'N');
    // The letter behind each number sets its sign, separately for the two: 1.5 with "W" is
    // negative, 12.6 with "E" positive.
    EXPECT_DOUBLE_EQ(recorder.hdg.deviation, -1.5);
    EXPECT_DOUBLE_EQ(recorder.hdg.variation, 12.6);
    EXPECT_DOUBLE_EQ(recorder.mmf.latitude, -(48 + 7.038 / 60));
    EXPECT_DOUBLE_EQ(recorder.mmf.heading, 90);
    EXPECT_DOUBLE_EQ(recorder.mmf.altitude, 12);
    EXPECT_DOUBLE_EQ(recorder.grmz.altitudeFeet, 246);
    EXPECT_EQ(recorder.grmz.fixDimension, -1) << "4 is no dimension";
    EXPECT_DOUBLE_EQ(recorder.grme.verticalError, 45);
    // A Text field that is too long is cut and its sentence kept, unlike an over-long FixedInt.
    // The sixteenth character is the "1" of 1927.
    EXPECT_EQ(nmeaTalkerOf(recorder.grmm.datum), "North American 1") << "16 characters kept";
    // The minus sign is not one of the two digits, so "-05" fits the field and reads as -5.
    EXPECT_EQ(recorder.zda.zoneHours, -5);
    EXPECT_EQ(recorder.zda.year, 2002);
    EXPECT_FALSE(recorder.dbt.hasDepthMetres);
    EXPECT_DOUBLE_EQ(recorder.dbt.depthFathoms, 5.7);

    // No date in a date of "-" and six digits; an empty datum clears the record.
    nmeaFeed(&recorder, nmeaSentence("GPRMC,225446,V,,,,,,,-191194") + nmeaSentence("PGRMM,"), pending);
    ASSERT_EQ(recorder.calls.size(), 12u);
    EXPECT_FALSE(recorder.rmc.hasDate || recorder.rmc.status || recorder.rmc.hasLatitude);
    EXPECT_EQ(recorder.grmm.datum.length, 0u);
}

// Builds a header directly, so matches can be tried with combinations such as a kind of 0 or a
// standard header that names a manufacturer. Each text may have at most 16 characters, as the copy
// does not check the length.
NmeaSentenceHeader nmeaHeaderOf(std::int32_t startKind, std::int32_t headerKind, const char* talker,
                                const char* name, const char* manufacturer) {
    const auto fixed = [](const char* text) {
        GpsFixedText t{};
        t.length = static_cast<std::uint32_t>(std::char_traits<char>::length(text));
        std::char_traits<char>::copy(t.text, text, t.length);
        return t;
    };
    return NmeaSentenceHeader{startKind, headerKind, fixed(talker), fixed(name), fixed(manufacturer)};
}

TEST(NmeaSentenceLayout, RepeatGroupAndMatching) {
    // Being constexpr, the layout is built by the compiler, where a limit broken in the builder
    // would stop the build. The type of the second argument picks the addField overload: the int 1
    // is a digit count, true marks a repeated field and "AB" is a character set. Writing 1 for
    // true would silently set digits instead.
    constexpr NmeaSentenceLayout group = NmeaSentenceLayout(NmeaSentenceLayout::kStandard)
                                             .setName("GSV")
                                             .addField(NmeaFieldType::FixedInt, 1)
                                             .addField(NmeaFieldType::Count)
                                             .addField(NmeaFieldType::Count, true)
                                             .addField(NmeaFieldType::Char, "AB", true)
                                             .addField(NmeaFieldType::Real);
    EXPECT_EQ(group.fieldCount(), 5u);
    // Two plain fields come first, so the group starts at index 2 and covers indexes 2 and 3. The
    // Real behind it is outside the group, although it follows directly.
    EXPECT_EQ(group.groupStart(), 2u);
    EXPECT_EQ(group.groupLength(), 2u);
    EXPECT_EQ(group.field(0).digits, 1);
    EXPECT_STREQ(group.field(3).charset, "AB");

    // No talker and no manufacturer set: neither is compared.
    EXPECT_TRUE(group.matches(nmeaHeaderOf(1, 1, "GP", "GSV", "")));
    // Both kinds are 0 here and match whatever the layout has. The manufacturer "GRM" does no harm
    // because this layout sets none.
    EXPECT_TRUE(group.matches(nmeaHeaderOf(0, 0, "", "GSV", "GRM")));
    EXPECT_FALSE(group.matches(nmeaHeaderOf(2, 1, "GP", "GSV", "")));
    EXPECT_FALSE(group.matches(nmeaHeaderOf(1, 3, "", "GSV", "")));
    // The name must agree in length as well as in characters: neither a longer nor a shorter name
    // that shares its beginning will do.
    EXPECT_FALSE(group.matches(nmeaHeaderOf(1, 1, "GP", "GSVX", "")));
    EXPECT_FALSE(group.matches(nmeaHeaderOf(1, 1, "GP", "GS", "")));

    // An empty text that is set wants an empty one.
    constexpr NmeaSentenceLayout standardOnly =
        NmeaSentenceLayout(0).setName("Z").setManufacturer("").setTalker("RT");
    // The layout's header kind is 0, so kind 3 would pass too. It is the manufacturer set to an
    // empty text that refuses the "GRM" header in the next check.
    EXPECT_TRUE(standardOnly.matches(nmeaHeaderOf(1, 1, "RT", "Z", "")));
    EXPECT_FALSE(standardOnly.matches(nmeaHeaderOf(1, 3, "RT", "Z", "GRM")));
    // The talker is compared with regard to case, and one that is set is not met by an empty
    // talker.
    EXPECT_FALSE(standardOnly.matches(nmeaHeaderOf(1, 1, "rt", "Z", "")));
    EXPECT_FALSE(standardOnly.matches(nmeaHeaderOf(1, 1, "", "Z", "")));
}

}  // namespace
}  // namespace gps
