// The address directory and text lists of TINS data, read from the block's
// second stream so that lookups never move a walk's position.
#include "base/streams/Stream.h"
#include "base/system/IntMath.h"
#include "base/text/Locale.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/TinsData.h"

namespace map {

namespace {

// Table of each level in the directory's order (country, region, city,
// sub-area, street, extra names, parish, district), and its extra bits.
struct LevelTable {
    int table;
    std::uint32_t extra;
};
// The row index is the level and the table value is the directory slot, so level 2 reads slot 6
// and level 4 slot 7. Level 7 has no slot, and addressRecord must return before it uses the -1 as
// an index.
constexpr LevelTable kLevels[9] = {{0, 12}, {1, 0}, {6, 0}, {2, 5}, {7, 5}, {4, 0}, {5, 0}, {-1, 0}, {3, 0}};

// The list of a level's texts: 3 -> 3, 4 -> 2, 5 -> 1, 6 -> 0.
int listOf(std::uint32_t level) { return level >= 3 && level <= 6 ? static_cast<int>(6 - level) : -1; }

}  // namespace

void TinsDataBlock::setTextSource(MapNameSource* source, std::uint32_t width) {
    textSource_ = source;
    // A reference is at most a presence bit and 32 bits.
    textWidth_ = width > 33 ? 33 : width;
}

// Finds a fixed-width record by computing its bit position, then reads the parent's number and the
// text reference from it. In the result, -1 stands for no parent or no reference.
TinsDataBlock::AddressRecord TinsDataBlock::addressRecord(std::uint32_t level, std::int32_t number) {
    if (level >= 9 || level == 7) return {number, -1};
    // Record numbers wrap at 32 bits, here and for a street's parent.
    if (level == 4) number = static_cast<std::int32_t>(static_cast<std::uint32_t>(number) - 1);
    const auto& dir = header_.addressDirectory;
    const TinsAddressTable& table = dir[kLevels[level].table];
    // An absent table passes the number through as the parent, so a climb crosses the missing
    // level unharmed. Level 0 has nothing above it and ends the climb with -1.
    if (table.position == 0) return {level == 0 ? -1 : number, -1};
    const std::uint32_t n = static_cast<std::uint32_t>(number);
    // A parent of -1 becomes 0xFFFFFFFF as unsigned and fails this test too, so a climb that has
    // run out keeps yielding -1.
    if (n >= table.count) return {-1, -1};
    if (!second_) throwTinsDataError();

    int parent = -1;
    switch (level) {
    case 1:
        parent = 0;
        break;
    case 2:
        parent = 1;
        break;
    case 3:
        parent = dir[6].position != 0 ? 6 : 1;
        break;
    case 4:
        parent = 2;
        break;
    case 5:
        parent = dir[7].position != 0 ? 7 : 2;
        break;
    default:
        break;
    }
    // The parent field is just wide enough for the parent table's highest index: 5 parents give
    // bitLength(4), or 3 bits.
    const std::uint32_t p = parent < 0 ? 0 : os::bitLength(dir[parent].count - 1);
    const std::uint32_t extra = kLevels[level].extra;
    // With p = 3, a text width of 17 and 5 extra bits, a record takes 25 bits, so n = 10 starts at
    // bit 250, which is byte 31, bit 2. The product needs 64 bits because a large n would overflow
    // 32.
    const std::uint64_t bit = static_cast<std::uint64_t>(n) * (p + textWidth_ + extra);
    const std::uint64_t byte = table.position + bit / 8;
    if (byte > 0xFFFFFFFFu) throwTinsDataError();
    os::BitReader bits = os::BitReader::BitReaderAt(*second_, static_cast<std::uint32_t>(byte),
                                                    static_cast<std::uint32_t>(bit % 8));
    bits.skip(extra);
    AddressRecord record{-1, -1};
    if (level >= 1 && level <= 5) {
        // Level 4 numbers start at 1, so the stored index is raised by one here and lowered again
        // when level 4 is looked up. If the level 4 table is absent, that lowering still happens
        // before the number passes through to level 3.
        record.parent = static_cast<std::int32_t>(bits.read(p) + (level == 5 ? 1u : 0u));
    }
    if (textWidth_ > 0 && bits.read(1))
        record.reference = static_cast<std::int32_t>(bits.read(textWidth_ - 1));
    return record;
}

// Returns the parent even when the record has no text, so a caller can keep climbing past unnamed
// levels.
std::int32_t TinsDataBlock::addressText(std::uint32_t level, std::int32_t number, os::String& out,
                                        std::uint16_t* language) {
    out = os::String();
    const AddressRecord record = addressRecord(level, number);
    if (record.reference != -1 && textSource_) textSource_->readName(record.reference, out, language);
    return record.parent;
}

// Climbs from level 4 to level 0, each parent becoming the number for the next level. The result
// is true only if level 4 itself had text; on false, out may still hold the names of higher
// levels.
bool TinsDataBlock::addressLine(std::int32_t district, os::String& out) {
    out = os::String();
    if (!textSource_) return false;
    os::String last, text;
    const os::String blank(u"   ");
    std::int32_t current = district;
    bool result = false;
    for (int level = 4; level >= 0; --level) {
        if (level == 0 && header_.u1 != 0 && header_.u2 != 0) break;
        current = addressText(static_cast<std::uint32_t>(level), current, text, nullptr);
        if (text.isEmpty() || text.equals(blank)) continue;
        if (level == 4) result = true;
        if (out.isEmpty()) {
            out = text;
            last = text;
        } else if (os::Locale::compareText(text.c_str(), last.c_str()) != 0) {
            out.append(os::String(u", "));
            out.append(text);
            last = text;
        }
    }
    return result;
}

// Emptying listValues_ also makes the next collectTextRecords call load the lists again from the
// new positions.
void TinsDataBlock::setTextListPositions(const std::array<std::uint32_t, 4>& positions) {
    listPositions_ = positions;
    for (auto& list : textLists_) list.clear();
    listValues_.clear();
}

bool TinsDataBlock::hasTextList(std::uint32_t level) const {
    // List 0 (the extra names) is never offered to the renderer, though
    // collectTextRecords reads it for a caller that asks.
    const int list = listOf(level);
    // The test on list comes first because listOf gives -1 for levels without a list, which must
    // not index the array.
    return list > 0 && listPositions_[list] != 0;
}

// Each list opens with a 6-bit count width, followed by groups of a count, a key and that many
// values; a zero count ends the list. The text width must be at least 2, which collectTextRecords
// checks before calling.
void TinsDataBlock::loadTextLists() {
    if (!second_) return;
    const std::uint32_t w = textWidth_ - 1;
    for (int i = 0; i < 4; ++i) {
        if (listPositions_[i] == 0) continue;
        os::BitReader bits = os::BitReader::BitReaderAt(*second_, listPositions_[i], 0);
        const std::uint32_t countWidth = bits.read(6);
        for (;;) {
            if (bitsLeft(bits) < countWidth) throwTinsDataError();
            const std::uint32_t count = bits.read(countWidth > 32 ? 32 : countWidth);
            if (count == 0) break;
            // Values the stream cannot hold are damage.
            if (bitsLeft(bits) < (static_cast<std::uint64_t>(count) + 1) * w) throwTinsDataError();
            const std::int32_t key = static_cast<std::int32_t>(bits.read(w));
            // An offset stays valid when listValues_ grows and reallocates, which a pointer would
            // not.
            const auto first = static_cast<std::uint32_t>(listValues_.size());
            for (std::uint32_t k = 0; k < count; ++k)
                listValues_.push_back(static_cast<std::int32_t>(bits.read(w)));
            // A key repeated within a list takes the later group's range.
            textLists_[i][key] = ListRange{first, count};
        }
    }
}

// Appends one entry per listed value and leaves those already in entries alone. The record's own
// reference is the key into the level's list.
void TinsDataBlock::collectTextRecords(std::uint32_t level, std::int32_t number,
                                       std::vector<os::LocalizedNames>& entries) {
    if (textWidth_ <= 1 || !textSource_) return;
    const int list = listOf(level);
    if (list < 0) return;
    const AddressRecord record = addressRecord(level, number);
    if (record.reference == -1) return;
    if (listValues_.empty()) loadTextLists();
    const auto it = textLists_[list].find(record.reference);
    if (it == textLists_[list].end()) return;
    for (std::uint32_t k = 0; k < it->second.count; ++k) {
        entries.emplace_back();
        textSource_->readNames(listValues_[it->second.first + k], entries.back());
    }
}

}  // namespace map
