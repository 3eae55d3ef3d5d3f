// The server's side of talk service 1 for tests and the services host: the
// jam bit stream of the data packets, the bodies of the packets the server
// sends, the record buffer, and readers of the packets the client sends.
// Written from the wire format with os::BitWriter, apart from the client's
// decoder, so that it judges the decoder instead of sharing its mistakes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

namespace services::testing {

using JamBytes = std::vector<std::uint8_t>;

// One code of a delta-width table: a delta width and its code, whose bits go
// into the stream from bit 0 up.
struct JamWidthCode {
    std::uint32_t width = 0;
    std::uint32_t length = 0;
    std::uint32_t code = 0;
};

struct JamDeltaTable {
    std::vector<JamWidthCode> codes;

    // Codes of one length, numbered in the order of widths.
    static JamDeltaTable forWidths(const std::vector<std::uint32_t>& widths);
};

struct JamLayerParameters {
    std::uint8_t threshold1 = 0;
    std::uint8_t threshold2 = 0;
    std::uint8_t threshold3 = 0;
    // K: codes 0 to K - 1 set levels, K removes, K + 1 ends a section.
    std::uint8_t levelCount = 0;
    std::uint8_t idWidth = 0;
    JamDeltaTable widths;
};

// The ids first, first + d1, first + d1 + d2, ... all get level code k.  A
// delta is coded with the narrowest width of the table that holds it.
struct JamRun {
    std::uint32_t level = 0;
    std::uint32_t firstId = 0;
    std::vector<std::uint32_t> deltas;
};

struct JamSection {
    std::uint32_t layerIndex = 0;
    std::optional<JamLayerParameters> parameters;
    std::vector<JamRun> runs;
};

class JamStreamEncoder {
public:
    // layerCount is L, the header count of the set the stream is for.
    explicit JamStreamEncoder(std::uint32_t layerCount) : layers_(layerCount) {}

    // A section; the layer keeps the parameters it was given last in this
    // encoder (K 0, id width 0 and no table before).
    void add(const JamSection& section);
    // The layer already holds these parameters (from an earlier stream).
    void assume(std::uint32_t layerIndex, const JamLayerParameters& p) { parameters_[layerIndex] = p; }
    // Raw bits, for streams that break the rules.
    void bits(std::uint32_t n, std::uint32_t value);
    // The stream, closed by the index L unless asked not to.
    JamBytes finish(bool endMarker = true);

    static std::uint32_t bitLength(std::uint32_t v);

private:
    struct Bit {
        std::uint32_t n;
        std::uint32_t value;
    };
    void delta(const JamDeltaTable& table, std::uint32_t d);

    std::uint32_t layers_;
    std::map<std::uint32_t, JamLayerParameters> parameters_;
    std::vector<Bit> out_;
};

// The server's bodies.  A result carries the score only for codes 0, 5 and
// 6, and the radius only from version 2 on.
JamBytes jamResultBody(std::uint8_t version, std::uint32_t requestId, std::uint8_t code, std::uint8_t score,
                       std::uint32_t radius);
JamBytes jamBitsBody(std::uint32_t requestId, std::uint8_t sequence, bool last, const JamBytes& bits);
JamBytes jamRecordBody(std::uint32_t requestId, std::uint8_t sequence, bool last, const JamBytes& data);
JamBytes jamStateBody(std::uint32_t requestId, std::uint8_t state);

struct JamRecord {
    std::uint8_t key = 0;
    JamBytes payload;
};
// key, 3-byte length, payload per record, then the key 255.
JamBytes jamRecordBuffer(const std::vector<JamRecord>& records);

// The client's packets, read back; false when the body is not exactly that.
struct JamRequestPacket {
    std::uint32_t requestId = 0;
    std::uint8_t fullData = 0;
    std::uint32_t profile = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
bool readJamRequest(const JamBytes& body, JamRequestPacket& out);

struct JamAcknowledgementPacket {
    std::uint32_t requestId = 0;
    std::uint8_t endCode = 0;
};
bool readJamAcknowledgement(const JamBytes& body, JamAcknowledgementPacket& out);

struct JamListEntry {
    std::uint32_t stamp = 0;
    std::uint16_t mapCode = 0;
    std::uint8_t byte0 = 0;
    std::uint8_t byte1 = 0;
};
struct JamEntryListPacket {
    std::uint32_t requestId = 0;
    std::vector<JamListEntry> entries;
};
bool readJamEntryList(const JamBytes& body, JamEntryListPacket& out);

}  // namespace services::testing
