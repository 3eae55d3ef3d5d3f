/*
 * Files decoded TMC messages into per-service stores, mirrors each store in a bit-packed file and
 * answers map-region queries. A message enters through dispatch, which picks or makes a store;
 * insert then files it in one of two trees, locate places it on the map and save rewrites the file
 * if the change count moved. The trees own the nodes, while the rectangle index and the scratch
 * list hold bare pointers, so a node must leave the index before it is freed or its points change.
 * Messages read from a file stay unplaced until the first enumerate with a map open. Expiry is
 * inclusive: a message lives while its expiry is at or after the current second.
 */
#include "services/traffic/tmc/TmcStore.h"

#include <algorithm>
#include <atomic>
#include <ctime>
#include <limits>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/DirectoryIterator.h"
#include "base/files/File.h"
#include "base/streams/BitReader.h"
#include "base/streams/BitWriter.h"
#include "base/streams/FileStreams.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "services/traffic/tmc/TmcEventTable.h"

namespace services::traffic {

namespace {

std::atomic<std::uint64_t (*)()> clockOverride{nullptr};

// Its bit length sets the lifetime field: 63158400 lies between 2^25 and 2^26, so the field has 26
// bits.
constexpr std::uint32_t kMaxLifetimeSeconds = 731u * 24 * 3600;  // 63158400
// As a location in remove, this value means every message of the store, not a place.
constexpr std::uint16_t kWholeStore = 0xFFFF;
// Header: two 32-bit halves of the base time and the 16-bit count.
constexpr std::uint32_t kHeaderBits = 32 + 32 + 16;
// The count field has 16 bits, so save writes no more messages than this.
constexpr std::uint32_t kMaxCount = 0xFFFF;

// Indexed by traffic class. Class 1 gives level 4 and class 2 gives level 0, the two strong
// levels; class 0 gives 5, which is not strong.
constexpr std::int32_t kLevelOfClass[6] = {5, 4, 0, 1, 2, 3};

// A point of {0, 0} stands for no point, which is also what the map look-up returns for an unknown
// location.
bool isSet(const os::Point& p) { return p.x != 0 || p.y != 0; }

// The rectangle a placed message takes in the index; false when it has no
// point.
bool rectOf(const TmcMessage& m, os::Rect& out) {
    // With just one point set, both corners come from it and the rectangle shrinks to that point.
    // The result depends on nothing but the two points, so unindex can rebuild the rectangle under
    // which the node was inserted.
    const os::Point end = m.endPoint;
    const os::Point primary = m.primaryPoint;
    if (!isSet(end) && !isSet(primary)) return false;
    const os::Point a = isSet(end) ? end : primary;
    const os::Point b = isSet(primary) ? primary : end;
    out = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
    return true;
}

// The width of the quantity field follows from the event code and is not stored in the file. save
// and load must both take it from here, or every field after the quantity would be read out of
// step.
std::uint32_t quantityBits(const TmcMessage& m) {
    return TmcEventTable::at(m.eventCode()).hasSmallQuantifier() ? 5 : 8;
}

// Reads fields of a store file and fails, as a short file does, when one
// would run past the bytes there are.
class FieldReader {
public:
    // stream_ has to be declared before bits_, because members are initialised in declaration
    // order and bits_ reads from stream_. The bit count is 64 bits wide so that size * 8 cannot
    // overflow.
    FieldReader(const std::uint8_t* data, std::uint32_t size)
        : stream_(data, size), bits_(os::BitReader(stream_, 0)), left_(std::uint64_t{size} * 8) {}

    std::uint32_t read(std::uint32_t n) {
        // Checked before any bit is taken, so a field is read whole or not at all.
        if (n > left_) throw os::IOException(u"The TMC store file ends early");
        left_ -= n;
        return bits_.read(n);
    }

private:
    os::CMemoryInputStream stream_;
    os::BitReader bits_;
    std::uint64_t left_;
};

// Accepts 1 to 10 decimal digits whose value fits a 32-bit key: 4294967295 passes, 4294967296 does
// not. Ten digits cannot overflow the 64-bit sum, so one range check at the end is enough.
bool isKeyName(const os::String& name) {
    if (name.isEmpty() || name.length() > 10) return false;
    std::uint64_t value = 0;
    for (std::uint32_t i = 0; i < name.length(); ++i) {
        const char16_t c = *name.charAt(i);
        if (c < u'0' || c > u'9') return false;
        value = value * 10 + static_cast<std::uint32_t>(c - u'0');
    }
    return value <= 0xFFFFFFFFu;
}

}  // namespace

// --- Time, map, keys ---

std::uint64_t tmcNow() {
    // The pointer is loaded once and called through the local copy, so a clock reset to null
    // between test and call does no harm.
    if (auto clock = clockOverride.load()) return clock();
    return static_cast<std::uint64_t>(std::time(nullptr));
}

void setTmcClock(std::uint64_t (*clock)()) { clockOverride.store(clock); }

const std::uint32_t kTmcLifetimeBits = os::bitLength(kMaxLifetimeSeconds);

bool tmcServiceMatches(const TmcService& a, const TmcService& b) {
    // The match is not transitive: ECC 0 matches two services whose known ECCs differ. One message
    // can therefore match several stores, which dispatch has to allow for.
    return a.cc == b.cc && a.ltn == b.ltn && (a.ecc == b.ecc || a.ecc == 0 || b.ecc == 0);
}

std::int32_t tmcLevelOfClass(std::uint32_t trafficClass) {
    // Classes beyond the table get level 5, the same as class 0.
    return trafficClass < 6 ? kLevelOfClass[trafficClass] : 5;
}

std::int32_t tmcLevel(const TmcMessage& message) {
    return tmcLevelOfClass(TmcEventTable::at(message.eventCode()).trafficClass());
}

bool tmcConcernsBothDirections(const TmcMessage& message) {
    // True when the two flags agree: a one-direction event with the direction changed, or a
    // two-direction event without the change. A two-direction event with the change concerns one
    // direction.
    return TmcEventTable::at(message.eventCode()).oneDirection() == message.directionChanged();
}

// --- The store ---

TmcStore::TmcStore(std::uint32_t key, const os::Path& folder)
    : key_(key), path_(folder.join(os::String::fromUInt(key))) {}

// With closuresOnly path_ stays empty, and that alone keeps the file untouched: save returns at
// once and load skips its delete. load takes the file's path as an argument for this reason, and
// it needs key_ set already, since it derives the service from it.
TmcStore::TmcStore(const os::Path& path, bool closuresOnly)
    : key_(os::String(path.fileName()).toUInt()), path_(closuresOnly ? os::Path() : path) {
    load(path, closuresOnly);
}

TmcStore::~TmcStore() {
    clearTree(first_);
    clearTree(second_);
}

TmcService TmcStore::service() const {
    // The values follow the field order of TmcService: cc, ecc, ltn. Key 116, for example, gives
    // cc (116 >> 2) & 15 = 13, ecc 0 and ltn 116 >> 6 = 1.
    return {static_cast<std::uint8_t>((key_ >> 2) & 0xF), static_cast<std::uint8_t>(key_ >> 24),
            static_cast<std::uint8_t>((key_ >> 6) & 0x3F)};
}

// Orders the searched key against a node's key. The key is captured by value, so the function may
// outlive the caller's variable.
std::function<int(const TmcMessageNode&)> TmcStore::compareWith(std::uint32_t key) {
    return [key](const TmcMessageNode& n) {
        const std::uint32_t other = n.message.key();
        return key < other ? -1 : key > other ? 1 : 0;
    };
}

TmcStore::Tree& TmcStore::treeOf(const TmcMessage& message) {
    // The tree follows from the event's class, so a location and direction can have one message in
    // each tree at the same time.
    return TmcEventTable::at(message.eventCode()).trafficClass() == TmcEventEntry::kInformation ? second_
                                                                                                : first_;
}

void TmcStore::clearTree(Tree& tree) {
    tree.clear([](TmcMessageNode* n) { delete n; });
}

bool TmcStore::insert(const TmcMessage& message) {
    Tree& tree = treeOf(message);
    bool inserted = false;
    // Returns either the new node or the one already stored under this key; inserted tells which.
    TmcMessageNode* node = tree.insert(
        compareWith(message.key()), [&message] { return new TmcMessageNode{message}; }, inserted);
    if (inserted) {
        // The store knows its service: the node carries the store's.
        const TmcService s = service();
        // The message may have matched with an unknown ECC of 0; from here on the node carries the
        // store's known one.
        node->message.service = tmcServiceWord(s.cc, s.ltn, serviceId());
        node->message.ecc = s.ecc;
        ++changeCount_;
        locate(*node);
        return tmcLevelIsStrong(tmcLevel(node->message));
    }
    // Must come before the points change: the index entry is found by the rectangle computed from
    // the old points.
    unindex(*node);
    TmcMessage& stored = node->message;
    // These flags are replaced by the new message's, cleared ones included, so a repetition
    // without a length or quantity removes the stored one. The direction flag is left alone.
    constexpr std::uint8_t kCopied = TmcMessage::kHasLength | TmcMessage::kHasQuantity;
    stored.expiry = message.expiry;
    stored.flags = static_cast<std::uint8_t>((stored.flags & ~kCopied) | (message.flags & kCopied));
    stored.length = message.length;
    stored.quantity = message.quantity;
    // Only a different event or direction change counts as a change. A repetition that merely
    // moves the expiry, length or quantity leaves the count as it is, and dispatch then writes no
    // file.
    if (stored.eventCode() != message.eventCode() ||
        stored.directionChanged() != message.directionChanged()) {
        stored.eventWord = message.eventWord;
        stored.flags = static_cast<std::uint8_t>((stored.flags & ~TmcMessage::kDirectionChanged) |
                                                 (message.flags & TmcMessage::kDirectionChanged));
        stored.endPoint = message.endPoint;
        stored.primaryPoint = message.primaryPoint;
        ++changeCount_;
    }
    locate(*node);
    // A repetition is never reported as strong, even when its event replaced another.
    return false;
}

bool TmcStore::erase(Tree& tree, std::uint32_t key, bool& removed) {
    TmcMessageNode* node = tree.erase(compareWith(key));
    if (node == nullptr) return false;
    // Set but never cleared here, so the caller can gather the outcome of several calls in one
    // variable.
    removed = true;
    unindex(*node);
    // The level has to be read before the node is freed.
    const bool strong = tmcLevelIsStrong(tmcLevel(node->message));
    delete node;
    return strong;
}

bool TmcStore::remove(std::uint16_t location) {
    if (location == kWholeStore) {
        // Asked before the trees are emptied, as the answer would be false afterwards.
        const bool strong = hasStrongMessage();
        clearTree(first_);
        clearTree(second_);
        index_.clear();
        ++changeCount_;
        return strong;
    }
    bool strong = false;
    bool removed = false;
    for (std::uint32_t direction = 0; direction < 2; ++direction) {
        // Location 1234 gives the keys 2468 and 2469, one for each direction.
        const std::uint32_t key = std::uint32_t{location} << 1 | direction;
        // erase stands on the left of the || so that it runs even when strong is already true.
        strong = erase(first_, key, removed) || strong;
        // Information never closes a road: only the first tree's count.
        erase(second_, key, removed);
    }
    // One call counts as one change, however many messages it removed.
    if (removed) ++changeCount_;
    return strong;
}

bool TmcStore::hasStrongMessage() const {
    // The second tree can be left out: its class has level 5, which is never strong.
    for (const TmcMessageNode* n = first_.first(); n != nullptr; n = Tree::successor(n)) {
        if (tmcLevelIsStrong(tmcLevel(n->message))) return true;
    }
    return false;
}

const TmcMessage* TmcStore::find(std::uint16_t location, bool direction) const {
    const std::uint32_t key = std::uint32_t{location} << 1 | (direction ? 1u : 0u);
    // The traffic message wins when both trees hold the key. The returned pointer is good until
    // that message is removed.
    for (const Tree* tree : {&first_, &second_}) {
        if (const TmcMessageNode* n = tree->find(compareWith(key))) return &n->message;
    }
    return nullptr;
}

void TmcStore::forEach(const std::function<void(const TmcMessage&)>& visit) const {
    for (const Tree* tree : {&first_, &second_}) {
        for (const TmcMessageNode* n = tree->first(); n != nullptr; n = Tree::successor(n)) visit(n->message);
    }
}

void TmcStore::unindex(TmcMessageNode& node) {
    os::Rect rect;
    if (rectOf(node.message, rect)) index_.remove(rect, &node);
}

// Looks up the map points of a node and indexes it. The node must not be in the index at this
// point, so callers unindex a stored node first. Without an open map, or for an event whose
// pictogram is 0, it stays out of the index and enumerate does not hand it out.
void TmcStore::locate(TmcMessageNode& node) {
    TmcMapLocations& map = TmcMapLocations::current();
    TmcMessage& m = node.message;
    const TmcEventEntry& event = TmcEventTable::at(m.eventCode());
    if (!map.mapOpen() || event.pictogram() == 0) return;
    const TmcService s = service();
    const std::uint32_t table = tmcTableKey(s);
    const std::uint32_t direction = m.direction() ? 1 : 0;
    map.chain(std::uint32_t{m.location} | direction << 16, table, m.extent(), chain_);
    // Without any chain the message's own location stands in; it also keeps size() - 1 below from
    // wrapping round.
    if (chain_.empty()) chain_.push_back(m.location);
    if (tmcConcernsBothDirections(m)) m.primaryPoint = map.point(table, chain_[0], direction);
    // The chain may be shorter than the extent: extent 5 with 3 codes ends at index 2.
    const std::size_t last = std::min<std::size_t>(m.extent(), chain_.size() - 1);
    // The end point is looked up in the opposite direction to the message's.
    m.endPoint = map.point(table, chain_[last], direction ^ 1);
    chain_.clear();
    os::Rect rect;
    if (rectOf(m, rect)) index_.insert(rect, &node);
}

void TmcStore::save() {
    if (path_.isEmpty()) return;
    const std::uint32_t total = first_.count() + second_.count();
    // An empty store leaves no file behind, so the next program run makes no store for it.
    if (total == 0) {
        os::File::remove(path_, false);
        return;
    }
    const std::uint64_t base = tmcNow();
    // Two trees can hold more than 65535 messages together. The first tree is written first, so a
    // cut falls on the informing messages before those that touch traffic.
    const std::uint32_t count = std::min(total, kMaxCount);
    // With 26 bits this is 67108863 seconds, about 776 days; longer lifetimes are cut to it.
    const std::uint32_t lifetimeMax = (1u << kTmcLifetimeBits) - 1;

    // A message takes at most 75 bits, so 10 bytes for each leave room to spare.
    os::CBufferOutputStream buffer(64 + count * 10);
    os::BitWriter bits(buffer);
    // The high half of the base time is always written as 0.
    bits.write(32, 0);
    bits.write(32, static_cast<std::uint32_t>(base));
    bits.write(16, count);
    std::uint32_t written = 0;
    for (const Tree* tree : {&first_, &second_}) {
        for (const TmcMessageNode* n = tree->first(); n != nullptr && written < count;
             n = Tree::successor(n), ++written) {
            const TmcMessage& m = n->message;
            // Stored as the time left from the base: expiry 1000900 at base 1000000 is written as
            // 900, and load adds it back. A message already expired is written as 0 instead of
            // wrapping.
            const std::uint64_t left = m.expiry > base ? m.expiry - base : 0;
            bits.write(kTmcLifetimeBits,
                       static_cast<std::uint32_t>(std::min<std::uint64_t>(left, lifetimeMax)));
            bits.write(16, m.location);
            bits.write(11, m.eventCode());
            bits.write(5, m.extent());
            bits.write(1, m.direction() ? 1 : 0);
            bits.write(1, m.directionChanged() ? 1 : 0);
            bits.write(1, m.hasLength() ? 1 : 0);
            if (m.hasLength()) bits.write(5, m.length & 0x1F);
            bits.write(1, m.hasQuantity() ? 1 : 0);
            if (m.hasQuantity()) {
                const std::uint32_t width = quantityBits(m);
                // The mask keeps the value within its field, so that stray high bits cannot reach
                // its neighbours.
                bits.write(width, m.quantity & ((1u << width) - 1));
            }
        }
    }
    // The last message may end in the middle of a byte; its bits must be in the buffer before
    // bytes() is read.
    bits.flush();

    // Written aside and renamed over the file: a store is never half-written.
    const os::Path temporary = os::File::tempFileName(os::Path(path_.folder()), u"~tmc");
    const os::Vector<std::uint8_t>& bytes = buffer.bytes();
    try {
        os::FileWriter out(temporary.text(), true);
        std::uint32_t put = 0;
        while (put < bytes.size()) {
            const std::uint32_t n = out.write(bytes.data() + put, bytes.size() - put);
            // A write that takes nothing would otherwise keep this loop running for ever.
            if (n == 0) throw os::IOException(u"The TMC store file could not be written");
            put += n;
        }
        // Closed inside the try, so a failure here also removes the temporary file, and before the
        // replace, which needs the finished file.
        out.close();
    } catch (...) {
        os::File::remove(temporary, false);
        throw;
    }
    if (!os::File::replace(temporary, path_)) {
        os::File::remove(temporary, false);
        throw os::IOException(u"The TMC store file could not be replaced");
    }
}

void TmcStore::load(const os::Path& file, bool closuresOnly) {
    std::uint32_t total = 0;
    std::uint32_t kept = 0;
    try {
        os::FileInputStream in(file.text());
        const std::uint64_t size = in.size();
        // No store writes more than its header and 65535 messages of at most
        // 75 bits: anything longer is not a store file.
        constexpr std::uint64_t kMaxSize = (kHeaderBits + std::uint64_t{kMaxCount} * 75 + 7) / 8;
        // The limit comes to 614401 bytes. It also keeps the 32-bit casts of the size below in
        // range.
        if (size > kMaxSize) throw os::IOException(u"The TMC store file is too large");
        std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
        std::uint32_t got = 0;
        while (got < data.size()) {
            const std::uint32_t n = in.read(data.data() + got, static_cast<std::uint32_t>(data.size() - got));
            if (n == 0) throw os::IOException(u"The TMC store file ends early");
            got += n;
        }
        in.close();

        FieldReader r(data.data(), static_cast<std::uint32_t>(data.size()));
        std::uint64_t base = std::uint64_t{r.read(32)} << 32;
        base |= r.read(32);
        total = r.read(16);
        const std::uint64_t now = tmcNow();
        const TmcService s = service();
        for (std::uint32_t i = 0; i < total; ++i) {
            TmcMessage m;
            const std::uint32_t lifetime = r.read(kTmcLifetimeBits);
            m.location = static_cast<std::uint16_t>(r.read(16));
            const std::uint32_t code = r.read(11);
            const std::uint32_t extent = r.read(5);
            m.eventWord = static_cast<std::uint16_t>(code | extent << TmcMessage::kExtentShift);
            if (r.read(1) != 0) m.flags |= TmcMessage::kDirection;
            if (r.read(1) != 0) m.flags |= TmcMessage::kDirectionChanged;
            if (r.read(1) != 0) {
                m.flags |= TmcMessage::kHasLength;
                m.length = static_cast<std::uint8_t>(r.read(5));
            }
            if (r.read(1) != 0) {
                m.flags |= TmcMessage::kHasQuantity;
                // quantityBits looks at the event code, so eventWord must be filled in before this
                // read.
                m.quantity = static_cast<std::uint8_t>(r.read(quantityBits(m)));
            }
            // A hostile base must not wrap the expiry round to the past.
            m.expiry = base > std::numeric_limits<std::uint64_t>::max() - lifetime
                           ? std::numeric_limits<std::uint64_t>::max()
                           : base + lifetime;
            m.service = tmcServiceWord(s.cc, s.ltn, serviceId());
            m.ecc = s.ecc;
            // Skipped only after all its fields are read, because the next message starts where
            // this one ends.
            if (m.expiry < now) continue;
            if (closuresOnly && !tmcLevelIsStrong(tmcLevel(m))) continue;
            bool inserted = false;
            // Inserted straight into the tree without placing it; the first enumerate with a map
            // open does that for the whole store.
            treeOf(m).insert(
                compareWith(m.key()), [&m] { return new TmcMessageNode{m}; }, inserted);
            // A second message of one key is one the store would never write.
            if (inserted) ++kept;
        }
    } catch (const os::Exception&) {
        // What was read stays; the file goes.
        if (!path_.isEmpty()) os::File::remove(path_, false);
        return;
    }
    if (kept != 0) changeCount_ = 1;
    // Some messages were left out, so the file is written anew without them; with none kept, save
    // deletes it. Under closuresOnly save does nothing.
    if (kept < total || kept == 0) {
        try {
            save();
        } catch (const os::Exception&) {
            // The messages stay in memory; the next change writes them.
        }
    }
}

// The expired nodes are collected first and erased afterwards, since the walk needs a live node to
// find its successor.
bool TmcStore::dropExpiredInformation(std::uint64_t now) {
    scratch_.clear();
    for (TmcMessageNode* n = second_.first(); n != nullptr; n = Tree::successor(n)) {
        if (n->message.expiry < now) scratch_.push_back(n);
    }
    for (TmcMessageNode* n : scratch_) {
        // Taken out of the index before the delete, or the index would keep a pointer to freed
        // memory.
        unindex(*n);
        delete second_.erase(compareWith(n->message.key()));
    }
    // Noted before the list is emptied; its pointers are dangling by now.
    const bool any = !scratch_.empty();
    scratch_.clear();
    return any;
}

// Appends to out without clearing it, so one list can gather several stores. The pointers lead
// into the tree's nodes and last until those are removed. With now = 100 and expiries 90, 100 and
// 150, the first is dropped, the other two are handed out and 100 is returned.
std::uint64_t TmcStore::removeExpired(std::uint64_t now, std::vector<const TmcMessage*>& out) {
    std::uint64_t earliest = std::numeric_limits<std::uint64_t>::max();
    scratch_.clear();
    for (TmcMessageNode* n = first_.first(); n != nullptr; n = Tree::successor(n)) {
        if (n->message.expiry >= now) {
            out.push_back(&n->message);
            earliest = std::min(earliest, n->message.expiry);
        } else {
            scratch_.push_back(n);
        }
    }
    for (TmcMessageNode* n : scratch_) {
        unindex(*n);
        delete first_.erase(compareWith(n->message.key()));
    }
    const bool any = !scratch_.empty();
    scratch_.clear();
    if (any) save();
    return earliest;
}

void TmcStore::enumerate(const os::Rect& region, const Sink& sink) {
    const std::uint64_t now = tmcNow();
    // Only informing messages are dropped here; those that touch traffic go in removeExpired.
    if (located_) {
        if (dropExpiredInformation(now)) save();
    } else if (TmcMapLocations::current().mapOpen()) {
        located_ = true;
        const bool dropped = dropExpiredInformation(now);
        for (Tree* tree : {&first_, &second_}) {
            for (TmcMessageNode* n = tree->first(); n != nullptr; n = Tree::successor(n)) {
                // insert may already have placed some nodes while the map was open; removing them
                // first avoids a second index entry.
                unindex(*n);
                locate(*n);
            }
        }
        if (dropped) save();
    }
    index_.search(region, [&sink](RTreeIndex::Item item, const os::Rect&) {
        // The sink gets a reference to the stored message, not a copy.
        sink(static_cast<TmcMessageNode*>(item)->message);
        return true;
    });
}

// --- The list ---

os::Path tmcStoreFolder() {
    const os::Path folder = app::ContentFolders::cacheFolder().join(u"TMC2");
    if (!os::File::isDirectory(folder)) os::File::createDirectory(folder, true);
    return folder;
}

TmcStoreList::TmcStoreList(const os::Path& folder) : folder_(folder) {}

TmcStoreList::~TmcStoreList() = default;

// Adds to the list without emptying it, so a second call would add each store again.
void TmcStoreList::load(bool closuresOnly) {
    if (!os::File::isDirectory(folder_)) os::File::createDirectory(folder_, true);
    os::RefPtr<os::DirectoryIterator> files = os::DirectoryIterator::openIn(folder_, u"*", false);
    if (!files) return;
    // The name check must come first, because the store's constructor turns the file name into its
    // key.
    for (os::Path file = files->next(); !file.isEmpty(); file = files->next()) {
        // A store's file is named by its key; anything else (a temporary
        // file a crash left behind) is none of the stores'.
        if (!files->isFile() || !isKeyName(file.fileName())) continue;
        stores_.push_back(std::make_unique<TmcStore>(file, closuresOnly));
    }
}

bool TmcStoreList::dispatch(const TmcMessage& message) {
    const std::uint32_t code = message.eventCode();
    const TmcEventEntry& event = TmcEventTable::at(code);
    const std::uint32_t u = event.updateClass();
    const bool cancelAll = code == TmcEventTable::kCancelAll;
    // Messages of the service class are not stored, apart from the cancel-all code, which goes on
    // to the stores.
    if (!cancelAll && u == TmcEventEntry::kServiceClass) return false;
    const TmcService service{static_cast<std::uint8_t>(message.countryCode()), message.ecc,
                             static_cast<std::uint8_t>(message.tableNumber())};
    std::vector<TmcStore*> candidates;
    for (const auto& store : stores_) {
        // A cancel-all takes in the service's stores of every update class; any other message
        // looks only at its own class.
        if (store->serviceId() == message.serviceId() && tmcServiceMatches(store->service(), service) &&
            (cancelAll || store->updateClass() == u)) {
            candidates.push_back(store.get());
        }
    }
    if (event.cancellation()) {
        bool strong = false;
        // Several stores can match when an ECC is 0, and each one is cleared and saved. A
        // cancellation that matches none makes no store.
        for (TmcStore* store : candidates) {
            strong = store->remove(message.location) || strong;
            store->save();
        }
        return strong;
    }
    // The first match in list order takes the message; a store is made from the message's own
    // service only when there is none.
    TmcStore* store = candidates.empty() ? nullptr : candidates.front();
    if (store == nullptr) {
        stores_.push_back(std::make_unique<TmcStore>(tmcStoreKey(service.cc, service.ecc, service.ltn,
                                                                 message.serviceId(), u),
                                                     folder_));
        store = stores_.back().get();
    }
    // insert returns only whether the message is strong, so the change count shows whether the
    // file is out of date. If save throws, the message is already filed in memory.
    const std::int32_t before = store->changeCount();
    const bool strong = store->insert(message);
    if (store->changeCount() != before) store->save();
    return strong;
}

// Stores never leave the list and their counts only rise, so a different sum means that some store
// changed. Removal by expiry does not count.
std::int32_t TmcStoreList::totalChangeCount() const {
    std::int32_t sum = 0;
    for (const auto& store : stores_) sum += store->changeCount();
    return sum;
}

bool TmcStoreList::hasTrafficMessage() const {
    return std::any_of(stores_.begin(), stores_.end(), [](const auto& s) { return s->trafficCount() != 0; });
}

bool TmcStoreList::hasStrongMessage() const {
    return std::any_of(stores_.begin(), stores_.end(), [](const auto& s) { return s->hasStrongMessage(); });
}

}  // namespace services::traffic
