/*
 * Opens a bit-packed table section and answers lookups by reading single records straight from the
 * stream. open() has to succeed first: it parses the header, derives the width of each record kind
 * and checks the total length before it stores the layout. The main, digit and point tables follow
 * the header back to back, so each start is computed from the counts and widths before it. A
 * lookup hands search() a comparison that decodes one record, then reads on from the index it
 * returns. All reads go through the one stream_, whose position they move.
 */
#include "map/formats/indexes/TmcLocationTable.h"

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/MapExceptions.h"

namespace map {

namespace {

constexpr char16_t kWhat[] = u"TMC location table";

// open() has checked that every record lies inside the stream, so a
// position always fits the reader's 32-bit byte offset.
os::BitReader readerAt(os::InputStream& stream, std::uint64_t bitPosition) {
    // Whole bytes and leftover bits: bit 217 becomes byte 27, bit 1.
    return os::BitReader::BitReaderAt(stream, static_cast<std::uint32_t>(bitPosition >> 3),
                                      static_cast<std::uint32_t>(bitPosition & 7));
}

// Compares unsigned values instead of subtracting: keys may use all 32 bits, and 0xFFFFFFFF minus
// 1 taken as a signed number would come out negative.
std::int32_t order(std::uint32_t record, std::uint32_t key) {
    return record < key ? -1 : record > key ? 1 : 0;
}

}  // namespace

// Defined here because the header only forward-declares the stream types, which unique_ptr needs
// complete to destroy.
TmcLocationTable::TmcLocationTable() = default;

TmcLocationTable::~TmcLocationTable() {
    stream_.reset();
    source_.reset();
}

void TmcLocationTable::open(std::unique_ptr<os::StreamSource> source) {
    // The old stream goes before the source it was opened from. Until a new one is open stream_ is
    // null, which the lookups test first, so a failed opening leaves a table that finds nothing.
    stream_.reset();
    source_ = std::move(source);
    if (source_ == nullptr) throw os::IOException(u"TMC location table: no source");
    stream_.reset(source_->openStream(0, 0));
    if (stream_ == nullptr) throw os::IOException(u"TMC location table: the stream cannot be opened");

    // If a read or check below throws, stream_ is already set, but these zero counts make search()
    // answer -1 without a probe.
    codeWidth_ = keyWidth_ = 0;
    headerBits_ = mainRecordBits_ = 0;
    firstCode_ = lastCode_ = mainCount_ = 0;
    digits_ = DigitLayout{};
    points_ = PointLayout{};

    os::BitReader r = readerAt(*stream_, 0);
    const std::uint32_t first = r.read(32);
    const std::uint32_t codeWidth = r.read(5);
    const std::uint32_t last = first + r.read(codeWidth);
    const std::uint32_t keyWidth = r.read(6);
    // The 6-bit field could say 63, while a key is read into a single 32-bit value.
    if (keyWidth > 32) throw MapFormatException(kWhat);
    const std::uint32_t mainCount = r.read(32);
    const std::uint32_t digitCount = r.read(5);
    // The packed list puts a 1 at bit 4n: beyond 7 digits it leaves 32 bits.
    if (digitCount > kMaxDigits) throw MapFormatException(kWhat);

    DigitLayout digits;
    PointLayout points;
    // The fixed fields are 32 + 5 + 6 + 32 + 5 = 80 bits; the distance from first to last code
    // adds codeWidth more.
    std::uint64_t headerBits = 80 + codeWidth;
    // With no digits the header ends here, and both layouts keep count 0: there is no digit table
    // and no point table.
    if (digitCount != 0) {
        digits.codeWidth = static_cast<std::uint8_t>(codeWidth);
        digits.digitCount = static_cast<std::uint8_t>(digitCount);
        digits.recordBits = codeWidth + 1;
        for (std::uint32_t j = 0; j < digitCount; ++j) {
            digits.widths[j] = static_cast<std::uint8_t>(r.read(5));
            digits.recordBits += digits.widths[j];
        }
        digits.count = r.read(32);
        points.scale = static_cast<std::uint8_t>(r.read(5));
        points.codeWidth = static_cast<std::uint8_t>(codeWidth);
        points.xWidth = static_cast<std::uint8_t>(r.read(5));
        points.yWidth = static_cast<std::uint8_t>(r.read(5));
        points.baseX = r.read(points.scale);
        points.baseY = r.read(points.scale);
        points.count = r.read(32);
        points.recordBits = codeWidth + points.xWidth + points.yWidth + 1;
        // The digit and point fields add 79 fixed bits. For 8-bit codes, two digits and scale 20
        // this gives 159 + 8 + 10 + 40 = 217.
        headerBits = 159 + codeWidth + 5 * digitCount + 2 * points.scale;
    }

    const std::uint64_t mainRecordBits = keyWidth + codeWidth + 2;
    const std::uint64_t end = headerBits + mainCount * mainRecordBits +
                              std::uint64_t{digits.count} * digits.recordBits +
                              std::uint64_t{points.count} * points.recordBits;
    // Every probe must lie inside the stream and within the reader's 32-bit
    // byte offsets.
    const std::uint64_t size = source_->size();
    if (end > size * 8 || (end >> 3) > 0xFFFFFFFFu) throw MapFormatException(kWhat);

    // Members are assigned only after all checks, so a refused header never leaves a half-filled
    // layout.
    firstCode_ = first;
    lastCode_ = last;
    codeWidth_ = static_cast<std::uint8_t>(codeWidth);
    keyWidth_ = static_cast<std::uint8_t>(keyWidth);
    mainCount_ = mainCount;
    headerBits_ = static_cast<std::uint32_t>(headerBits);
    mainRecordBits_ = static_cast<std::uint32_t>(mainRecordBits);
    digits_ = digits;
    points_ = points;
}

// The clone's header is parsed anew rather than copied, and the new table gets its own stream
// position.
os::RefPtr<TmcLocationTable> TmcLocationTable::copy(const TmcLocationTable& other) {
    auto table = os::RefPtr<TmcLocationTable>::adopt(new TmcLocationTable());
    if (other.source_ == nullptr) return table;
    std::unique_ptr<os::StreamSource> clone(other.source_->clone());
    if (clone == nullptr) throw os::IOException(u"TMC location table: the source cannot be cloned");
    table->open(std::move(clone));
    return table;
}

// Needs records sorted so that compare runs from negative through 0 to positive. Both ends are
// tried first, then the middle, and a hit is walked back to the start of its run, one probe per
// record. For keys 5, 7, 7, 7, 9 and key 7 the probes are 0, 4, 2, 1, 0 and the answer is 1.
template <class Compare>
std::int64_t TmcLocationTable::search(std::uint32_t count, Compare compare) {
    if (count == 0) return -1;
    std::int32_t c = compare(0);
    if (c > 0) return -1;
    std::int64_t found = -1;
    if (c == 0) {
        found = 0;
    } else {
        const std::uint32_t last = count - 1;
        c = compare(last);
        if (c < 0) return -1;
        if (c == 0) {
            found = last;
        } else {
            std::uint32_t lo = 0;
            std::uint32_t hi = last;
            // Records lo and hi have both been compared and differ, so nothing is left once they
            // are neighbours. The range shrinks on each pass even if the records are out of order,
            // so the loop ends.
            while (lo != hi && hi - lo != 1) {
                const std::uint32_t mid = static_cast<std::uint32_t>((std::uint64_t{lo} + hi) / 2);
                c = compare(mid);
                if (c == 0) {
                    found = mid;
                    break;
                }
                if (c > 0) {
                    hi = mid;
                } else {
                    lo = mid;
                }
            }
            if (found < 0) return -1;
        }
    }
    while (found > 0 && compare(static_cast<std::uint32_t>(found - 1)) == 0) --found;
    return found;
}

std::int32_t TmcLocationTable::findLinkedCodes(std::uint32_t key, std::vector<TmcCode>& out) {
    out.clear();
    if (stream_ == nullptr) return 0;
    try {
        const std::uint64_t start = headerBits_;
        const std::int64_t found = search(mainCount_, [&](std::uint32_t i) {
            os::BitReader r = readerAt(*stream_, start + std::uint64_t{i} * mainRecordBits_);
            return order(r.read(keyWidth_), key);
        });
        if (found < 0) return 0;
        std::uint32_t i = static_cast<std::uint32_t>(found);
        // Starts past the key, which the search has already matched. From here one reader runs on
        // through consecutive records.
        os::BitReader r = readerAt(*stream_, start + std::uint64_t{i} * mainRecordBits_ + keyWidth_);
        std::int32_t result = static_cast<std::int32_t>(r.read(1));
        for (;;) {
            const std::uint32_t value = r.read(codeWidth_);
            const std::uint32_t flag = r.read(1);
            out.push_back(
                TmcCode{static_cast<std::uint16_t>(value + firstCode_), static_cast<std::uint8_t>(flag)});
            // Tested before the next key is read, since the bits after the last record belong to
            // another table.
            if (++i == mainCount_) break;
            if (r.read(keyWidth_) != key) break;
            if (r.read(1) != 0) ++result;
        }
        return result;
    } catch (const os::IOException&) {
        return 0;
    }
}

bool TmcLocationTable::mainRecord(std::uint32_t index, std::uint32_t& key, TmcCode& code) {
    if (stream_ == nullptr || index >= mainCount_) return false;
    os::BitReader r = readerAt(*stream_, headerBits_ + std::uint64_t{index} * mainRecordBits_);
    key = r.read(keyWidth_);
    // Skips the flag that findLinkedCodes() counts; it lies between key and code.
    r.read(1);
    const std::uint32_t value = r.read(codeWidth_);
    code = TmcCode{static_cast<std::uint16_t>(value + firstCode_), static_cast<std::uint8_t>(r.read(1))};
    return true;
}

// Only the low 16 bits count, so 0x103EB (number 1003, flag 1) passes wherever 1003 does.
bool TmcLocationTable::codeInRange(std::uint32_t code) const {
    const std::uint16_t c = static_cast<std::uint16_t>(code);
    return c >= static_cast<std::uint16_t>(firstCode_) && c <= static_cast<std::uint16_t>(lastCode_);
}

// Sorts by number, then by flag. The stored flag is a single bit, so a requested flag of 2 or more
// never compares equal.
std::int32_t TmcLocationTable::compareCode(std::uint64_t bitPosition, std::uint32_t number,
                                           std::uint32_t flag) {
    os::BitReader r = readerAt(*stream_, bitPosition);
    const std::uint32_t stored = r.read(codeWidth_);
    if (stored != number) return order(stored, number);
    return static_cast<std::int32_t>(r.read(1)) - static_cast<std::int32_t>(flag);
}

std::uint64_t TmcLocationTable::digitTableStart() const {
    return headerBits_ + std::uint64_t{mainCount_} * mainRecordBits_;
}

std::uint64_t TmcLocationTable::pointTableStart() const {
    return digitTableStart() + std::uint64_t{digits_.count} * digits_.recordBits;
}

void TmcLocationTable::findDigitLists(std::uint32_t code, std::vector<std::uint32_t>& out) {
    if (stream_ == nullptr || digits_.digitCount == 0 || !codeInRange(code)) return;
    // The cast drops the flag byte: 0x103EB - 1000 is 0x10003, which leaves 3, the form in which
    // records store the number.
    const std::uint32_t number = static_cast<std::uint16_t>(code - firstCode_);
    const std::uint32_t flag = (code >> 16) & 0xFF;
    const std::uint64_t start = digitTableStart();
    const std::int64_t found = search(digits_.count, [&](std::uint32_t i) {
        return compareCode(start + std::uint64_t{i} * digits_.recordBits, number, flag);
    });
    if (found < 0) return;
    for (std::uint32_t i = static_cast<std::uint32_t>(found); i < digits_.count; ++i) {
        os::BitReader r = readerAt(*stream_, start + std::uint64_t{i} * digits_.recordBits);
        if (r.read(codeWidth_) != number || r.read(1) != flag) break;
        // Digits {3, 5} give 0x100 | 3 | 5 << 4 = 0x153. The leading 1 keeps zero digits at the
        // top countable.
        std::uint64_t value = std::uint64_t{1} << (4 * digits_.digitCount);
        for (std::uint32_t j = 0; j < digits_.digitCount; ++j) {
            value |= std::uint64_t{r.read(digits_.widths[j])} << (4 * j);
        }
        out.push_back(static_cast<std::uint32_t>(value));
    }
}

// On false, out is left untouched; a failing read passes to the caller.
bool TmcLocationTable::findPoint(std::uint32_t code, std::int32_t out[2]) {
    if (stream_ == nullptr || !codeInRange(code)) return false;
    const std::uint32_t number = static_cast<std::uint16_t>(code - firstCode_);
    const std::uint32_t flag = (code >> 16) & 0xFF;
    const std::uint64_t start = pointTableStart();
    const std::int64_t found = search(points_.count, [&](std::uint32_t i) {
        return compareCode(start + std::uint64_t{i} * points_.recordBits, number, flag);
    });
    if (found < 0) return false;
    // Reading code and flag again also brings the reader to the x field.
    os::BitReader r = readerAt(*stream_, start + static_cast<std::uint64_t>(found) * points_.recordBits);
    if (r.read(codeWidth_) != number || r.read(1) != flag) return false;
    const std::uint32_t x = r.read(points_.xWidth);
    const std::uint32_t y = r.read(points_.yWidth);
    // Scales the sum up to 31 bits: at scale 20, x 1 with base 100 becomes 101 << 11 = 206848.
    // Scale has 5 bits, so the shift is never negative.
    const std::uint32_t shift = 31u - points_.scale;
    out[0] = static_cast<std::int32_t>((x + points_.baseX) << shift);
    out[1] = static_cast<std::int32_t>((y + points_.baseY) << shift);
    return true;
}

}  // namespace map
