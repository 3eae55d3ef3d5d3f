// The header in front of a bit-packed table of a map or atlas index: how many
// records follow and how wide each of their fields is.  Older indexes (up to
// version 70) put a "YAIO" tag and a non-zero number before it.
//
// Tables are often looked up again at the same place (the atlas asks for the
// same table of each map it opens), so the reader keeps the last header it
// read and answers a second read of that position without touching the
// stream.
#pragma once

#include <cstdint>

namespace os {
class InputStream;
}

namespace map {

class PackedTableHeader {
public:
    // Index versions up to this one tag their table headers.
    static constexpr std::uint32_t kLastTaggedVersion = 70;

    // Flag bits.
    static constexpr std::uint32_t kHasPairAB = 1u << 0;    // A, B, C and D are stored
    static constexpr std::uint32_t kDoublePairs = 1u << 1;  // A to D stored; C and D count twice (or thrice)
    static constexpr std::uint32_t kHasWidthsKL = 1u << 2;

    // The stream is not owned and must outlive the reader.
    PackedTableHeader(os::InputStream& stream, std::uint32_t indexVersion);

    // Reads the header at position.  False when the tag or its number is
    // wrong, or the header runs past the end of the stream; a failed read
    // forgets the header read before.  Seeks outside the stream throw as
    // the stream does.
    bool read(std::uint64_t position);
    // Reads the header and moves the stream behind its table.
    bool skip(std::uint64_t position);

    std::uint32_t recordCount() const { return recordCount_; }
    // Bits of a record number: the bit length of recordCount - 1.
    std::uint32_t indexWidth() const { return indexWidth_; }
    std::uint32_t flags() const { return flags_; }
    std::uint32_t valueA() const { return valueA_; }
    std::uint32_t valueB() const { return valueB_; }
    std::uint32_t valueI() const { return valueI_; }
    // Widths as they count: a C or D stored as 0 is 32 bits.
    std::uint32_t widthC() const { return widthC_; }
    std::uint32_t widthD() const { return widthD_; }
    std::uint32_t widthE() const { return widthE_; }
    std::uint32_t widthF() const { return widthF_; }
    std::uint32_t widthG() const { return widthG_; }
    std::uint32_t widthH() const { return widthH_; }
    std::uint32_t widthJ() const { return widthJ_; }
    std::uint32_t widthK() const { return widthK_; }
    std::uint32_t widthL() const { return widthL_; }
    // Bits of one record: E and K describe the table, not its records.
    std::uint32_t recordBits() const { return recordBits_; }
    // Bits from the header's position to its end (the numbers in front of
    // the bit fields count 8 bits a byte).
    std::uint32_t headerBits() const { return headerBits_; }

private:
    void clearFields();

    os::InputStream& stream_;
    bool tagged_;
    bool remembered_ = false;
    std::uint64_t lastPosition_ = 0;

    std::uint32_t recordCount_ = 0;
    std::uint32_t indexWidth_ = 0;
    std::uint32_t flags_ = 0;
    std::uint32_t valueA_ = 0;
    std::uint32_t valueB_ = 0;
    std::uint32_t valueI_ = 0;
    std::uint32_t widthC_ = 0;
    std::uint32_t widthD_ = 0;
    std::uint32_t widthE_ = 0;
    std::uint32_t widthF_ = 0;
    std::uint32_t widthG_ = 0;
    std::uint32_t widthH_ = 0;
    std::uint32_t widthJ_ = 0;
    std::uint32_t widthK_ = 0;
    std::uint32_t widthL_ = 0;
    std::uint32_t recordBits_ = 0;
    std::uint32_t headerBits_ = 0;
};

}  // namespace map
