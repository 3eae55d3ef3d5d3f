#include "map/formats/decoding/MapStrings.h"

#include <algorithm>
#include <new>

#include "base/streams/BitReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/String.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/formats/decoding/PrefixCodeTable.h"

namespace map {

namespace {

constexpr std::uint32_t kMaxRangeTexts = 0xFFFF;
constexpr std::uint32_t kMaxTextLength = 1000000;
// Each further language's entry in the language table: id, block-set
// position and translation position.
constexpr std::uint64_t kLanguageEntryBytes = 10;
// Ranges a file may need beyond one per 64 bits of it (see open).
constexpr std::uint64_t kSpareRanges = 1024;

// Byte positions are 32-bit; a sum past that on a larger file would be cut
// to some other place in it.
std::uint32_t bytePosition(std::uint64_t at, std::uint64_t size, const char16_t* damage) {
    if (at > 0xFFFFFFFFu || at >= size) throwDamaged(damage);
    return static_cast<std::uint32_t>(at);
}

class RangeComparator final : public os::ElementComparator<MapStringRange> {
public:
    explicit RangeComparator(std::uint32_t index) : index_(index) {}
    int compare(const MapStringRange& range) const override {
        if (range.first + range.countMinusOne < index_) return -1;
        if (range.first > index_) return 1;
        return 0;
    }

private:
    std::uint32_t index_;
};

}  // namespace

// --- One language ----------------------------------------------------------

std::uint32_t MapStringBlockSet::readBlockSet(os::InputStream& stream, std::uint32_t position,
                                              std::uint32_t first, const PrefixCodeTable* table,
                                              std::uint64_t* rangesLeft, std::uint64_t* groupsLeft) {
    const std::uint64_t size = stream.size();
    if (std::uint64_t{position} + 4 > size) throwDamaged(u"string block set outside the file");
    os::BitReader bits = os::BitReader::BitReaderAt(stream, position, 0);
    const std::uint32_t groups = bits.read(32);
    if (groups == 0) return 0;

    // Slot offsets are 32-bit, so the set's texts must lie within 2^32 bits
    // of its start as well as inside the file.
    std::uint64_t limit = (size - position) * 8;
    if (limit > 0xFFFFFFFFu) limit = 0xFFFFFFFFu;
    const std::uint64_t textsStart = 32 + 64 * std::uint64_t{groups};
    if (textsStart > limit) throwDamaged(u"string block set: more groups than data");
    if (groupsLeft) {
        if (groups > *groupsLeft) throwDamaged(u"string block sets hold more groups than the file can");
        *groupsLeft -= groups;
    }

    // The headers are checked and the ranges counted before anything is
    // allocated, so that the allocation follows what the file really holds.
    // Index 0xFFFFFFFF is the absent reference, so a language numbers at
    // most 2^32 - 1 texts.
    std::uint64_t offset = textsStart;
    std::uint64_t index = first;
    std::uint64_t rangeCount = 0;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t width = bits.read(32);
        const std::uint32_t count = bits.read(32);
        if (count == 0) continue;
        // Every text holds at least its ending code, so slots of no bits
        // cannot hold one; they would only turn a count into ranges.
        if (width == 0) throwDamaged(u"string group with empty slots");
        if (width > 0xFFFF) throwDamaged(u"string group slots too wide");
        if (offset + std::uint64_t{width} * count > limit)
            throwDamaged(u"string group past the end of the data");
        if (index + count > 0xFFFFFFFFu) throwDamaged(u"string group: too many texts");
        offset += std::uint64_t{width} * count;
        index += count;
        rangeCount += (count + kMaxRangeTexts - 1) / kMaxRangeTexts;
    }
    // Groups that all hold no texts make no block: there is no last range
    // to take the last index from.
    if (rangeCount == 0) return 0;
    if (rangesLeft) {
        if (rangeCount > *rangesLeft) throwDamaged(u"string block sets hold more ranges than the file can");
        *rangesLeft -= rangeCount;
    }

    auto block = std::make_unique<MapStringBlock>();
    block->first = first;
    block->position = position;
    block->table = table;
    if (!block->ranges.reserve(static_cast<std::uint32_t>(rangeCount))) throw std::bad_alloc();

    os::BitReader headers = os::BitReader::BitReaderAt(stream, position, 0);
    headers.skip(32);
    offset = textsStart;
    index = first;
    for (std::uint32_t g = 0; g < groups; ++g) {
        const std::uint32_t width = headers.read(32);
        std::uint32_t count = headers.read(32);
        while (count > 0) {
            const std::uint32_t n = count < kMaxRangeTexts ? count : kMaxRangeTexts;
            const MapStringRange range{static_cast<std::uint32_t>(index), static_cast<std::uint16_t>(n - 1),
                                       static_cast<std::uint16_t>(width), static_cast<std::uint32_t>(offset)};
            if (!block->ranges.pushBack(range)) throw std::bad_alloc();
            index += n;
            offset += std::uint64_t{width} * n;
            count -= n;
        }
    }
    const MapStringRange& last = block->ranges.back();
    block->last = last.first + last.countMinusOne;
    const std::uint32_t added = static_cast<std::uint32_t>(index - first);
    if (!blocks.append(block.get())) throw std::bad_alloc();
    block.release();
    textCount += added;
    return added;
}

std::uint32_t MapStringsLanguage::translate(os::InputStream* stream, std::uint32_t index) const {
    if (translationBound == 0 || !stream) return index;
    const std::uint64_t at = std::uint64_t{translationPosition} * 8 + std::uint64_t{index} * translationWidth;
    if (at + translationWidth > stream->size() * 8 || at / 8 > 0xFFFFFFFFu)
        throwDamaged(u"string translation entry outside the file");
    os::BitReader bits = os::BitReader::BitReaderAt(*stream, static_cast<std::uint32_t>(at / 8),
                                                    static_cast<std::uint32_t>(at % 8));
    const std::uint32_t value = bits.read(translationWidth);
    return value < translationBound ? value : index;
}

const MapStringRange* MapStringsLanguage::findRange(std::uint32_t index, std::uint32_t& bytePosition,
                                                    const PrefixCodeTable*& table) const {
    if (!texts) return nullptr;
    const os::PtrArray<MapStringBlock>& blocks = texts->blocks;
    for (std::uint32_t b = 0; b < blocks.count(); ++b) {
        const MapStringBlock* block = blocks[b];
        if (block->first > index || index > block->last) continue;
        const std::int32_t found = block->ranges.binarySearch(RangeComparator(index));
        if (found < 0) return nullptr;
        bytePosition = block->position;
        table = block->table;
        return &block->ranges[static_cast<std::uint32_t>(found)];
    }
    return nullptr;
}

bool MapStringsLanguage::locate(os::InputStream* stream, std::uint32_t index, std::uint32_t& bytePosition,
                                std::uint32_t& bitOffset, const PrefixCodeTable*& table) const {
    if (!texts || texts->blocks.count() == 0) return false;
    const std::uint32_t translated = translate(stream, index);
    std::uint32_t position = 0;
    const PrefixCodeTable* rangeTable = nullptr;
    const MapStringRange* range = findRange(translated, position, rangeTable);
    if (!range || !rangeTable) return false;
    bytePosition = position;
    table = rangeTable;
    bitOffset = range->bitOffset + std::uint32_t{range->bitsPerText} * (translated - range->first);
    return true;
}

// --- The section -------------------------------------------------------------

MapStrings::MapStrings() = default;

MapStrings::~MapStrings() {
    records_.reset();
    blockSets_.clear();
    closeStream();
}

void MapStrings::closeStream() {
    stream_.reset();
    source_.reset();
}

void MapStrings::open(os::StreamSource& source, std::uint32_t sectionOffset,
                      std::uint32_t languageTableOffset, std::uint16_t mainLanguage,
                      const PrefixCodeTable* first, const PrefixCodeTable* second) {
    std::unique_ptr<os::StreamSource> clone(source.clone());
    stream_.reset();
    records_.reset();
    blockSets_.clear();
    current_ = nullptr;
    recordCount_ = 0;
    furtherLanguages_.clear();
    source_ = std::move(clone);

    mainLanguage_ = mainLanguage;
    firstTable_ = first;
    secondTable_ = second;
    sectionOffset_ = sectionOffset;
    languageTableOffset_ = languageTableOffset;
    if (!source_) return;
    stream_.reset(source_->openStream(0, 0));
    if (!stream_) return;

    // Every range stands for a group header of 64 bits or for 65,535 texts
    // of at least a bit each, so a file holds at most one range per 64 of
    // its bits.  The budget is shared by all languages, so that sets at
    // distinct but overlapping positions cannot each make nearly the same
    // ranges again; a set at a position already read is shared, not made
    // again (see languageRecord).
    const std::uint64_t size = stream_->size();
    rangesLeft_ = size * 8 / 64 + kSpareRanges;
    groupsLeft_ = rangesLeft_;
    failedSets_.clear();

    std::uint32_t count = 1;
    if (languageTableOffset != 0) {
        const std::uint64_t table = std::uint64_t{sectionOffset} + languageTableOffset;
        if (table > 0xFFFFFFFFu || table + 6 > size) throwDamaged(u"string language table outside the file");
        stream_->seek(static_cast<std::int64_t>(table + 4), os::kSeekBegin);
        std::uint8_t raw[2] = {0, 0};
        if (stream_->read(raw, 2) != 2) throwDamaged(u"string language table outside the file");
        const std::uint32_t further = raw[0] | (std::uint32_t{raw[1]} << 8);
        if (table + 6 + kLanguageEntryBytes * further > size)
            throwDamaged(u"string language table past the end");
        count += further;
        furtherLanguages_.reserve(further);
        for (std::uint32_t j = 0; j < further; ++j) {
            stream_->seek(static_cast<std::int64_t>(table + 6 + kLanguageEntryBytes * j), os::kSeekBegin);
            if (stream_->read(raw, 2) != 2) throwDamaged(u"string language table past the end");
            furtherLanguages_.push_back(static_cast<std::uint16_t>(raw[0] | (raw[1] << 8)));
        }
    }
    records_.reset(new (std::nothrow) MapStringsLanguage[count]);
    if (records_) recordCount_ = count;
}

MapStringsLanguage* MapStrings::languageRecord(std::uint16_t languageId) {
    if (!records_ || !stream_) return nullptr;
    if (current_ && current_->languageId == languageId) return current_;
    if (languageId == kMainLanguage) languageId = mainLanguage_;
    if (languageTableOffset_ == 0 && languageId != mainLanguage_) return nullptr;
    for (std::uint32_t i = 0; i < recordCount_; ++i)
        if (records_[i].languageId == languageId) return &records_[i];

    const std::uint64_t size = stream_->size();
    std::uint32_t slot = 0;
    std::uint64_t textsAt = sectionOffset_;
    std::uint32_t translationAt = 0;
    std::uint32_t bound = 0;
    if (languageId != mainLanguage_) {
        const std::uint64_t table = std::uint64_t{sectionOffset_} + languageTableOffset_;
        if (table + 6 > size) throwDamaged(u"string language table outside the file");
        os::BitReader bits =
            os::BitReader::BitReaderAt(*stream_,
                                       bytePosition(table, size, u"string language table outside the file"),
                                       0);
        bound = bits.read(32);
        const std::uint32_t further = bits.read(16);
        std::uint32_t j = 0;
        for (;; ++j) {
            if (j >= further || j + 1 >= recordCount_) return nullptr;
            if (bitsLeft(bits) < kLanguageEntryBytes * 8) throwDamaged(u"string language table past the end");
            if (bits.read(16) == languageId) break;
            bits.skip(64);
        }
        const std::uint32_t textsOffset = bits.read(32);
        const std::uint32_t translationOffset = bits.read(32);
        slot = j + 1;
        textsAt = table + textsOffset;
        // A position of 0 would put the translation entries on the language
        // table itself, which no file means: it stands for no translation.
        if (translationOffset != 0)
            translationAt =
                bytePosition(table + translationOffset, size, u"string translation table outside the file");
    }
    const std::uint32_t position = bytePosition(textsAt, size, u"string texts outside the file");

    MapStringsLanguage& record = records_[slot];
    os::RefPtr<MapStringBlockSet> set;
    const auto known = blockSets_.find(position);
    if (known != blockSets_.end()) {
        set = known->second;
    } else {
        if (failedSets_.count(position)) throwDamaged(u"string block set damaged");
        set = os::RefPtr<MapStringBlockSet>::adopt(new MapStringBlockSet);
        const std::uint64_t rangesBefore = rangesLeft_;
        try {
            if (secondTable_) {
                const std::uint64_t firstAt = std::uint64_t{position} + 4;
                if (firstAt > 0xFFFFFFFFu) throwDamaged(u"string block set outside the file");
                os::BitReader bits = os::BitReader::BitReaderAt(*stream_, position, 0);
                if (bitsLeft(bits) < 32) throwDamaged(u"string texts outside the file");
                const std::uint64_t secondAt = firstAt + bits.read(32);
                if (secondAt > 0xFFFFFFFFu) throwDamaged(u"string block set outside the file");
                const std::uint32_t k = set->readBlockSet(*stream_, static_cast<std::uint32_t>(firstAt), 0,
                                                          firstTable_, &rangesLeft_, &groupsLeft_);
                set->readBlockSet(*stream_, static_cast<std::uint32_t>(secondAt), k, secondTable_,
                                  &rangesLeft_, &groupsLeft_);
            } else {
                set->readBlockSet(*stream_, position, 0, firstTable_, &rangesLeft_, &groupsLeft_);
            }
            blockSets_.emplace(position, set);
        } catch (...) {
            // A half-read set is dropped with its share of the range budget,
            // and the record stays unfilled: it is not found half-read later.
            rangesLeft_ = rangesBefore;
            failedSets_.insert(position);
            throw;
        }
    }
    record.texts = std::move(set);
    record.textCount = record.texts->textCount;
    if (translationAt != 0) {
        record.translationPosition = translationAt;
        record.translationBound = bound;
        record.translationWidth = os::bitLength(bound);
    }
    record.languageId = languageId;
    return &record;
}

bool MapStrings::selectLanguage(std::uint16_t languageId) {
    current_ = languageRecord(languageId);
    return current_ != nullptr;
}

std::uint8_t MapStrings::referenceWidth() {
    const MapStringsLanguage* main = languageRecord(kMainLanguage);
    const std::uint32_t count = main ? main->textCount : 0;
    return static_cast<std::uint8_t>(os::bitLength(count - 1) + 1);
}

bool MapStrings::locate(std::int32_t index, std::uint16_t languageId, std::uint32_t& bytePosition,
                        std::uint32_t& bitOffset, const PrefixCodeTable*& table) {
    if (!current_ || index == -1) return false;
    MapStringsLanguage* record = current_;
    if (languageId != current_->languageId) {
        record = languageRecord(languageId);
        if (!record) return false;
    }
    return record->locate(stream_.get(), static_cast<std::uint32_t>(index), bytePosition, bitOffset, table);
}

bool MapStrings::readText(std::int32_t index, std::uint16_t languageId, os::String& out) {
    std::uint32_t position = 0;
    std::uint32_t offset = 0;
    const PrefixCodeTable* table = nullptr;
    if (!locate(index, languageId, position, offset, table)) return false;
    os::BitReader bits = os::BitReader::BitReaderAt(*stream_, position, offset);
    return decodeString(*table, bits, out);
}

// --- References and characters ----------------------------------------------

std::int32_t readStringReference(os::BitReader& reader, std::uint32_t width, bool withAlternatives,
                                 std::uint64_t* position) {
    if (position) *position = 0;
    const std::uint32_t indexBits = width == 0 ? 0 : (width - 1 > 32 ? 32 : width - 1);
    if (reader.read(1) == 0) return -1;
    const std::int32_t index = static_cast<std::int32_t>(reader.read(indexBits));
    if (!withAlternatives || reader.read(1) == 0) return index;
    if (position)
        *position =
            static_cast<std::uint64_t>((reader.basePosition + reader.wordOffset) * 8) + reader.bitPosition;
    // The list ends with a clear continuation bit; the end of the data ends
    // it too, since past the end some streams read as ones forever.
    do {
        if (bitsLeft(reader) < std::uint64_t{indexBits} + 1) throw os::IOException(u"IO Exception", -1);
        reader.skip(indexBits);
    } while (reader.read(1) != 0);
    return index;
}

namespace {

// Past the end of its stream the bit reader reads zeros, which a code may
// well turn into characters other than the end value: a text cut off by the
// end of the file would then run on to the length limit.
std::uint32_t decodeCharacter(const PrefixCodeTable& table, os::BitReader& reader) {
    if (bitsLeft(reader) == 0) throw os::IOException(u"IO Exception", -1);
    return table.decode(reader);
}

// Appending grows the text to the exact length each time; doubling keeps a
// long text's decoding linear in its length.
void appendGrowing(os::String& text, const char16_t* chars, std::uint32_t count) {
    const std::uint32_t needed = text.length() + count;
    if (needed > text.capacity()) text.reserve(std::max(needed, text.capacity() * 2));
    text.appendChars(chars, count);
}

}  // namespace

bool decodeString(const PrefixCodeTable& table, os::BitReader& reader, os::String& out) {
    std::uint32_t value = decodeCharacter(table, reader);
    if (value == 0) return false;
    os::String text;
    char16_t block[64];
    std::uint32_t filled = 0;
    std::uint32_t total = 0;
    bool ended = false;
    while (!ended) {
        block[filled++] = static_cast<char16_t>(value);
        ++total;
        if (total == kMaxTextLength) break;
        value = decodeCharacter(table, reader);
        ended = value == 0;
        if (filled == 64 || ended) {
            appendGrowing(text, block, filled);
            filled = 0;
        }
    }
    if (filled) appendGrowing(text, block, filled);
    // A caller that reads name after name into one string keeps its buffer
    // while the text fits.
    if (!text.isEmpty() && out.capacity() >= text.length())
        out.assign(text.c_str(), text.length());
    else
        out = std::move(text);
    return ended;
}

int skipString(const PrefixCodeTable& table, os::BitReader& reader) {
    if (decodeCharacter(table, reader) == 0) return 0;
    for (std::uint32_t total = 1; total < kMaxTextLength; ++total) {
        if (decodeCharacter(table, reader) == 0) return 1;
    }
    return -1;
}

}  // namespace map
