/*
 * Reads a name index stored as a bit-packed trie: names run along the paths, and each node covers
 * a range in a table of object numbers. readHeader loads the alphabet, the code tables and the
 * field widths, which the node and entry readers need. ContentNode carries a path of alphabet
 * indexes and an entry range between them; the range's end is worked out from the next sibling or
 * the parent. On top lie exact lookup, the text of the current match, and a map from object to
 * position for one first character, which memory pressure may empty between calls.
 */
#include "map/formats/indexes/MapContentReader.h"

#include <algorithm>

#include "base/collections/BitSet.h"
#include "base/streams/BitReader.h"
#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/IntMath.h"
#include "map/formats/decoding/DataLimits.h"

namespace map {

// --- ContentNodeList ---------------------------------------------------------

void ContentNodeList::pushFront(const ContentNode& node) {
    // Elements taken out wait in spare_, and while there are some a push allocates no list
    // element. The value is assigned before the splice: if the copy throws, nodes_ is unchanged.
    if (spare_.empty()) {
        nodes_.push_front(node);
        return;
    }
    spare_.front() = node;
    nodes_.splice(nodes_.begin(), spare_, spare_.begin());
}

void ContentNodeList::pushBack(const ContentNode& node) {
    if (spare_.empty()) {
        nodes_.push_back(node);
        return;
    }
    spare_.front() = node;
    nodes_.splice(nodes_.end(), spare_, spare_.begin());
}

// The splice moves the element without copying it. The list must not be empty, for begin() would
// then name no element.
void ContentNodeList::popFront() { spare_.splice(spare_.begin(), nodes_, nodes_.begin()); }

void ContentNodeList::clear() { spare_.splice(spare_.begin(), nodes_); }

void ContentNodeList::sortByPath() {
    // Paths hold alphabet indexes, not characters; as the alphabet ascends, this is also the order
    // by character code. A path that is the beginning of another comes first.
    nodes_.sort([](const ContentNode& a, const ContentNode& b) {
        const char16_t* x = a.path.c_str();
        const char16_t* y = b.path.c_str();
        return std::lexicographical_compare(x, x + a.path.length(), y, y + b.path.length());
    });
}

// --- EntryPositionMap ----------------------------------------------------------

void EntryPositionMap::reset(std::uint32_t entryCount, std::uint32_t entryWidth) {
    release();
    entryWidth_ = entryWidth;
    // There are three layouts: 16-bit slots, pages of 32-bit positions, and sorted pairs. Slots
    // mark an empty place with 0xFFFF, so positions must stay below it: 65534 entries give
    // positions 0 to 65533.
    short_ = entryWidth <= 16 && entryCount <= 65534;
    largest_ = 0;
    any_ = false;
    // At most one pair per entry: the count was checked against the section.
    if (!short_ && entryWidth > 16) pairs_.reserve(entryCount);
}

void EntryPositionMap::putInPage(std::uint32_t object, std::uint32_t position) {
    std::unique_ptr<std::uint32_t[]>& page = pages_[object / kPage];
    // A page is made on first use and filled with kNone, so a number that falls in it but was not
    // set reads as absent.
    if (!page) {
        page.reset(new std::uint32_t[kPage]);
        std::fill(page.get(), page.get() + kPage, kNone);
    }
    page[object % kPage] = position;
}

void EntryPositionMap::set(std::uint32_t object, std::uint32_t position) {
    if (short_) {
        const std::uint64_t size = slots16_.size();
        if (object >= size) {
            // Grows by the smaller of what the entry width still allows and
            // twice the distance plus one.
            const std::uint64_t room = (std::uint64_t(1) << entryWidth_) - size;
            // From size 0, object 5 asks for 11 slots, and object 20 then for 2 * 9 + 1 = 19 more,
            // 30 in total. Either bound reaches the object, provided that it fits in entryWidth_
            // bits, as numbers from readEntry do.
            const std::uint64_t want = 2 * (std::uint64_t(object) - size) + 1;
            slots16_.resize(std::size_t(size + std::min(room, want)), 0xFFFF);
        }
        slots16_[object] = static_cast<std::uint16_t>(position);
    } else if (entryWidth_ <= 16) {
        // Narrow numbers need at most 64 pages, whatever the count.
        putInPage(object, position);
    } else {
        // Pairs first: wide numbers may lie anywhere below 2^32, so whether
        // pages pay is known only at the end.
        pairs_.emplace_back(object, position);
    }
    if (!any_ || object > largest_) largest_ = object;
    any_ = true;
}

void EntryPositionMap::finish() {
    if (short_) {
        // Slots beyond the largest number are dropped; get answers for those by its test against
        // largest_.
        slots16_.resize(any_ ? std::size_t(largest_) + 1 : 0);
        slots16_.shrink_to_fit();
        return;
    }
    // A narrow map with too many entries for slots is already in pages and has no pairs to
    // arrange.
    if (pairs_.empty()) return;
    // A number set twice keeps its last position, as a slot would.
    std::stable_sort(pairs_.begin(), pairs_.end(),
                     [](const std::pair<std::uint32_t, std::uint32_t>& a,
                        const std::pair<std::uint32_t, std::uint32_t>& b) { return a.first < b.first; });
    std::size_t kept = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i) {
        // The stable sort keeps equal numbers in the order they were set, so skipping to the end
        // of a run keeps the last: (7,0), (3,1), (7,2) sort to (3,1), (7,0), (7,2) and end as
        // (3,1), (7,2).
        if (i + 1 < pairs_.size() && pairs_[i + 1].first == pairs_[i].first) continue;
        pairs_[kept++] = pairs_[i];
    }
    pairs_.resize(kept);
    // In sorted pairs the numbers of one page lie together, so a change of page number marks a new
    // page.
    std::size_t pageCount = 0;
    for (std::size_t i = 0; i < pairs_.size(); ++i)
        if (i == 0 || pairs_[i].first / kPage != pairs_[i - 1].first / kPage) ++pageCount;
    // Pages answer without a search but cost a page per thousand numbers of
    // the range; they are taken only where they cost no more than the pairs.
    if (pageCount * kPageBytes <= pairs_.size() * kPairBytes) {
        pages_.reserve(pageCount);
        for (const auto& [object, position] : pairs_) putInPage(object, position);
        // Swapped with an empty vector because clear would keep the memory.
        std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(pairs_);
    } else {
        pairs_.shrink_to_fit();
    }
}

std::uint32_t EntryPositionMap::get(std::uint32_t object) const {
    // An emptied map stops here, whichever layout it had.
    if (!any_ || object > largest_) return kNone;
    if (short_) {
        if (object >= slots16_.size()) return kNone;
        const std::uint16_t v = slots16_[object];
        return v == 0xFFFF ? kNone : v;
    }
    if (!pages_.empty()) {
        const auto page = pages_.find(object / kPage);
        return page != pages_.end() ? page->second[object % kPage] : kNone;
    }
    // The search needs the order that finish made; before that the pairs lie in the order they
    // were set.
    const auto at = std::lower_bound(pairs_.begin(), pairs_.end(), object,
                                     [](const std::pair<std::uint32_t, std::uint32_t>& p, std::uint32_t o) {
                                         return p.first < o;
                                     });
    return at != pairs_.end() && at->first == object ? at->second : kNone;
}

std::uint32_t EntryPositionMap::release() {
    // Each page also costs its hash node and bucket.
    const std::uint64_t bytes = std::uint64_t(pages_.size()) * (kPageBytes + 4 * sizeof(void*)) +
                                std::uint64_t(pages_.bucket_count()) * sizeof(void*) +
                                std::uint64_t(pairs_.capacity()) * kPairBytes +
                                std::uint64_t(slots16_.capacity()) * 2;
    // clear may keep the bucket array, so rehash(0) asks for it to shrink, and the vectors are
    // swapped with empty ones to give up their capacity. The byte count has to be taken before
    // this.
    pages_.clear();
    pages_.rehash(0);
    std::vector<std::uint16_t>().swap(slots16_);
    std::vector<std::pair<std::uint32_t, std::uint32_t>>().swap(pairs_);
    any_ = false;
    largest_ = 0;
    // A larger sum is held to the 32-bit maximum; wrapped, a huge release would be reported as a
    // small one.
    return bytes > 0xFFFFFFFFu ? 0xFFFFFFFFu : std::uint32_t(bytes);
}

// --- BitSetEntryFilter ------------------------------------------------------------

bool BitSetEntryFilter::accepts(std::uint32_t object) const {
    if (bits_ == nullptr) return true;
    // A number beyond the set is refused by the size test and does not reach the bit lookup.
    return object < bits_->size() && bits_->test(object);
}

// --- The walk stack ----------------------------------------------------------------

struct MapContentReader::WalkFrame {
    ContentNode node;  // whose children are walked
    // The frame one level nearer the result node, or null for the first one pushed; walk_ points
    // to the deepest.
    WalkFrame* next = nullptr;
    std::uint32_t index = 0;
    std::vector<ChildRecord> children;
    ContentNode current;
    // The sibling after current, read ahead because its first entry is where the range of current
    // ends.
    ContentNode following;
};

// --- Construction --------------------------------------------------------------------

MapContentReader::MapContentReader() {
    // The release routine may be called from here on. The handle also leads to the holder whose
    // lock guards objectPositions_ and cachedChar_.
    pressure_ = os::MemoryPressure::instance().add(this, &MapContentReader::releaseMemory, 4);
}

MapContentReader::MapContentReader(os::StreamSource* source, std::uint64_t offset, std::uint32_t size,
                                   bool collectNext, int selector)
    : MapContentReader() {
    // The object counts as constructed once the delegated constructor is done, so if open throws,
    // the destructor still runs and takes the registration back.
    open(source, offset, size, os::SearchPattern(false), collectNext, selector);
}

MapContentReader::~MapContentReader() {
    // First, so that the release routine never sees a reader being torn down.
    os::MemoryPressure::instance().remove(pressure_);
    pressure_ = nullptr;
    freeWalk();
    detach();
    characterCodes_.clear();
    labelLengthCodes_.clear();
    childCountCodes_.clear();
    childCache_.clear();
    matchState_.reset();
}

void MapContentReader::attach(os::StreamSource* source, std::uint64_t offset, std::uint32_t size) {
    // The old stream goes first and the members are set after the new one exists: a failed attach
    // leaves the reader without a stream, and stream() then throws.
    detach();
    os::InputStream* s = source->openStream(offset, size);
    if (s == nullptr) throwDamaged(u"name index: no stream");
    source_ = source;
    stream_ = s;
    ownsStream_ = true;
}

void MapContentReader::attach(os::InputStream& stream) {
    detach();
    stream_ = &stream;
    ownsStream_ = false;
}

void MapContentReader::detach() {
    // A stream opened from a source belongs to the reader; one handed in by reference stays with
    // the caller.
    if (ownsStream_) delete stream_;
    stream_ = nullptr;
    source_ = nullptr;
    ownsStream_ = false;
}

os::InputStream& MapContentReader::stream() {
    if (stream_ == nullptr) throw os::IOException(u"IO Exception", -1);
    return *stream_;
}

void MapContentReader::open(os::StreamSource* source, std::uint64_t offset, std::uint32_t size,
                            const os::SearchPattern& query, bool collectNext, int selector) {
    attach(source, offset, size);
    openAttached(query, collectNext, selector);
}

void MapContentReader::open(os::InputStream& stream, const os::SearchPattern& query, bool collectNext,
                            int selector) {
    attach(stream);
    openAttached(query, collectNext, selector);
}

void MapContentReader::openAttached(const os::SearchPattern& query, bool collectNext, int selector) {
    // The header comes first: prepareAlphabet takes alphabetSize_ from it, and the query must be
    // translated before it is passed on as query_.
    readHeader(selector);
    translateQuery(query, query_);
    wholeWords_ = query.endAtWord;
    collectNext_ = collectNext;
    resetToRoot();
    matchState_.prepareAlphabet(alphabetSize_, query_);
}

void MapContentReader::readHeader(int selector) {
    os::InputStream& in = stream();
    sectionSize_ = in.size();
    os::DataReader data = os::DataReader::DataReaderAt(in, 0);
    std::uint32_t alphabetSize = 0, entriesOffset = 0, entryCount = 0;
    // The fixed form holds 32-bit words, with four passed over after the alphabet size; the
    // compact form holds variable-length numbers without that gap. With another selector the three
    // values stay zero and the widths are read at once.
    if (selector == kFixedHeader) {
        alphabetSize = data.readU32();
        for (int i = 0; i < 4; ++i) data.readU32();
        entriesOffset = data.readU32();
        entryCount = data.readU32();
    } else if (selector == kCompactHeader) {
        alphabetSize = data.readVarUInt();
        entriesOffset = data.readVarUInt();
        entryCount = data.readVarUInt();
    }
    const std::uint32_t entryWidth = data.readU8();
    const std::uint32_t childOffsetWidth = data.readU8();
    const std::uint64_t headerEnd = static_cast<std::uint64_t>(in.tell());
    if (entryWidth > 32 || childOffsetWidth > 32) throwDamaged(u"name index: field width above 32");

    // Everything the counts promise must be there before anything is sized
    // by them.
    // Entries of width 0 take no room, so the count is held to the bits as
    // if each took one: only then does it bound the loops over the entries.
    const std::uint64_t entriesAt = headerEnd + entriesOffset;
    // The offset counts from the end of the header. Its test comes first so that the subtraction
    // cannot wrap. With 100 bytes behind entriesAt and a width of 12, the limit is 800 / 12 = 66
    // entries.
    if (entriesAt > sectionSize_ || (entryWidth == 0 && entryCount > 1) ||
        entryCount > (sectionSize_ - entriesAt) * 8 / std::max<std::uint32_t>(entryWidth, 1))
        throwDamaged(u"name index: entries table outside the section");
    if (std::uint64_t(alphabetSize) * 2 > sectionSize_ - headerEnd)
        throwDamaged(u"name index: alphabet outside the section");

    alphabet_.resize(alphabetSize);
    for (std::uint32_t i = 0; i < alphabetSize; ++i) {
        alphabet_[i] = static_cast<char16_t>(data.readU16());
        // Lookups search it by halves.
        if (i > 0 && alphabet_[i] <= alphabet_[i - 1]) throwDamaged(u"name index: alphabet not ascending");
    }

    // 0xFFFF marks a character that is not in the alphabet. Because the alphabet ascends, the loop
    // can stop at the first character past the direct table.
    directIndex_.assign(kDirectChars, 0xFFFF);
    for (std::uint32_t i = 0; i < alphabetSize && alphabet_[i] < kDirectChars; ++i)
        directIndex_[alphabet_[i]] = std::uint16_t(i);

    characterCodes_.clear();
    labelLengthCodes_.clear();
    childCountCodes_.clear();
    os::BitReader bits(in, 0);
    auto alignToByte = [&bits] {
        // At bit 3 this skips 5 bits; at bit 0 it must skip nothing, where the bare formula would
        // skip a whole byte.
        if (bits.bitPosition % 8) bits.skip(8 - bits.bitPosition % 8);
    };
    characterCodes_.read(bits, 2);
    alignToByte();
    labelLengthCodes_.read(bits, 2);
    alignToByte();
    childCountCodes_.read(bits, 2);
    const std::int64_t endBit = (bits.basePosition + bits.wordOffset) * 8 + bits.bitPosition;
    // The nodes start at the next whole byte: if the codes end at bit 803, (803 + 7) / 8 gives
    // byte 101.
    const std::uint64_t nodeBase = std::uint64_t(endBit + 7) / 8;
    if (nodeBase > sectionSize_) throwDamaged(u"name index: code tables outside the section");

    alphabetSize_ = alphabetSize;
    entriesOffset_ = std::uint32_t(entriesAt);
    entryCount_ = entryCount;
    entryWidth_ = std::uint8_t(entryWidth);
    childOffsetWidth_ = std::uint8_t(childOffsetWidth);
    nodeBase_ = std::uint32_t(nodeBase);
    // The widths of the two index fields are not stored but follow from the counts, so both must
    // be set before a node is read.
    characterIndexWidth_ = std::uint8_t(os::bitLength(alphabetSize));
    entryIndexWidth_ = std::uint8_t(os::bitLength(entryCount));

    // A tree has one child record per node but the root; a search that
    // reads many more nodes than that is walking shared or cyclic children.
    // The node area ends where the entries table begins when that lies
    // after it, so padding behind the table does not enlarge the budget.
    const std::uint64_t recordBits = std::max<std::uint64_t>(1, characterIndexWidth_ + childOffsetWidth_);
    const std::uint64_t nodeAreaEnd = entriesAt >= nodeBase_ ? entriesAt : sectionSize_;
    // The 1 stands for the root. With 16-bit records and a node area of 1000 bytes the budget is 1
    // + 8000 / 16 = 501. The lower bound on recordBits prevents a division by zero when both
    // widths are 0.
    nodeReadBudget_ = 1 + (nodeAreaEnd - nodeBase_) * 8 / recordBits;

    // Cached children are keyed by their offset among the nodes, so those of a previous section
    // would answer for the new one.
    childCache_.clear();
    {
        // A release on another thread touches the same map.
        os::CacheWork work(*os::MemoryPressure::holderOf(pressure_));
        objectPositions_.release();
        // -1 lies outside the range of char16_t, so no character compares equal to it.
        cachedChar_ = -1;
    }
    freeWalk();
}

std::int32_t MapContentReader::alphabetIndex(char16_t c) const {
    if (c < kDirectChars) {
        const std::uint16_t at = directIndex_[c];
        return at == 0xFFFF ? -1 : std::int32_t(at);
    }
    const auto it = std::lower_bound(alphabet_.begin(), alphabet_.end(), c);
    return it != alphabet_.end() && *it == c ? std::int32_t(it - alphabet_.begin()) : -1;
}

// --- Nodes ----------------------------------------------------------------------------

os::BitReader MapContentReader::nodeReader(std::uint64_t bitOffset) {
    // Offsets count bits from the start of the nodes: offset 21 is byte 2, bit 5 past nodeBase_.
    const std::uint64_t byte = nodeBase_ + bitOffset / 8;
    if (byte > sectionSize_) throwDamaged(u"name index: node outside the section");
    return os::BitReader::BitReaderAt(stream(), std::uint32_t(byte), std::uint32_t(bitOffset % 8));
}

// Appends the label to the path already in node, so childOf must have prepared it; the root starts
// with an empty one. The record gives a first entry but no end, so entryCount is left to setRange
// or makeRoot.
void MapContentReader::readNode(std::uint64_t offset, ContentNode& node) {
    spendNodeVisit();
    os::BitReader r = nodeReader(offset);
    const std::int64_t startBit = (r.basePosition + r.wordOffset) * 8 + r.bitPosition;
    const std::uint32_t labelLength = labelLengthCodes_.decode(r);
    // Tested before the loop, so that a damaged length is refused before a character is appended.
    if (std::uint64_t(node.path.length()) + labelLength > kMaxPathLength)
        throwDamaged(u"name index: name too long");
    for (std::uint32_t i = 0; i < labelLength; ++i) {
        const std::uint32_t c = characterCodes_.decode(r);
        if (c >= alphabetSize_) throwDamaged(u"name index: character outside the alphabet");
        // The path takes the alphabet index; it is turned into a character when a text is handed
        // out.
        node.path.appendChar(static_cast<char16_t>(c));
    }
    node.firstEntry = r.read(entryIndexWidth_);
    const std::uint32_t childCount = childCountCodes_.decode(r);
    const std::uint64_t recordBits = std::uint64_t(characterIndexWidth_) + childOffsetWidth_;
    // Children differ in their first character, and their table must be there.
    if (childCount > alphabetSize_ || std::uint64_t(childCount) * recordBits > bitsLeft(r))
        throwDamaged(u"name index: child table outside the section");
    node.childCount = childCount;
    const std::int64_t endBit = (r.basePosition + r.wordOffset) * 8 + r.bitPosition;
    // The child table follows the record directly: a record at offset 40 that takes 27 bits has
    // its table at 67.
    node.childTableOffset = offset + std::uint64_t(endBit - startBit);
}

// The first entry of the record at offset, its label skipped.
std::uint32_t MapContentReader::readFirstEntry(std::uint64_t offset) {
    spendNodeVisit();
    os::BitReader r = nodeReader(offset);
    const std::uint32_t labelLength = labelLengthCodes_.decode(r);
    if (labelLength > kMaxPathLength) throwDamaged(u"name index: name too long");
    // Decoded just to get past them, since the length counts characters, not bits.
    for (std::uint32_t i = 0; i < labelLength; ++i) characterCodes_.decode(r);
    return r.read(entryIndexWidth_);
}

void MapContentReader::childOf(const ContentNode& parent, std::uint32_t character, ContentNode& node,
                               std::uint32_t entryCount) {
    if (parent.path.length() + 1 > kMaxPathLength) throwDamaged(u"name index: name too long");
    // Reset in full, since readNode appends to the path and a reused node would keep its old one.
    // The child's first character comes from the parent's table, not from the child's label.
    node = ContentNode();
    node.parentPathLength = static_cast<std::uint16_t>(parent.path.length());
    node.path = parent.path;
    node.path.appendChar(static_cast<char16_t>(character));
    node.entryCount = entryCount;
}

void MapContentReader::setRange(ContentNode& child, std::uint32_t parentFirst, std::uint32_t end) {
    // In a parent holding entries 10 to 29, children that start at 12 and 20 hold 12 to 19 and 20
    // to 29, and 10 and 11 are the parent's own. A child may be empty, so its first entry may
    // equal the end.
    if (child.firstEntry < parentFirst || child.firstEntry > end)
        throwDamaged(u"name index: entry range outside its parent's");
    child.entryCount = end - child.firstEntry;
}

void MapContentReader::setRange(ContentNode& child, const ContentNode& parent, std::uint32_t end) {
    // The end may come from a sibling's record, so it is held to the parent's range as well; the
    // sum is made in 64 bits and cannot wrap.
    if (end > std::uint64_t(parent.firstEntry) + parent.entryCount)
        throwDamaged(u"name index: entry range outside its parent's");
    setRange(child, parent.firstEntry, end);
}

MapContentReader::ChildRecord MapContentReader::childRecord(const ContentNode& node, std::uint32_t index) {
    const std::uint64_t recordBits = std::uint64_t(characterIndexWidth_) + childOffsetWidth_;
    // Records have one fixed width, so a record is reached by its index without reading those
    // before it.
    os::BitReader r = nodeReader(node.childTableOffset + index * recordBits);
    return readChildRecord(r);
}

MapContentReader::ChildRecord MapContentReader::readChildRecord(os::BitReader& r) const {
    ChildRecord record;
    record.character = r.read(characterIndexWidth_);
    record.offset = r.read(childOffsetWidth_);
    if (record.character >= alphabetSize_) throwDamaged(u"name index: character outside the alphabet");
    if (nodeBase_ + record.offset / 8 > sectionSize_) throwDamaged(u"name index: child outside the section");
    return record;
}

void MapContentReader::readChildTable(const ContentNode& node, std::vector<ChildRecord>& out) {
    out.clear();
    if (node.childCount == 0) return;
    out.reserve(node.childCount);
    os::BitReader r = nodeReader(node.childTableOffset);
    for (std::uint32_t i = 0; i < node.childCount; ++i) {
        const ChildRecord record = readChildRecord(r);
        // The binary searches rely on the order.
        if (i > 0 && record.character <= out.back().character)
            throwDamaged(u"name index: children not sorted");
        out.push_back(record);
    }
}

std::vector<ContentNode>& MapContentReader::cachedChildren(const ContentNode& node) {
    const os::PairKey key = cacheKey(node.childTableOffset);
    // The reference returned points into the cache, or into uncachedChildren_, so a caller must
    // copy what it needs before it asks for the children of another node.
    if (std::vector<ContentNode>** hit = childCache_.lookup(key)) {
        // Child tables are not shared in a tree: one kept for a node of
        // another depth means the children point back up.
        if (!(*hit)->empty() && (*hit)->front().parentPathLength != node.path.length())
            throwDamaged(u"name index: children shared or cyclic");
        return **hit;
    }
    std::vector<ChildRecord> records;
    readChildTable(node, records);
    // A member and not a local, so that a list the cache did not store outlives the call; the next
    // miss overwrites it.
    std::vector<ContentNode>& children = uncachedChildren_;
    children.clear();
    children.reserve(records.size());
    std::uint32_t end = node.firstEntry + node.entryCount;
    // Going backwards, the end of a child is known when it is read: the parent's end for the last,
    // then the first entry just seen. Children starting at 12 and 20 in a range that ends at 30
    // become 20 to 29, then 12 to 19, with one read per node.
    for (std::size_t i = records.size(); i-- > 0;) {
        ContentNode child;
        childOf(node, records[i].character, child, 0);
        readNode(records[i].offset, child);
        setRange(child, node.firstEntry, end);
        end = child.firstEntry;
        children.push_back(std::move(child));
    }
    // The cache takes a copy; one it cannot store it frees, and the
    // children are then used from here.
    std::vector<ContentNode>** stored = childCache_.insert(key, new std::vector<ContentNode>(children));
    return stored ? **stored : children;
}

bool MapContentReader::findChild(const ContentNode& node, std::uint32_t character, ContentNode& child) {
    // The table is searched in place, one character field per step, without loading its records.
    std::uint32_t lo = 0, hi = node.childCount;
    const std::uint64_t recordBits = std::uint64_t(characterIndexWidth_) + childOffsetWidth_;
    while (lo < hi) {
        const std::uint32_t mid = lo + (hi - lo) / 2;
        os::BitReader r = nodeReader(node.childTableOffset + mid * recordBits);
        const std::uint32_t c = r.read(characterIndexWidth_);
        if (c < character) {
            lo = mid + 1;
        } else if (c > character) {
            hi = mid;
        } else {
            const ChildRecord record = childRecord(node, mid);
            childOf(node, character, child, 0);
            readNode(record.offset, child);
            std::uint32_t end = node.firstEntry + node.entryCount;
            // The next sibling's first entry is this child's end. It costs a second node read,
            // which a last child does without.
            if (mid + 1 < node.childCount) end = readFirstEntry(childRecord(node, mid + 1).offset);
            setRange(child, node, end);
            child.cost = node.cost;
            if (collectNext_) {
                // The path length up to and including the child's first character. If the label
                // adds nothing, what can follow depends on the children; otherwise one character
                // can follow. A parent path of 3 gives 4, and a child path of 6 has that character
                // at index 4.
                const std::uint32_t after = std::uint32_t(child.parentPathLength) + 1;
                child.extendable = child.childCount > 0 && child.path.length() == after;
                if (child.path.length() > after) child.nextChars.assign(1, *child.path.charAt(after));
            }
            return true;
        }
    }
    return false;
}

std::uint32_t MapContentReader::firstChildEntry(const ContentNode& node) {
    const std::uint32_t end = node.firstEntry + node.entryCount;
    // A node without children owns its whole range, so the range's end stands in for a first
    // child.
    if (node.childCount == 0) return end;
    const std::uint32_t first = readFirstEntry(childRecord(node, 0).offset);
    if (first < node.firstEntry || first > end) throwDamaged(u"name index: entry range outside its parent's");
    return first;
}

std::uint32_t MapContentReader::readEntry(std::uint64_t index) {
    if (index >= entryCount_) throwDamaged(u"name index: entry outside the table");
    // Entries are packed without padding: at width 12, entry 5 starts at bit 60, which is byte 7,
    // bit 4.
    const std::uint64_t bit = index * entryWidth_;
    os::BitReader r =
        os::BitReader::BitReaderAt(stream(), std::uint32_t(entriesOffset_ + bit / 8), std::uint32_t(bit % 8));
    return r.read(entryWidth_);
}

std::uint32_t MapContentReader::objectAt(std::uint32_t entry) { return readEntry(entry); }

void MapContentReader::makeRoot(ContentNode& root) {
    root = ContentNode();
    readNode(0, root);
    root.entryCount = entryCount_;
    // True for a first entry above 0: the root has to cover the table from its start.
    if (std::uint64_t(root.firstEntry) + entryCount_ > entryCount_)
        throwDamaged(u"name index: root range outside the table");
}

// --- Results -------------------------------------------------------------------------

bool MapContentReader::nextEntry(std::uint32_t& object) {
    // position_ to end_ is what is left of the current result; if step brings no new range, the
    // enumeration is over.
    if (position_ >= end_) {
        step();
        if (position_ >= end_) return false;
    }
    object = readEntry(position_);
    // position_ now lies one past the entry handed out, and currentMatchText counts back from
    // there.
    ++position_;
    return true;
}

bool MapContentReader::collectEntries(os::BitSet& bits) {
    // Collecting starts at position_, so entries of the current result that nextEntry has passed
    // are not added.
    for (;;) {
        if (position_ >= end_) {
            // The frames belong to the result just used up; if they stayed, currentMatchText would
            // go on in the wrong subtree.
            freeWalk();
            if (!searchStep()) break;
            found_ += std::uint32_t(end_ - position_);
        }
        for (; position_ < end_; ++position_) {
            const std::uint32_t object = readEntry(position_);
            // The caller sized the set for the map's objects; a number from a
            // damaged file must not write beyond it.
            if (object < bits.size()) bits.set(object, true);
        }
    }
    return !results_.empty();
}

void MapContentReader::freeWalk() {
    while (walk_) {
        WalkFrame* next = walk_->next;
        delete walk_;
        walk_ = next;
    }
}

void MapContentReader::pushFrame(const ContentNode& node) {
    // Owned here until it is linked, so that a damaged child table frees the frame.
    auto frame = std::make_unique<WalkFrame>();
    frame->node = node;
    readChildTable(node, frame->children);
    // loadCurrent takes the first child without a test of its own.
    if (frame->children.empty()) throwDamaged(u"name index: node without its children");
    frame->index = 0;
    frame->next = walk_;
    walk_ = frame.release();
    loadCurrent(*walk_);
}

void MapContentReader::loadCurrent(WalkFrame& frame) {
    const ContentNode& node = frame.node;
    if (frame.index == 0) {
        childOf(node, frame.children[0].character, frame.current, 0);
        readNode(frame.children[0].offset, frame.current);
    } else {
        // The child read ahead last time becomes the current one, so index may move by just one
        // step between calls.
        frame.current = std::move(frame.following);
    }
    std::uint32_t end = node.firstEntry + node.entryCount;
    const std::uint32_t next = frame.index + 1;
    if (next < frame.children.size()) {
        childOf(node, frame.children[next].character, frame.following, 0);
        readNode(frame.children[next].offset, frame.following);
        end = frame.following.firstEntry;
    }
    setRange(frame.current, node, end);
}

void MapContentReader::currentMatchText(os::String& out) {
    // The allowance is local, so a call starts with a full one however many came before.
    std::uint64_t reads = nodeReadBudget_ * kReadsPerNode;
    const ReadBudgetScope budget(*this, &reads);
    out.release();
    if (results_.empty() || position_ > end_ || position_ == 0) return;
    const ContentNode& node = results_.back();
    if (node.childCount == 0) {
        currentText_ = node.path;
    } else {
        const std::uint64_t target = position_ - 1;
        if (walk_ == nullptr) {
            currentText_ = node.path;
            // The node's own entries come before its children's and need no
            // walk; a whole-word result holds only those, its entry count cut
            // to them, so a walk over its children would find them outside.
            if (target >= firstChildEntry(node)) pushFrame(node);
        }
        // The frames are kept between calls and the walk moves forward, so entries asked for in
        // order share one walk instead of starting again at the result node.
        while (walk_) {
            WalkFrame& top = *walk_;
            const ContentNode& child = top.current;
            // The entry lies before the children still to come, so it is the frame node's own. If
            // a child holds 12 to 19 and its own first child starts at 14, entry 13 pushes the
            // child's frame and stops here with the child's path.
            if (target < child.firstEntry) {
                if (top.next) currentText_ = top.node.path;
                break;
            }
            if (target < std::uint64_t(child.firstEntry) + child.entryCount) {
                if (child.childCount == 0) {
                    currentText_ = child.path;
                    break;
                }
                pushFrame(child);
                continue;
            }
            if (top.index + 1 < top.children.size()) {
                ++top.index;
                loadCurrent(top);
            } else {
                // The children of this level lie before the target. The level is dropped, and the
                // frame below then moves on to its next child.
                walk_ = top.next;
                delete &top;
            }
        }
    }
    out.reserve(currentText_.length());
    for (std::uint32_t i = 0; i < currentText_.length(); ++i)
        out.appendChar(alphabet_[*currentText_.charAt(i)]);
}

void MapContentReader::entryText(os::String& out, std::uint32_t entry, const ContentNode& from) {
    std::uint64_t reads = nodeReadBudget_ * kReadsPerNode;
    const ReadBudgetScope budget(*this, &reads);
    ContentNode node = from;
    for (std::uint32_t depth = 0; node.childCount > 0; ++depth) {
        // A child's path is at least one character longer than its parent's, so a proper trie
        // cannot be deeper than its longest path.
        if (depth > kMaxPathLength) throwDamaged(u"name index: children shared or cyclic");
        const std::vector<ContentNode>& children = cachedChildren(node);
        // Stored last child first: first entries descend.
        std::size_t lo = 0, hi = children.size();
        const ContentNode* holder = nullptr;
        // The bounds move opposite to the usual way. With 20 to 29 stored before 12 to 19, entry
        // 25 meets 12 to 19 first, lowers hi and then finds 20 to 29.
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            const ContentNode& c = children[mid];
            if (entry >= std::uint64_t(c.firstEntry) + c.entryCount) {
                hi = mid;
            } else if (entry < c.firstEntry) {
                lo = mid + 1;
            } else {
                holder = &c;
                break;
            }
        }
        // No child holds the entry, so it is the node's own and the path is complete.
        if (holder == nullptr) break;
        node = *holder;  // copied: the cache may drop the vector on its next insert
    }
    out.release();
    out.reserve(node.path.length());
    for (std::uint32_t i = 0; i < node.path.length(); ++i) out.appendChar(alphabet_[*node.path.charAt(i)]);
}

std::int32_t MapContentReader::objectPosition(std::uint32_t object, char16_t first) {
    // Held to the end of the call; otherwise a release could empty the map between the test of
    // cachedChar_ and the lookup.
    os::CacheWork work(*os::MemoryPressure::holderOf(pressure_));
    if (cachedChar_ == std::int32_t(first)) {
        const std::uint32_t at = objectPositions_.get(object);
        return at == EntryPositionMap::kNone ? -1 : std::int32_t(at);
    }
    std::int32_t index = -1;
    for (std::uint32_t i = 0; i < alphabetSize_; ++i) {
        if (alphabet_[i] == first) {
            index = std::int32_t(i);
            break;
        }
        if (alphabet_[i] > first) break;
    }
    // Nothing is dropped for a character outside the alphabet, so the map of the earlier character
    // stays usable.
    if (index < 0) return -1;
    objectPositions_.release();
    cachedChar_ = -1;
    // The character counts as cached only once its map is whole: after a
    // damaged subtree the next call must meet the damage again, not an
    // empty map.
    try {
        ContentNode root;
        makeRoot(root);
        root.cost = 0;
        if (!findChild(root, std::uint32_t(index), subtree_)) {
            // That no name starts with the character is remembered too: the map is empty and
            // answers kNone on the next call.
            subtree_ = ContentNode();
            cachedChar_ = first;
            return -1;
        }
        objectPositions_.reset(subtree_.entryCount, entryWidth_);
        // Positions count from the subtree's first entry, which the users of the result add back.
        // An object filed more than once keeps the last of its positions.
        for (std::uint32_t i = 0; i < subtree_.entryCount; ++i)
            objectPositions_.set(readEntry(std::uint64_t(subtree_.firstEntry) + i), i);
        objectPositions_.finish();
    } catch (...) {
        objectPositions_.release();
        subtree_ = ContentNode();
        throw;
    }
    cachedChar_ = first;
    const std::uint32_t at = objectPositions_.get(object);
    return at == EntryPositionMap::kNone ? -1 : std::int32_t(at);
}

void MapContentReader::textOfObject(os::String& out, std::uint32_t object, char16_t first) {
    out.release();
    const std::int32_t at = objectPosition(object, first);
    if (at < 0) return;
    entryText(out, subtree_.firstEntry + std::uint32_t(at), subtree_);
}

bool MapContentReader::holdsObject(std::uint32_t object, char16_t first) {
    const std::int32_t at = objectPosition(object, first);
    if (at < 0 || results_.empty()) return false;
    const ContentNode& last = results_.nodes().back();
    // With the position turned into an entry index, a range comparison is enough and the result's
    // entries need not be read.
    const std::uint64_t entry = std::uint64_t(subtree_.firstEntry) + std::uint32_t(at);
    return entry >= last.firstEntry && entry < std::uint64_t(last.firstEntry) + last.entryCount;
}

bool MapContentReader::resultHolds(std::uint32_t object) {
    // Looks through what is left of the current result; entries already handed out do not count.
    for (std::uint64_t i = position_; i < end_; ++i) {
        if (readEntry(i) == object) return true;
    }
    return false;
}

bool MapContentReader::rangeHasAccepted(std::uint32_t first, std::uint32_t count, const EntryFilter& filter) {
    // Comes before the filter is asked: an empty range has nothing to accept, even for a filter
    // that accepts everything.
    if (count == 0) return false;
    if (filter.acceptsAll()) return true;
    for (std::uint32_t i = 0; i < count; ++i) {
        if (filter.accepts(readEntry(std::uint64_t(first) + i))) return true;
    }
    return false;
}

std::uint32_t MapContentReader::releaseMemory(std::uint32_t requested) {
    (void)requested;  // the map is all or nothing
    const std::uint32_t bytes = objectPositions_.release();
    // The mark must go with the map, or objectPosition would take the empty map for an answer.
    // subtree_ is kept, since textOfObject and holdsObject use it after objectPosition has
    // returned.
    cachedChar_ = -1;
    return bytes;
}

void MapContentReader::forgetCachedChar() {
    os::MutexLock lock(os::MemoryPressure::holderOf(pressure_)->mutex());
    cachedChar_ = -1;
}

// --- Exact lookup ---------------------------------------------------------------------

bool MapContentReader::findExact(const os::String& name, std::uint32_t& first, std::uint32_t& count) {
    const std::uint32_t n = name.length();
    // This also keeps the loop below within the fixed array.
    if (n > kMaxPathLength) return false;
    std::uint32_t indices[kMaxPathLength];
    const char16_t* chars = name.c_str();
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::int32_t at = alphabetIndex(chars[i]);
        // A character outside the alphabet can stand in no name, so the trie is not read at all.
        if (at < 0) return false;
        indices[i] = std::uint32_t(at);
    }
    const std::uint64_t recordBits = std::uint64_t(characterIndexWidth_) + childOffsetWidth_;
    std::uint64_t offset = 0;
    std::uint32_t depth = 0;
    // The end of the current node's range: its next sibling's first entry,
    // or its parent's end for a last child.  Each is held to the parent's
    // range on the way down, so that damage deep in the trie cannot carry a
    // result past the entry table.
    std::uint32_t nodeEnd = 0;
    std::uint32_t parentFirst = 0;
    bool isRoot = true;
    // A round that goes on matches at least one more character, so there are at most n + 1 rounds
    // even if damaged children point back up.
    for (;;) {
        os::BitReader r = nodeReader(offset);
        const std::uint32_t labelLength = labelLengthCodes_.decode(r);
        if (labelLength > n - depth) return false;
        for (std::uint32_t i = 0; i < labelLength; ++i) {
            const std::uint32_t c = characterCodes_.decode(r);
            if (c != indices[depth + i]) return false;
        }
        depth += labelLength;
        const std::uint32_t firstEntry = r.read(entryIndexWidth_);
        const std::uint32_t childCount = childCountCodes_.decode(r);
        if (childCount > alphabetSize_ || std::uint64_t(childCount) * recordBits > bitsLeft(r))
            throwDamaged(u"name index: child table outside the section");
        // nodeReader counts from nodeBase_, so the absolute position is brought back to that base.
        const std::uint64_t tableBit =
            std::uint64_t((r.basePosition + r.wordOffset) * 8 + r.bitPosition - std::int64_t(nodeBase_) * 8);
        if (isRoot) {
            if (std::uint64_t(firstEntry) + entryCount_ > entryCount_)
                throwDamaged(u"name index: root range outside the table");
            nodeEnd = firstEntry + entryCount_;
            isRoot = false;
        } else if (firstEntry < parentFirst || firstEntry > nodeEnd) {
            throwDamaged(u"name index: entry range outside its parent's");
        }
        if (depth == n) {
            // The names that end here stop where the first child begins: a node holding 10 to 29
            // with a first child at 12 gives first 10 and count 2. If the first child begins at
            // 10, the name is just the beginning of longer ones and counts as not found.
            std::uint32_t ownEnd = nodeEnd;
            if (childCount > 0) {
                // The reader stands at the first child record, so skipping its character leads to
                // the offset.
                r.skip(characterIndexWidth_);
                ownEnd = readFirstEntry(r.read(childOffsetWidth_));
                if (ownEnd < firstEntry || ownEnd > nodeEnd)
                    throwDamaged(u"name index: entry range outside its parent's");
            }
            first = firstEntry;
            count = ownEnd - firstEntry;
            return count > 0;
        }
        const std::uint32_t want = indices[depth];
        bool found = false;
        std::uint64_t childOffset = 0;
        std::uint32_t at = 0;
        if (childCount * recordBits <= 128) {
            // A short table is read straight on from the node's record.
            for (std::uint32_t i = 0; i < childCount; ++i) {
                const std::uint32_t c = r.read(characterIndexWidth_);
                if (c < want) {
                    r.skip(childOffsetWidth_);
                    continue;
                }
                if (c == want) {
                    childOffset = r.read(childOffsetWidth_);
                    at = i;
                    found = true;
                }
                // Characters ascend, so the first one not below want settles the search, found or
                // not.
                break;
            }
        } else {
            std::uint32_t lo = 0, hi = childCount;
            while (lo < hi) {
                const std::uint32_t mid = lo + (hi - lo) / 2;
                os::BitReader t = nodeReader(tableBit + mid * recordBits);
                const std::uint32_t c = t.read(characterIndexWidth_);
                if (c < want) {
                    lo = mid + 1;
                } else if (c > want) {
                    hi = mid;
                } else {
                    childOffset = t.read(childOffsetWidth_);
                    at = mid;
                    found = true;
                    break;
                }
            }
        }
        if (!found) return false;
        // A last child ends where its parent does; any other where its next
        // sibling begins.
        if (at + 1 < childCount) {
            os::BitReader t = nodeReader(tableBit + (at + 1) * recordBits);
            t.skip(characterIndexWidth_);
            const std::uint32_t siblingFirst = readFirstEntry(t.read(childOffsetWidth_));
            if (siblingFirst < firstEntry || siblingFirst > nodeEnd)
                throwDamaged(u"name index: entry range outside its parent's");
            // Narrowed before the descent, because the child's first entry is checked against it:
            // with the next sibling at 20, an end of 30 becomes 20.
            nodeEnd = siblingFirst;
        }
        parentFirst = firstEntry;
        offset = childOffset;
        // It came from the child record and is not repeated in the label: for a name of three
        // characters, the record matches the first and a label of two brings depth to 3.
        ++depth;  // the child's first character
    }
}

}  // namespace map
