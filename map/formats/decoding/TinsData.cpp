/*
 * Turns the fixed front part of a TINS stream into levels of field coders, code tables and a
 * texture directory. The constructors open the streams, readHeader then decodes the words in
 * stored order and lists the present coders in coders_, and loadTables uses that list and the
 * header's positions to fill them. The main stream's position is shared state: the readers
 * continue where the last one stopped unless they seek, so the order of reads is the format. A
 * descriptor of -1 marks a field that a level does not have.
 */
#include "map/formats/decoding/TinsData.h"

#include <climits>
#include <cstring>

#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "graphics/skin/SkinProvider.h"

namespace map {

const std::array<std::uint8_t, 32> kTinsDescriptorOrder = {45, 47, 32, 30, 31, 44, 46, 51, 48, 33, 35,
                                                           50, 36, 38, 39, 42, 43, 52, 40, 41, 53, 54,
                                                           55, 49, 34, 37, 56, 57, 58, 59, 60, 61};
// Differs from the descriptor order only in the place of word 52, which comes after 40 and 41
// here. A header stores either 52 or the pair, so the same stored words come out in the same
// sequence from both arrays.
const std::array<std::uint8_t, 32> kTinsTableOrder = {45, 47, 32, 30, 31, 44, 46, 51, 48, 33, 35,
                                                      50, 36, 38, 39, 42, 43, 40, 41, 52, 53, 54,
                                                      55, 49, 34, 37, 56, 57, 58, 59, 60, 61};

namespace {

// Whether the header of this version and these flags stores the word.
bool isStored(int word, std::uint32_t version, bool dictionary, bool extraField) {
    // Decides how many words readHeader consumes for each level, so a wrong answer would shift
    // every later header read by four bytes. With a dictionary word 52 takes the place of 40 and
    // 41.
    switch (word) {
    case 52:
        return dictionary;
    case 40:
    case 41:
        return !dictionary;
    case 55:
        return extraField;
    case 49:
    case 34:
    case 37:
    case 56:
    case 57:
    case 58:
    case 59:
    case 60:
        return version >= 5;
    case 61:
        return version >= 8;
    default:
        return true;
    }
}

// Shifting a 32-bit value by 32 or more is undefined in C++, so such shifts give 0 here.
std::uint32_t shiftedBound(std::uint32_t value, std::uint32_t shift) {
    return shift >= 32 ? 0 : value << shift;
}

}  // namespace

// The references lead into the record itself, and readHeader keeps their addresses in coders_. A
// word outside 30 to 60 ends at w61, so callers check the range first.
FieldCoder& TinsLevelRecord::coder(int word) {
    switch (word) {
    case 30:
        return w30;
    case 31:
        return w31;
    case 32:
        return w32;
    case 33:
        return w33;
    case 34:
        return w34;
    case 35:
        return w35;
    case 36:
        return w36;
    case 37:
        return w37;
    case 38:
        return w38;
    case 39:
        return w39;
    case 40:
        return w40;
    case 41:
        return w41;
    case 42:
        return w42;
    case 43:
        return w43;
    case 44:
        return w44;
    case 45:
        return w45;
    case 46:
        return w46;
    case 47:
        return w47;
    case 48:
        return w48;
    case 49:
        return w49;
    case 50:
        return w50;
    case 51:
        return w51;
    case 52:
        return w52;
    case 53:
        return w53;
    case 54:
        return w54;
    case 55:
        return w55;
    case 56:
        return w56;
    case 57:
        return w57;
    case 58:
        return w58;
    case 59:
        return w59;
    case 60:
        return w60;
    default:
        return w61;
    }
}

TinsDataBlock::TinsDataBlock(graphics::SkinProvider& skin, const os::String& path) : name_(path) {
    box_ = kEmptyTinsBox;
    header_.bounds = os::Rect();
    // All words start as absent, so isPresent stays false until a header has been read.
    for (auto& d : descriptors_) d.fill(-1);
    try {
        main_.reset(skin.openRootFile(path));
    } catch (const os::IOException&) {
        main_.reset();
    }
    // Comes last because a memory release may call into the block once it is registered. A block
    // whose file failed to open is registered too, and its readHeader returns false.
    registerHolder(1);
}

TinsDataBlock::TinsDataBlock(os::StreamSource* source, const os::String& name, std::uint64_t base,
                             void* ownerData)
    : source_(source), name_(name), base_(base), ownerData_(ownerData) {
    box_ = kEmptyTinsBox;
    header_.bounds = os::Rect();
    for (auto& d : descriptors_) d.fill(-1);
    try {
        if (source_) {
            main_.reset(source_->openStream(0, 0));
            second_.reset(source_->openStream(0, 0));
        }
    } catch (const os::IOException&) {
        main_.reset();
        second_.reset();
    }
    // The block keeps both streams or neither: if only the first one opens, it is closed as well
    // and the source is given up. Streams go before the source that opened them.
    if (!main_ || !second_) {
        main_.reset();
        second_.reset();
        source_.reset();
    }
    registerHolder(0);
}

// The handle is kept because the destructor needs it to unregister and memoryHolder looks up the
// holder through it.
void TinsDataBlock::registerHolder(std::int32_t classBits) {
    memoryHandle_ = os::MemoryPressure::instance().add(this, &TinsDataBlock::releaseMemory, classBits);
}

TinsDataBlock::~TinsDataBlock() {
    // First of all: no release may reach a block that is going away.
    os::MemoryPressure::instance().remove(memoryHandle_);
    // The cached roots are nodes of the pools, so the pointers are cleared before the pools drop
    // their nodes.
    rootNodeA_ = rootNodeB_ = nullptr;
    pools_.reset();
    main_.reset();
    second_.reset();
    source_.reset();
}

os::InputStream* TinsDataBlock::openStream() { return source_ ? source_->openStream(0, 0) : nullptr; }

bool TinsDataBlock::readTinsHeader(os::InputStream& stream) {
    os::DataReader r(stream);
    char magic[4];
    for (char& c : magic) c = static_cast<char>(r.readU8());
    if (std::memcmp(magic, "TINS", 4) != 0) return false;
    version_ = r.readU32();
    // The values up to root position A are read and discarded to keep the stream in step. The part
    // is 23 bytes long: 4 + 4 + 4 + 2 + 5 + 4.
    r.readS32();
    r.readU16();
    for (int i = 0; i < 5; ++i) r.readU8();
    rootA_ = r.readU32();
    return true;
}

bool TinsDataBlock::readHeader(TinsHeaderBlock* out, PrefixCodeTable* table0) {
    if (!main_) return false;
    if (table0) table0_ = table0;
    heights_ = true;
    extraField_ = true;
    points_.reset();
    pointCapacity_ = 0;
    rootB_ = 0;
    main_->seek(0, os::kSeekBegin);
    if (!readTinsHeader(*main_)) return false;
    // Version 0 data ends its header at root position A. Success then leaves out unfilled, and
    // makes neither shared tables nor coders.
    if (version_ == 0) return true;
    if (version_ > 8) return false;
    version5_ = version_ >= 5;
    version8_ = version_ >= 8;

    os::DataReader r(*main_);
    rootB_ = r.readU32();
    header_.encoding = r.readU8();
    heights_ = r.readU8() == 1;
    extraField_ = r.readU8() == 1;
    box_[0] = r.readS32();
    box_[1] = r.readS32();
    box_[2] = heights_ ? r.readS32() : 0;
    box_[3] = r.readS32();
    box_[4] = r.readS32();
    box_[5] = heights_ ? r.readS32() : 0;
    dictionary_ = r.readU8() == 1;
    // Held in 64 bits so that doubling cannot overflow before the limit is checked further down.
    std::int64_t capacity = r.readS32();
    if (version5_) capacity *= 2;
    const std::uint32_t levels = r.readU8();
    // Room for 32 descriptors and 32 entries, and version 3 stores L - 1
    // entries.
    if (levels > kMaxLevels || (levels == 0 && version_ >= 3)) return false;
    levelCount_ = static_cast<std::uint8_t>(levels);
    // Clears what an earlier header left, since the loop writes only the words this header stores.
    for (auto& d : descriptors_) d.fill(-1);
    for (std::uint32_t l = 0; l < levels; ++l)
        for (int word : kTinsDescriptorOrder)
            if (isStored(word, version_, dictionary_, extraField_)) descriptors_[l][word - 30] = r.readS32();

    // The element at index 0 is stored last, after those at 1, 2 and 3.
    header_.w1[1] = r.readS32();
    header_.w1[2] = r.readS32();
    header_.w1[3] = r.readS32();
    header_.w1[0] = r.readS32();
    header_.precision = static_cast<std::uint8_t>(r.readU32());
    header_.c1 = static_cast<std::uint8_t>(r.readU32());
    header_.c2 = static_cast<std::uint8_t>(r.readU32());
    header_.c3 = static_cast<std::uint8_t>(r.readU32());
    // Bounds are stored with precision bits and scaled up to 31: with precision 20 the shift is
    // 11, and a stored 3 becomes 6144. A precision above 31 wraps to a huge unsigned shift, which
    // shiftedBound turns into 0.
    const std::uint32_t shift = static_cast<std::uint32_t>(31 - header_.precision);
    std::uint32_t bounds[4];
    for (std::uint32_t& b : bounds) b = shiftedBound(r.readU32(), shift);
    header_.bounds = os::Rect(static_cast<std::int32_t>(bounds[0]), static_cast<std::int32_t>(bounds[1]),
                              static_cast<std::int32_t>(bounds[2]), static_cast<std::int32_t>(bounds[3]));
    for (int i = 0; i < 6; ++i) r.readS32();
    header_.extraPosition = r.readU32();
    header_.directoryPosition = 0;
    // These two words exist only along with an extra record; reading them regardless would put all
    // later fields eight bytes off.
    if (header_.extraPosition != 0) {
        header_.directoryPosition = r.readU32();
        r.readS32();
    }
    textureDirectoryPosition_ = r.readU32();
    const std::uint32_t flagsLow = r.readU32();
    const std::uint32_t flagsHigh = r.readU32();
    flags_ = static_cast<std::uint64_t>(flagsHigh) << 32 | flagsLow;
    header_.flagBits = (flagsLow >> 1) & 0xF;
    codeTablePosition_ = r.readU32();
    header_.w2[0] = r.readS32();
    header_.w2[1] = r.readS32();
    header_.levelEntries = {};
    modelPosition_ = 0;
    modelPrecision_ = 0;
    if (version_ >= 3) {
        modelPosition_ = r.readU32();
        if (modelPosition_ != 0) {
            modelPrecision_ = static_cast<std::uint8_t>(r.readU32());
            capacity = 0;
        }
        // Cannot wrap, because a level count of 0 was refused above for these versions. A single
        // level gives no entries at all.
        header_.levelEntryCount = levels - 1;
        for (std::uint32_t i = 0; i + 1 < levels; ++i) {
            header_.levelEntries[i][8] = r.readU8();
            header_.levelEntries[i][9] = r.readU8();
        }
    } else {
        // Older data stores no entries, so one is made up from the header: levelEntry(0) then
        // gives c2 and 29.
        header_.levelEntryCount = 1;
        header_.levelEntries[0][8] = header_.precision;
        header_.levelEntries[0][9] = header_.c2;
    }
    if (version_ >= 4) {
        header_.u1 = r.readU16();
        header_.u2 = r.readU16();
    }
    if (version_ >= 6) header_.w3 = r.readS32();
    // Only a buffer that is kept counts: model records give it up.
    if (capacity > kMaxPointCapacity) return false;

    levels_.clear();
    levels_.reserve(levels);
    // Each record is allocated on its own, so the coder addresses taken below stay valid when the
    // vector itself moves.
    for (std::uint32_t l = 0; l < levels; ++l) levels_.push_back(std::make_unique<TinsLevelRecord>());
    // A negative stored capacity passes the limit check and ends here as no buffer.
    pointCapacity_ = capacity > 0 ? static_cast<std::int32_t>(capacity) : 0;
    if (pointCapacity_ > 0) points_.reset(new std::int32_t[static_cast<std::size_t>(pointCapacity_) * 3]());

    // Seeks the main stream away, so it must follow the last header word; it must also precede the
    // copy into out, which carries the directory.
    readDirectory();
    if (out) {
        // Fresh tables count as not loaded, so loadTables fills them. Without out no tables are
        // made here, and readTable skips the items of missing ones.
        for (auto& t : tables_) t = std::make_unique<PrefixCodeTable>();
        *out = header_;
    }

    std::uint32_t present = 0;
    for (std::uint32_t l = 0; l < levels; ++l)
        for (int word : kTinsTableOrder) present += isPresent(l, word) ? 1 : 0;
    coders_.clear();
    coders_.reserve(present);
    for (std::uint32_t l = 0; l < levels; ++l) {
        TinsLevelRecord& record = *levels_[l];
        for (int word : kTinsTableOrder) {
            if (!isPresent(l, word)) continue;
            // Words 32 to 35 are the TripleCoder members, which makes the cast valid. The setting
            // has to be in place before loadTables reads the coder's tables.
            if (word >= 32 && word <= 35 && !heights_)
                static_cast<TripleCoder&>(record.coder(word)).setTwoTables(true);
            coders_.push_back(&record.coder(word));
        }
    }
    return true;
}

void TinsDataBlock::readDirectory() {
    if (header_.extraPosition != 0) {
        main_->seek(header_.extraPosition, os::kSeekBegin);
        os::DataReader r(*main_);
        for (std::uint8_t& b : header_.extraRecord) b = r.readU8();
    }
    // Without an extra record D is 0 and the first bytes of the data are
    // read here; owners take D = 0 as no directory.
    main_->seek(header_.directoryPosition, os::kSeekBegin);
    os::DataReader r(*main_);
    for (TinsAddressTable& t : header_.addressDirectory) {
        t.position = r.readU32();
        t.count = r.readU32();
        // Stored as a distance back from the directory: with the directory at 1000, a stored 200
        // means position 800. A stored 0 stays 0 and marks a missing table.
        if (t.position != 0) t.position = header_.directoryPosition - t.position;
    }
}

bool TinsDataBlock::isPresent(std::uint32_t level, int word) const {
    if (level >= levelCount_ || word < 30 || word > 61) return false;
    // A word is missing either because this header never stores it or because the level stores -1
    // for it. Both mean that the code-table area has no tables for it.
    return isStored(word, version_, dictionary_, extraField_) && descriptors_[level][word - 30] != -1;
}

bool TinsDataBlock::loadTables(bool tableZeroOnly) {
    if (!main_) return false;
    if (version_ > 8) return false;
    if (version_ == 0) {
        main_->seek(static_cast<std::int64_t>(rootA_), os::kSeekBegin);
        return true;
    }
    if (!tableZeroOnly) {
        main_->seek(textureDirectoryPosition_, os::kSeekBegin);
        os::DataReader r(*main_);
        const std::int32_t count = r.readS32();
        // Twelve bytes an entry: a count the data cannot hold is damage.
        const std::uint64_t size = main_->size();
        const std::uint64_t at = static_cast<std::uint64_t>(main_->tell());
        // The position is compared first because size - at is unsigned and would wrap if the
        // position lay past the end.
        if (count < 0 || at > size || static_cast<std::uint64_t>(count) * 12 > size - at)
            throwTinsDataError();
        std::vector<Texture> textures(static_cast<std::size_t>(count));
        for (Texture& t : textures) {
            t.position = r.readS32();
            t.width = r.readU16();
            t.height = r.readU16();
            t.spare = r.readU8();
            t.pixelFormat = r.readU8();
        }
        // Replaced only after the whole directory was read, so an error on the way leaves the
        // former list in place.
        textures_ = std::move(textures);
    }
    main_->seek(codeTablePosition_, os::kSeekBegin);
    os::BitReader bits(*main_, 0);
    // Item 0 is table 0, items 1 to 6 are the shared tables and the coders follow: with 3 coders
    // there are 10 items, 0 to 9.
    const std::uint32_t items = tableZeroOnly ? 1 : static_cast<std::uint32_t>(coders_.size()) + 7;
    for (std::uint32_t i = 0; i < items; ++i) readTable(i, bits);
    main_->seek(static_cast<std::int64_t>(rootA_), os::kSeekBegin);
    return true;
}

void TinsDataBlock::readTable(std::uint32_t index, os::BitReader& bits) {
    const int e = header_.encoding;
    // Items 0 and 5 use the plain table form, while 1 to 4 and 6 use the form that may be fixed.
    // Items have no stored positions, so even an unwanted one must be passed over to find the
    // next.
    if (index == 0 || index == 5) {
        PrefixCodeTable* t = index == 0 ? table0_ : tables_[4].get();
        if (!t || t->isLoaded())
            PrefixCodeTable::skip(bits, e);
        else if (!t->read(bits, e))
            throwTinsDataError();
    } else if (index <= 6) {
        PrefixCodeTable* t = tables_[index - 1].get();
        if (!t || t->isLoaded())
            PrefixCodeTable::skipOrFixed(bits, e);
        else if (!t->readOrFixed(bits, e))
            throwTinsDataError();
    } else {
        // Relies on coders_ having the order of kTinsTableOrder, level by level; item 7 is the
        // first present coder of the lowest level that has one.
        coders_.at(index - 7)->readTables(bits, e);
    }
    // Each item starts on a byte: from bit 13 three bits are skipped to reach 16. The test keeps
    // an aligned reader from losing a whole byte.
    if (bits.bitPosition % 8 != 0) bits.skip(8 - bits.bitPosition % 8);
}

std::uint16_t TinsDataBlock::textureId(graphics::TextureCache& cache, std::uint32_t number) {
    // The directory is empty until loadTables has read it, so before that each number gives kNoId.
    if (number == 0 || number > textures_.size()) return graphics::TextureCache::kNoId;
    const Texture& t = textures_[number - 1];
    return cache.add(*this, static_cast<std::uint16_t>(number - 1), static_cast<std::uint32_t>(t.position), 0,
                     t.width, t.height, static_cast<std::int32_t>(t.pixelFormat));
}

TinsLevelRecord& TinsDataBlock::levelRecord(std::uint32_t level) {
    if (levels_.empty()) return noLevel_;
    return *levels_[level < levels_.size() ? level : 0];
}

void TinsDataBlock::levelEntry(std::uint32_t level, std::uint8_t& first, std::uint8_t& second) const {
    const std::uint32_t n = header_.levelEntryCount;
    if (level >= n) {
        first = second = 0;
        return;
    }
    // Entries are stored from the highest level down, so the index is reversed: with 3 entries
    // level 0 reads entry 2, and level 2 reads entry 0 with 29 as its second value. Level 3 has
    // none and gets zeros.
    const auto& entry = header_.levelEntries[n - 1 - level];
    first = entry[9];
    second = level == n - 1 ? 29 : entry[8];
}

void TinsDataBlock::dropHeights(std::uint32_t n) {
    if (!points_) return;
    if (n > static_cast<std::uint32_t>(pointCapacity_)) n = static_cast<std::uint32_t>(pointCapacity_);
    std::int32_t* p = points_.get();
    // Packs in place, so points must go upwards and x before y: for point 1, p[3] moves to p[2]
    // before p[4] overwrites p[3]. A second call on the same points would mix up their
    // coordinates.
    for (std::uint32_t i = 0; i < n; ++i) {
        p[2 * i] = p[3 * i];
        p[2 * i + 1] = p[3 * i + 1];
    }
}

void TinsDataBlock::setViewParameter(std::int32_t value, bool second) {
    std::int32_t& stored = viewParameters_[second ? 1 : 0];
    // Both values start at 0, so setting 0 first marks nothing. The mark stays until
    // clearViewChanged, even if the old value is set again.
    if (stored != value) {
        stored = value;
        viewChanged_ = true;
    }
}

}  // namespace map
