// Opening and loading of the 3D model maps, their simple answers and the
// nearest-object search.  The object operations are ModelMapObjects.cpp.
#include "map/formats/ModelMap.h"

#include <algorithm>
#include <cstring>

#include "app/route/RouteResult.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/text/LocalizedNames.h"
#include "map/formats/MapFormatDetectors.h"
#include "map/formats/SearchRequest.h"
#include "map/formats/decoding/TinsData.h"
#include "map/formats/indexes/AdditionalIndex.h"
#include "map/formats/objects/ObjectInfo.h"

namespace map {

namespace {

// Puts the word together from single bytes, lowest first, so neither the alignment of p nor the
// byte order of the machine matters: 78 56 34 12 gives 0x12345678. The caller guarantees that
// offset + 3 lies within the data.
std::uint32_t wordAt(const std::uint8_t* p, std::size_t offset) {
    return static_cast<std::uint32_t>(p[offset]) | static_cast<std::uint32_t>(p[offset + 1]) << 8 |
           static_cast<std::uint32_t>(p[offset + 2]) << 16 | static_cast<std::uint32_t>(p[offset + 3]) << 24;
}

// The inverse of wordAt: 0x12345678 is stored as 78 56 34 12. Exactly four bytes of p are
// overwritten.
void putWord(std::uint8_t* p, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

constexpr std::int32_t kFromStart = 1;

// The classes below the most derived one name the virtual base too, but only
// the most derived class's initialiser runs.
MapFileLocation& unusedBaseLocation() {
    static MapFileLocation location;
    return location;
}

// Where the object-kind index lies behind the additional-sections base.
constexpr std::size_t kKindIndexOffsetWord = 12;
// The object ids follow the 32-byte additional-sections record.
constexpr std::uint32_t kIdTableOffset = 32;

}  // namespace

// The map's own answers as the nearest cursor asks for them.
class ModelMap::Describer final : public ModelObjectDescriber {
public:
    explicit Describer(ModelMap& map) : map_(map) {}
    // Distances are measured from the cursor's center. The 0 is the referenceCosine argument of
    // decodeObjects.
    bool describe(std::uint32_t id, ObjectInfo& out, const os::Point& center, std::uint32_t flags) override {
        return map_.decodeObjects(id, out, center, 0, flags);
    }

private:
    ModelMap& map_;
};

// The registry keeps the raw this pointer, so the object must stay where it was built until the
// destructor removes the entry.
ModelMap::ModelMap(MapFileLocation& location) : VectorMapBase(location, 0) { registerHolder(); }

// Runs only as the base part of a derived map, which has by then built VectorMapBase with the real
// location. It registers the id table too, so derived constructors must not do so again.
ModelMap::ModelMap() : VectorMapBase(unusedBaseLocation(), 0) { registerHolder(); }

ModelMap::~ModelMap() {
    // Out of the registry first, so that no release reaches the id table
    // while it goes.
    os::MemoryPressure::instance().remove(holder_);
    // The block holds a pointer to painter_, and after loading also to this map as its text
    // source. Members are destroyed in reverse order of declaration, which would take painter_
    // before block_, so the block is dropped by hand while both still exist.
    block_.reset();
}

void ModelMap::registerHolder() {
    holder_ = os::MemoryPressure::instance().add(this, &ModelMap::releaseIds, 1);
}

// Ignores how many bytes are wanted and gives up the whole table. The swap with an empty temporary
// really frees the memory, where clear() would keep the capacity. The next searchObjects finds
// ids_ empty and builds it again.
std::uint32_t ModelMap::releaseIds(std::uint32_t) {
    const std::uint32_t freed = static_cast<std::uint32_t>(ids_.capacity() * sizeof(ids_[0]));
    ModelObjectIds().swap(ids_);
    return freed;
}

// The block reads names through this interface once load has handed it the map as its text source.
bool ModelMap::readNames(std::int32_t reference, os::LocalizedNames& out) {
    return localizedNames(reference, out);
}

void ModelMap::readName(std::int32_t reference, os::String& out, std::uint16_t* language) {
    nameText(reference, out, language);
}

// Reads the common header, shifts the stream source behind it, reads the TINS header into block_
// and passes the result to VectorMapBase in the shape of vector map content. Any failure before
// the final load leaves block_ null, and the other methods take a null block_ to mean that there
// is no content.
bool ModelMap::open(std::uint32_t loadFlags) {
    block_.reset();
    if (!streamSource() || !stream()) return false;
    os::InputStream& in = *stream();
    if (in.size() < kMapHeaderSize) return false;
    MapFileHeader header;
    in.seek(0, kFromStart);
    header.read(in);
    // The size check above does not show that the read itself delivered everything, so the bytes
    // really read are counted as well.
    if (header.bytesRead() != kMapHeaderSize) return false;
    setOffset(static_cast<std::int32_t>(kMapHeaderSize));

    // From here on every position counts from byte 208 of the file.
    closeStreams();
    // The old source moves from the map into the wrapper, and the map then holds only the wrapper.
    // Position 0 of the new source is byte 208 of the file. Streams over the old source are closed
    // first, as they would still count from the file's start.
    os::StreamSource* whole = takeStreamSource();
    setStreamSource(new os::FileSourceStream(whole, kMapHeaderSize, 0, true));
    if (!stream()) return false;

    // The block gets a source of its own, cloned after the wrapping, so its positions count from
    // byte 208 as well.
    os::StreamSource* copy = streamSource()->clone();
    if (!copy) return false;
    block_ = std::make_unique<TinsDataBlock>(copy, path(), kMapHeaderSize, &painter_);
    TinsHeaderBlock tins;
    if (!block_->readHeader(&tins, &tableStorage(1))) {
        block_.reset();
        return false;
    }

    AdoptedContent content;
    content.tableEncoding = tins.encoding;
    content.directoryPosition = tins.directoryPosition;
    // Turns each directory entry into 8 bytes, position then count, both lowest byte first: entry
    // 2 fills bytes 16 to 19 and 20 to 23.
    for (std::size_t i = 0; i < tins.addressDirectory.size(); ++i) {
        putWord(&content.addressDirectory[i * 8], tins.addressDirectory[i].position);
        putWord(&content.addressDirectory[i * 8 + 4], tins.addressDirectory[i].count);
    }
    content.additionalBase = tins.extraPosition;
    content.additionalSections = tins.extraRecord;
    // The count comes from the file, so it is capped to keep the index within levelEntries. The
    // records are joined end to end, and searchObjects later steps through them 10 bytes at a
    // time.
    const std::uint32_t entries = std::min<std::uint32_t>(tins.levelEntryCount, TinsDataBlock::kMaxLevels);
    for (std::uint32_t i = 0; i < entries; ++i)
        content.typeRecords.insert(content.typeRecords.end(), tins.levelEntries[i].begin(),
                                   tins.levelEntries[i].end());
    content.bounds = tins.bounds;
    if (!adoptContent(header, content)) {
        block_.reset();
        return false;
    }

    std::uint32_t base = 0;
    // A zero word means that there is no kind index. The word is an offset from base, and the sum
    // is made in 64 bits so that it cannot wrap: 0xFFFFFFF0 + 0x20 stays 0x100000010 instead of
    // becoming 0x10.
    if (const std::uint8_t* sections = getAdditionalSections(&base)) {
        const std::uint32_t kinds = wordAt(sections, kKindIndexOffsetWord);
        if (kinds != 0) {
            // Only its geometry is kept; the cursor of createTypeCursor
            // attaches it again.
            kindIndex().open(streamSource(), std::uint64_t{base} + kinds, true);
            kindIndex().close();
        }
    }
    // With flags 0 the map is open but has neither names nor objects; getTitles and searchObjects
    // load what they need later.
    return loadFlags != 0 ? load(loadFlags) : true;
}

// Either name bit asks for both, so 0x04 becomes 0x0C and 0x14 becomes 0x1C. Flags without a known
// bit, such as 0x03, and parts already loaded succeed at once, even without a block. The loaded
// flags are updated only at the end, so a failed table read leaves the parts marked as not loaded.
bool ModelMap::load(std::uint32_t loadFlags) {
    const std::uint32_t wanted = ((loadFlags & kNamesPart) ? kNamesPart : 0) | (loadFlags & kObjectsPart);
    const std::uint32_t loaded = requestedLoadFlags();
    if (wanted == 0 || (wanted & ~loaded) == 0) return true;
    if (!block_) return false;
    if (loaded != (kNamesPart | kObjectsPart)) {
        // The argument is true for names alone (0x0C) and false as soon as objects are wanted
        // (0x10 or 0x1C).
        if (!block_->loadTables(wanted == kNamesPart)) return false;
        // Table 1 is the one whose storage open gave to the block's header reading.
        markTableLoaded(1);
    }
    // Runs once per map. The string section is opened before its reference width goes to the
    // block, which needs the width together with the text source to resolve names.
    if ((wanted & kNamesPart) && !(loaded & kNamesPart)) {
        openStringSection();
        stringCache().ensureBuckets();
        block_->setTextSource(this, strings().referenceWidth());
        buildAddressDirectory();
    }
    if ((wanted & kObjectsPart) && !(loaded & kObjectsPart)) painter_.cache().init();
    // Accumulated: a later request for the other part reads only its tables.
    setRequestedLoadFlags(loaded | wanted);
    return true;
}

void ModelMap::getTitles(os::LocalizedNames& names, os::LocalizedNames& descriptions,
                         os::LocalizedNames& extra) {
    // Titles are texts of the string section, which a map opened with flags 0 or 0x10 has not
    // loaded yet.
    load(kNamesPart);
    VectorMapBase::getTitles(names, descriptions, extra);
}

// No count is stored: the ids fill the space between the 32-byte record and the kind index, 4
// bytes each. A kind index at offset 432 gives (432 - 32) / 4 = 100 objects.
std::uint32_t ModelMap::getObjectCount() {
    std::uint32_t base = 0;
    const std::uint8_t* sections = getAdditionalSections(&base);
    if (!sections) return 0;
    const std::uint32_t kinds = wordAt(sections, kKindIndexOffsetWord);
    // An offset inside the record itself would count about 10^9 objects.
    return kinds < kIdTableOffset ? 0 : (kinds - kIdTableOffset) / 4;
}

// Starts at the (x0, y0) corner of the bounds, but takes the level from the file header, of which
// only the low byte is kept.
void ModelMap::getInitialView(ViewPoint& out) {
    out.x = bounds().x0;
    out.y = bounds().y0;
    out.level = static_cast<std::uint8_t>(header().levelValueA());
}

// These three answer false while there is no block, so they can be asked before open or after it
// failed. The masks 0x08 and 0x80 test bits 3 and 7 of two different words.
bool ModelMap::hasModelFlag3() { return block_ && (block_->header().flagBits & 0x08) != 0; }
bool ModelMap::hasAreaList() { return block_ && block_->modelRecordPosition() != 0; }
bool ModelMap::hasModelFlag7() { return block_ && (block_->flagsWord() & 0x80) != 0; }

// Gives null unless open found a kind index. That call kept only the geometry and closed the
// index, so the stream is attached again at the same place, base plus the word at offset 12.
TypeCursor* ModelMap::createTypeCursor() {
    std::uint32_t base = 0;
    const std::uint8_t* sections = getAdditionalSections(&base);
    if (!sections || base == 0 || !kindIndex().isKnown()) return nullptr;
    kindIndex().close();
    kindIndex().attach(streamSource(), std::uint64_t{base} + wordAt(sections, kKindIndexOffsetWord));
    setKeepKindIndexOpen(1);
    return kindIndex().createCursor();
}

// Reads the id table into pairs of object id and table index, sorted by id. Without additional
// sections ids_ stays as it was.
void ModelMap::buildObjectIds() {
    std::uint32_t base = 0;
    if (!getAdditionalSections(&base)) return;
    std::uint32_t count = getObjectCount();
    // No more ids than the data holds behind the record.
    const std::uint64_t size = stream()->size();
    const std::uint64_t first = std::uint64_t{base} + kIdTableOffset;
    // With base 1000 and 1100 bytes of data the ids start at 1032 and 17 of them fit, so a claimed
    // count of 100 is cut to 17 before memory is reserved. A start behind the end leaves room for
    // none.
    const std::uint64_t room = first < size ? (size - first) / 4 : 0;
    if (count > room) count = static_cast<std::uint32_t>(room);
    ModelObjectIds ids;
    ids.reserve(count);
    os::InputStream& in = *stream();
    in.seek(static_cast<std::int64_t>(first), kFromStart);
    // The ids in the file are relative to this header word. The sum is unsigned 32-bit arithmetic
    // and wraps.
    const std::uint32_t idBase = getHeaderWord268();
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t bytes[4];
        // A short read ends the table early, and the ids read so far are kept.
        if (in.read(bytes, 4) != 4) break;
        ids.push_back({wordAt(bytes, 0) + idBase, i});
    }
    // Sorted before the swap, so ids_ never holds an unsorted table; i still tells where each id
    // stood in the file.
    sortModelObjectIds(ids);
    ids_.swap(ids);
}

// Returns null when the map has no type records, sections or block, when the filter admits
// nothing, or when loading fails. Otherwise the caller gets a cursor over the objects nearest to
// request.center.
FoundObjectIterator* ModelMap::searchObjects(SearchRequest& request) {
    std::uint32_t base = 0;
    const std::uint8_t* sections = getAdditionalSections(&base);
    if (typeRecordCount() == 0 || !sections || base == 0 || !block_) return nullptr;
    const std::vector<std::uint8_t>& levels = typeRecords();
    // Byte 8 of the last 10-byte record gives the maximum: with 3 records that is byte 28. The
    // minimum is byte 9 of the first record, or its byte 8 if that is zero. The check for zero
    // records above keeps count - 1 from wrapping.
    const std::uint8_t maximum = levels[(typeRecordCount() - 1) * 10 + 8];
    const std::uint8_t minimum = levels[9] != 0 ? levels[9] : levels[8];

    // A request without a filter must not be answered with the record filter of an earlier search,
    // so that one is marked invalid first.
    if (request.filter == nullptr) setRecordFilterValid(false);
    const os::BitSet* filter = getSearchFilter(request);
    // A null filter lets the search go on unfiltered, while a filter with no bit set can match
    // nothing.
    if (filter && filter->none()) return nullptr;
    if ((requestedLoadFlags() & (kNamesPart | kObjectsPart)) != (kNamesPart | kObjectsPart) &&
        !load(kNamesPart | kObjectsPart))
        return nullptr;

    os::CacheBase& holder = *os::MemoryPressure::holderOf(holder_);
    // Begun before the ids are built, so that the work on the table is under its own registry
    // entry from the start. The cursor receives the same holder, since it goes on using ids_ after
    // this method returns.
    os::CacheWork work(holder);
    if (ids_.empty()) buildObjectIds();

    ModelNearestCursor::Start start;
    start.filter = filter;
    start.ids = &ids_;
    start.requestValue = request.id;
    start.center = request.center;
    start.maximumLevel = maximum;
    start.minimumLevel = minimum;
    start.rootPosition = static_cast<std::uint32_t>(block_->rootA());
    // The field has 32 bits, so a larger stream counts as 0xFFFFFFFF bytes instead of having its
    // size cut to the low bits.
    start.dataSize = static_cast<std::uint32_t>(std::min<std::uint64_t>(stream()->size(), 0xFFFFFFFFu));
    const std::array<std::int32_t, 6>& box = block_->contentBox();
    start.rootBox = ModelTreeSource::Box{box[0], box[1], box[2], box[3], box[4], box[5]};
    return createCursor(start, holder);
}

// The drawing data's tree as the nearest cursor reads it: the first tree,
// each node decoded on its own and given back to its pool at once.
class ModelMap::Tree final : public ModelTreeSource {
public:
    explicit Tree(TinsDataBlock& block) : block_(block) {}
    os::CacheBase* holder() override { return &block_.memoryHolder(); }
    std::uint8_t levelCount() override { return block_.levelCount(); }
    // Copies the node into out, so nothing in out points into the pooled node. When the block
    // delivers no node, out stays as the caller prepared it.
    void readNode(std::uint32_t position, const Box& box, std::uint8_t level, std::uint8_t shift,
                  std::uint8_t flag, Node& out) override {
        const TinsBox parent = {box.x0, box.y0, box.z0, box.x1, box.y1, box.z1};
        TinsNode* node = block_.readNode(position, parent, level, shift, flag != 0, false);
        if (!node) return;
        out.kind = node->kind;
        // A node that is not an inner one reports no children, which leaves nothing to descend
        // into.
        out.childCount = node->isInner() ? node->childCount : 0;
        if (node->isInner()) {
            const auto* inner = static_cast<const TinsInnerNode*>(node);
            const std::uint32_t n = std::min<std::uint32_t>(out.childCount, TinsNode::kMaxChildren);
            for (std::uint32_t i = 0; i < n; ++i) {
                out.positions[i] = inner->positions[i];
                const TinsBox& b = inner->boxes[i];
                out.boxes[i] = Box{b[0], b[1], b[2], b[3], b[4], b[5]};
            }
            // Only inner nodes of kinds 2 to 4 are laid out as TinsLongNode, so the cast must stay
            // behind this test. The per-child arrays copied here are read for at most 32 children.
            if (node->kind >= 2 && node->kind <= 4) {
                const auto* longNode = static_cast<const TinsLongNode*>(node);
                out.value = longNode->value;
                for (std::uint32_t i = 0; i < std::min<std::uint32_t>(n, 32); ++i) {
                    out.low[i] = longNode->a[i];
                    out.high[i] = longNode->b[i];
                    out.third[i] = longNode->c[i];
                }
            }
        }
        // Comes after the last use of node, which the pool may hand out again from here on.
        block_.releaseNode(node);
    }

private:
    TinsDataBlock& block_;
};

namespace {

// The cursor with what it reads through, which must live as long as it.
class ModelSearchStream final : public FoundObjectIterator {
public:
    // Only takes ownership; start must follow before current or next is called, because cursor_ is
    // still null.
    ModelSearchStream(std::unique_ptr<ModelTreeSource> tree, std::unique_ptr<ModelObjectDescriber> describer)
        : tree_(std::move(tree)), describer_(std::move(describer)) {}
    void start(const ModelNearestCursor::Start& start, os::CacheBase& holder) {
        // The cursor gets references to the two heap objects, which keep their addresses as long
        // as this stream lives.
        cursor_ = std::make_unique<ModelNearestCursor>(start, *tree_, *describer_, holder);
    }
    FoundObject* current() override { return cursor_->current(); }
    FoundObject* next() override { return cursor_->next(); }

private:
    // The order of these members matters: cursor_ is declared last and so destroyed first, while
    // the tree and the describer it refers to still exist.
    std::unique_ptr<ModelTreeSource> tree_;
    std::unique_ptr<ModelObjectDescriber> describer_;
    std::unique_ptr<ModelNearestCursor> cursor_;
};

}  // namespace

// Stands below Tree and ModelSearchStream because it needs both types complete. The caller owns
// the returned iterator and must delete it before the map goes or is opened again, since the tree
// refers to the map's block and the describer to the map itself.
FoundObjectIterator* ModelMap::createCursor(const ModelNearestCursor::Start& start, os::CacheBase& holder) {
    auto stream = std::make_unique<ModelSearchStream>(std::make_unique<Tree>(*block_),
                                                      std::make_unique<Describer>(*this));
    stream->start(start, holder);
    return stream.release();
}

// Without a block the list is left as it was passed in.
void ModelMap::getModelRecords(ModelRecordList& out, std::int32_t) {
    if (block_) block_->readModelRecords(out.records);
}

// --- no road graph ---

std::unique_ptr<app::RouteObject> ModelMap::readRoutePart(os::InputStream&) { return nullptr; }
app::RouteResult& ModelMap::buildRoute(app::RouteResult& result, const app::RouteOptions*) { return result; }
// This and the next three methods return 0 and do not write to their output, so a caller has to go
// by the returned number.
std::int32_t ModelMap::matchRoads(const os::Point*, std::uint32_t, RoadMatch*) { return 0; }
std::int32_t ModelMap::snapToRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t ModelMap::findNearestRoad(const os::Point&, std::int32_t, RoadMatch&) { return 0; }
std::int32_t ModelMap::findRoadsNear(const os::Point&, std::int32_t, std::vector<RoadMatch*>&, std::int32_t) {
    return 0;
}
std::int32_t ModelMap::countGraphElements(std::int32_t, std::int32_t) { return 0; }
void ModelMap::getElementPoint(std::int32_t, os::Point& out) { out = os::Point{0, 0}; }
std::int32_t ModelMap::describeEdge(std::int32_t, std::int32_t, EdgeInfo&, std::int32_t) { return 0; }
// The end of the walk is the returned -1; the output argument is not set.
std::int32_t ModelMap::nextGraphElement(std::int32_t, std::int32_t&) { return -1; }
bool ModelMap::loadElementParts(std::int32_t, RoadPoint*, std::uint32_t, std::int32_t) { return false; }
// Unlike the road matching answers, this one writes its outputs, so the caller may use both bytes
// without looking at the result.
std::int32_t ModelMap::getEdgePair(std::int32_t, std::int32_t, std::uint8_t& out1, std::uint8_t& out2,
                                   std::int32_t) {
    out1 = 0;
    out2 = 0;
    return 0;
}

// --- the classes by version ---

ModelMapTmc::ModelMapTmc(MapFileLocation& location)
    : VectorMapBase(location, 0), TmcLocationTables(), ModelMap() {}

// Used by ModelMapTmcExt, whose own initialiser builds the shared VectorMapBase; the one named
// here is then skipped.
ModelMapTmc::ModelMapTmc() : VectorMapBase(unusedBaseLocation(), 0), TmcLocationTables(), ModelMap() {}

// As the most derived class it must pass the location to the virtual base itself, as ModelMapTmc()
// has no location to give.
ModelMapTmcExt::ModelMapTmcExt(MapFileLocation& location) : VectorMapBase(location, 0), ModelMapTmc() {}

// False without a block; otherwise the painter's answer is passed on.
bool ModelMapTmcExt::readObjectCodesChecked(const ObjectInfo& item, std::vector<os::LocalizedNames>& names) {
    return block() && painter().readObjectCodesChecked(*block(), item, names);
}

// The flag carries the index to fill. Nothing happens when it yields none or when the map has no
// block, and the message id is not looked at.
void ModelMapTmcExt::invoke(std::int32_t, std::intptr_t flag) {
    AdditionalIndex* index = AdditionalIndex::fromFlag(flag);
    if (block() && index) painter().contributeAdditionalIndex(*this, *block(), *index);
}

}  // namespace map
