/*
 * Reads a models index section and answers which objects of the current map belong to the
 * collected models and are visible. read() checks the section and keeps just the list of model
 * maps; select() loads a map's table when it is first asked for. hasModel() and collect() work on
 * the selected table, and objectsFor() filters the collected blocks by mapKey_, a key byte and the
 * view. The collected blocks are pointers into the loaded tables, so they last until the next
 * read().
 */
#include "map/atlas/ModelsIndex.h"

#include <algorithm>

#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "map/MapExceptions.h"
#include "map/formats/MapRenderContextSeam.h"

namespace map {

namespace {

// Signature, version and entry count, four bytes each.
constexpr std::uint64_t kModelsHeaderSize = 12;
// An object number and four bounds, each a 32-bit word.
constexpr std::uint64_t kModelItemSize = 20;

[[noreturn]] void throwModelsDamaged(const char16_t* what) {
    throw MapFormatException(os::String(u"Models index: ") + what);
}

// Reads little-endian words within [begin, end) of the index; anything that
// would reach outside is damage, so a hostile count cannot make the reader
// allocate or read more than the section holds.
class ModelsSectionReader {
public:
    ModelsSectionReader(os::InputStream& stream, std::uint64_t begin, std::uint64_t end)
        : stream_(&stream), begin_(begin), end_(end) {}

    // A position equal to end_ is accepted, since a read from there fails in need().
    void seek(std::uint64_t position) {
        if (position < begin_ || position > end_) throwModelsDamaged(u"offset outside the section");
        stream_->seek(static_cast<std::int64_t>(position), os::kSeekBegin);
        position_ = position;
    }
    // Makes sure that count records of size bytes follow.
    void need(std::uint64_t count, std::uint64_t size) {
        // Dividing the remaining bytes avoids the overflow that count * size could have. With 50
        // bytes left and records of 20, 50 / 20 gives 2, so a count of 3 is refused.
        if (count > (end_ - position_) / size) throwModelsDamaged(u"count past the end of the section");
    }
    std::uint32_t u32() {
        need(1, 4);
        std::uint8_t b[4];
        if (stream_->read(b, 4) != 4) throwModelsDamaged(u"short read");
        position_ += 4;
        return std::uint32_t{b[0]} | std::uint32_t{b[1]} << 8 | std::uint32_t{b[2]} << 16 |
               std::uint32_t{b[3]} << 24;
    }
    std::uint8_t u8() {
        need(1, 1);
        const std::int32_t b = stream_->readByte();
        if (b < 0) throwModelsDamaged(u"short read");
        position_ += 1;
        return static_cast<std::uint8_t>(b);
    }
    std::uint64_t position() const { return position_; }

private:
    os::InputStream* stream_;
    std::uint64_t begin_;
    std::uint64_t end_;
    // Counts from the start of the stream, not from begin_, so seek() has to come before the first
    // read.
    std::uint64_t position_ = 0;
};

// Opens the index from its start, because the offsets stored in it are stream positions. The
// caller owns the stream.
std::unique_ptr<os::InputStream> openModelsIndex(os::StreamSource& source) {
    std::unique_ptr<os::InputStream> stream(source.openStream(0, 0));
    if (!stream) throwModelsDamaged(u"section outside the index");
    return stream;
}

}  // namespace

ModelsIndex::ModelsIndex() = default;
ModelsIndex::~ModelsIndex() = default;

// The old entries go first and the new ones are stored only after every check, so a throw leaves
// an index in which select() finds nothing. The source is kept by pointer for later table loads
// and must outlive them.
void ModelsIndex::read(os::StreamSource& source, std::uint64_t offset, std::uint64_t length,
                       std::vector<std::uint32_t>& mapNumbers) {
    mapNumbers.clear();
    entries_.clear();
    current_ = nullptr;
    collected_.clear();
    source_ = &source;

    std::unique_ptr<os::InputStream> stream = openModelsIndex(source);
    const std::uint64_t size = stream->size();
    if (offset > size) throwModelsDamaged(u"section past the end of the index");
    // A length of zero, or one too long, means up to the end of the index: with size 100 and
    // offset 40, length 20 ends at 60 and length 80 at 100. Comparing with size - offset keeps
    // offset + length from overflowing.
    const std::uint64_t end = length == 0 || length > size - offset ? size : offset + length;
    if (end - offset < kModelsHeaderSize) throwModelsDamaged(u"section past the end of the index");

    ModelsSectionReader in(*stream, offset, end);
    in.seek(offset);
    if (in.u32() != kSignature) throw MapFormatException(u"Models index signature mismatch.");
    if (in.u32() != kVersion) throw MapFormatException(u"Incorrect models index version.");
    const std::uint32_t count = in.u32();
    // Checked before the vectors are sized by count; an entry is two words.
    in.need(count, 8);

    std::vector<Entry> entries(count);
    std::vector<std::uint32_t> numbers(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        entries[i].map = in.u32();
        entries[i].offset = in.u32();
        // select() finds the maps by binary search.
        if (i > 0 && entries[i].map <= entries[i - 1].map) throwModelsDamaged(u"model maps out of order");
        numbers[i] = entries[i].map;
    }
    begin_ = offset;
    end_ = end;
    entries_ = std::move(entries);
    mapNumbers = std::move(numbers);
}

// Uses a stream of its own, as the one in read() is closed by then.
std::unique_ptr<ModelObjectTable> ModelsIndex::loadTable(std::uint64_t offset) {
    std::unique_ptr<os::InputStream> stream = openModelsIndex(*source_);
    ModelsSectionReader in(*stream, begin_, end_);
    in.seek(offset);
    const std::uint32_t blockCount = in.u32();
    const std::uint32_t keyCount = in.u32();
    in.need(keyCount, 4);

    auto table = std::make_unique<ModelObjectTable>();
    table->keys.resize(keyCount);
    for (std::uint32_t& key : table->keys) key = in.u32();
    // hasModel() searches by halves, and the order in the file is not relied on.
    std::sort(table->keys.begin(), table->keys.end());
    table->keys.erase(std::unique(table->keys.begin(), table->keys.end()), table->keys.end());

    in.need(blockCount, 8);
    std::vector<std::pair<std::uint32_t, std::uint32_t>> places(blockCount);
    for (auto& [key, position] : places) {
        key = in.u32();
        position = in.u32();
    }

    // In a sound index every block has bytes of its own; blocks that share
    // bytes cannot together hold more than the section, so a table that
    // points many blocks at one large block is refused before it is copied
    // over and over.
    std::uint64_t blockBytes = 0;
    table->blocks.resize(blockCount);
    for (std::uint32_t b = 0; b < blockCount; ++b) {
        ModelBlock& block = table->blocks[b];
        block.modelKey = places[b].first;
        in.seek(places[b].second);
        const std::uint64_t start = in.position();
        // A one-byte count is at most 255, so it can size the vector without need(); the 32-bit
        // item count below cannot.
        block.maps.resize(in.u8());
        for (ModelMapRecord& record : block.maps) {
            record.map = in.u32();
            record.keys.resize(in.u8());
            for (ModelKeyRecord& keyRecord : record.keys) {
                keyRecord.key = in.u8();
                const std::uint32_t itemCount = in.u32();
                in.need(itemCount, kModelItemSize);
                keyRecord.items.resize(itemCount);
                for (ModelItem& item : keyRecord.items) {
                    item.object = in.u32();
                    item.bounds.x0 = static_cast<std::int32_t>(in.u32());
                    item.bounds.y0 = static_cast<std::int32_t>(in.u32());
                    item.bounds.x1 = static_cast<std::int32_t>(in.u32());
                    item.bounds.y1 = static_cast<std::int32_t>(in.u32());
                }
            }
        }
        // In a section of 1000 bytes, three places naming the same 400-byte block add up to 1200,
        // and the third is refused.
        blockBytes += in.position() - start;
        if (blockBytes > end_ - begin_) throwModelsDamaged(u"blocks overlap");
    }
    // Stable, so that among blocks with equal keys collect() finds the one listed first in the
    // file.
    std::stable_sort(table->blocks.begin(), table->blocks.end(),
                     [](const ModelBlock& a, const ModelBlock& b) { return a.modelKey < b.modelKey; });
    return table;
}

// After false or a throw no table is selected. Blocks collected from earlier tables stay, so
// models of several maps can be gathered.
bool ModelsIndex::select(std::uint32_t modelMap) {
    current_ = nullptr;
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), modelMap,
                                     [](const Entry& e, std::uint32_t map) { return e.map < map; });
    if (it == entries_.end() || it->map != modelMap) return false;
    // A failed load leaves the table null, and the next call tries again.
    if (!it->table) it->table = loadTable(it->offset);
    current_ = it->table.get();
    return true;
}

// Looks in the key list, which is stored apart from the blocks; true does not promise that
// collect() finds a block.
bool ModelsIndex::hasModel(std::uint32_t modelKey) const {
    return current_ && std::binary_search(current_->keys.begin(), current_->keys.end(), modelKey);
}

void ModelsIndex::collect(std::uint32_t modelKey) {
    if (!current_) return;
    const auto it = std::lower_bound(current_->blocks.begin(), current_->blocks.end(), modelKey,
                                     [](const ModelBlock& b, std::uint32_t key) { return b.modelKey < key; });
    // The address stays good because a loaded table's blocks are not changed again.
    if (it != current_->blocks.end() && it->modelKey == modelKey) collected_.push_back(&*it);
}

// Adds to objects_, so calls with different key bytes build one list until reset(). Only the first
// record of the map, and in it the first of the key byte, is used.
void ModelsIndex::objectsFor(const MapRenderContextSeam& view, std::uint8_t keyByte) {
    if (mapKey_ == kNoMap) return;
    for (const ModelBlock* block : collected_) {
        const auto record = std::find_if(block->maps.begin(), block->maps.end(),
                                         [&](const ModelMapRecord& r) { return r.map == mapKey_; });
        if (record == block->maps.end()) continue;
        const auto keys = std::find_if(record->keys.begin(), record->keys.end(),
                                       [&](const ModelKeyRecord& k) { return k.key == keyByte; });
        if (keys == record->keys.end()) continue;
        for (const ModelItem& item : keys->items)
            if (view.isRectVisible(item.bounds)) objects_.push_back(item.object);
    }
    // Works over the whole list: 5 and 9 from one call, then 7 and 5 from the next, become 5, 7,
    // 9.
    std::sort(objects_.begin(), objects_.end());
    objects_.erase(std::unique(objects_.begin(), objects_.end()), objects_.end());
}

// The collected blocks and the selected table are kept; objectsFor() adds nothing while mapKey_ is
// kNoMap.
void ModelsIndex::reset() {
    objects_.clear();
    mapKey_ = kNoMap;
}

}  // namespace map
