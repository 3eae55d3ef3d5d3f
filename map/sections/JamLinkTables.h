// The link table of a map's routing jam data: it ties jam records to keys
// and to directed road graph edges.  Maps store it in one of three forms; the
// holder recognises the form and keeps one reader, so the jam module asks the
// same three questions of every map.  Everything read comes from a map file
// and is checked before use: damage throws MapFormatException.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace os {
class InputStream;
}

namespace map {

// A jam record.  The plain forms keep the 20 stored bytes as five
// little-endian words, word 3 being the flag word the key lookup tests.  The
// packed form decodes into: value A, value C, the length word, the mapped
// value and the record's bit position.
struct JamRecord {
    std::array<std::uint32_t, 5> words{};

    std::uint32_t flags() const { return words[3]; }
    std::uint32_t lengthWord() const { return words[2]; }
    std::uint32_t position() const { return words[4]; }
};

// What links asks for: the plain forms take a directed edge id (edge id x 2
// + direction); the packed form takes a decoded record's length word and bit
// position.
struct JamLinkRequest {
    std::uint32_t directedEdge = 0;
    std::uint32_t lengthWord = 0;
    std::uint32_t position = 0;

    static JamLinkRequest forEdge(std::uint32_t directedEdge) { return {directedEdge, 0, 0}; }
    static JamLinkRequest forRecord(const JamRecord& r) { return {0, r.lengthWord(), r.position()}; }
};

class JamLinkTableReader {
public:
    virtual ~JamLinkTableReader() = default;
    // Replaces out with the records of key whose flag word holds every bit
    // of mask; a key without records leaves out as it was.
    virtual void recordsForKey(std::uint32_t mask, std::uint32_t key, std::vector<JamRecord>& out) = 0;
    // Replaces out with the links of the request.
    virtual void links(const JamLinkRequest& request, std::vector<std::uint32_t>& out) = 0;
    // Reads record key into out; a key past the plain forms' records leaves
    // out as it was.
    virtual void record(std::uint32_t key, JamRecord& out) = 0;
};

class JamLinkTableHolder {
public:
    // Reads the table starting at the stream's current position.  The
    // stream must outlive the holder.
    explicit JamLinkTableHolder(os::InputStream& stream);
    ~JamLinkTableHolder();
    JamLinkTableHolder(const JamLinkTableHolder&) = delete;
    JamLinkTableHolder& operator=(const JamLinkTableHolder&) = delete;

    void recordsForKey(std::uint32_t mask, std::uint32_t key, std::vector<JamRecord>& out) {
        reader_->recordsForKey(mask, key, out);
    }
    void links(const JamLinkRequest& request, std::vector<std::uint32_t>& out) {
        reader_->links(request, out);
    }
    void record(std::uint32_t key, JamRecord& out) { reader_->record(key, out); }

    enum class Form { Packed, Plain, PlainWithoutMagic };
    Form form() const { return form_; }

private:
    Form form_;
    std::unique_ptr<JamLinkTableReader> reader_;
};

}  // namespace map
