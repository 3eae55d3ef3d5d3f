// The traffic location table: codes linked to a key, the digit lists of a
// location code and the map position of a location code, answered by binary
// searches over three sorted tables of fixed-width bit records.  Nothing of
// the section is kept in memory but its header; every probe reads from the
// table's own stream, so a table serves one thread at a time and other
// threads work on a copy.
//
// A location code is a 24-bit value: the code number in bits 0-15 and a flag
// byte in bits 16-23.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/memory/RefObject.h"

namespace os {
class InputStream;
class StreamSource;
}  // namespace os

namespace map {

struct TmcCode {
    std::uint16_t number = 0;
    std::uint8_t flag = 0;

    bool operator==(const TmcCode&) const = default;
};

class TmcLocationTable : public os::RefObject {
public:
    // The most digits a digit list may have: the packed list is a 32-bit
    // value of four bits per digit with a leading 1 above the last one.
    static constexpr std::uint32_t kMaxDigits = 7;

    TmcLocationTable();
    ~TmcLocationTable() override;

    // Takes the source over (a source held before is destroyed first) and
    // reads the header.  A header whose widths the bit reader cannot take or
    // whose tables end past the source throws MapFormatException; stream
    // failures pass through.
    void open(std::unique_ptr<os::StreamSource> source);
    // A table of its own opened on a clone of other's source.  Opening
    // failures pass to the caller; an unopened table gives an unopened copy.
    static os::RefPtr<TmcLocationTable> copy(const TmcLocationTable& other);

    // Empties out and fills it with the linked codes of every record of key,
    // in table order; answers how many of those records have their flag set.
    // A failing read ends the lookup with 0 and keeps what was appended.
    std::int32_t findLinkedCodes(std::uint32_t key, std::vector<TmcCode>& out);
    // Appends one packed digit list per record of code: four bits per digit,
    // digit 0 lowest, and a 1 above the last digit.  out is not emptied.
    void findDigitLists(std::uint32_t code, std::vector<std::uint32_t>& out);
    bool findPoint(std::uint32_t code, std::int32_t out[2]);
    // The key and linked code of main record index, in table order; false
    // past the last record.  Read failures pass to the caller.
    bool mainRecord(std::uint32_t index, std::uint32_t& key, TmcCode& code);

    std::uint32_t firstCode() const { return firstCode_; }
    std::uint32_t lastCode() const { return lastCode_; }
    std::uint32_t mainCount() const { return mainCount_; }
    std::uint32_t digitListCount() const { return digits_.count; }
    std::uint32_t digitCount() const { return digits_.digitCount; }
    std::uint32_t pointCount() const { return points_.count; }
    std::uint8_t digitUnit() const { return digits_.unit; }
    // Bits of the header; the main table starts there.
    std::uint32_t headerBits() const { return headerBits_; }

private:
    struct DigitLayout {
        std::uint32_t count = 0;
        std::uint8_t codeWidth = 0;
        std::uint32_t recordBits = 0;
        std::uint8_t digitCount = 0;
        std::uint8_t unit = 4;
        std::uint8_t widths[kMaxDigits] = {};
    };
    struct PointLayout {
        std::uint8_t scale = 0;
        std::uint32_t recordBits = 0;
        std::uint8_t codeWidth = 0;
        std::uint8_t xWidth = 0;
        std::uint8_t yWidth = 0;
        std::uint32_t baseX = 0;
        std::uint32_t baseY = 0;
        std::uint32_t count = 0;
    };

    // The index of the first record of the run that compares equal, or -1.
    template <class Compare>
    std::int64_t search(std::uint32_t count, Compare compare);
    // The record at bitPosition's (code, flag) against (number, flag).
    std::int32_t compareCode(std::uint64_t bitPosition, std::uint32_t number, std::uint32_t flag);
    bool codeInRange(std::uint32_t code) const;
    std::uint64_t digitTableStart() const;
    std::uint64_t pointTableStart() const;

    // Declared source first so that the stream goes first.
    std::unique_ptr<os::StreamSource> source_;
    std::unique_ptr<os::InputStream> stream_;
    std::uint8_t codeWidth_ = 0;
    std::uint8_t keyWidth_ = 0;
    // Kept wider than the stored values need, and every position below is
    // computed in 64 bits: a hostile header must not wrap them.
    std::uint32_t headerBits_ = 0;
    std::uint32_t mainRecordBits_ = 0;
    std::uint32_t firstCode_ = 0;
    std::uint32_t lastCode_ = 0;
    std::uint32_t mainCount_ = 0;
    DigitLayout digits_;
    PointLayout points_;
};

}  // namespace map
