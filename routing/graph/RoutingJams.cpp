#include "routing/graph/RoutingJams.h"

#include <memory>
#include <new>
#include <utility>

#include "base/collections/HashMap.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/memory/Memory.h"
#include "base/streams/BitReader.h"
#include "base/streams/DataReader.h"
#include "base/streams/DataWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/streams/TempFile.h"
#include "base/system/Exception.h"
#include "map/formats/decoding/DataLimits.h"
#include "map/sections/DeltaDecoder.h"
#include "map/sections/JamLinkTables.h"

namespace routing {
namespace {

constexpr std::uint32_t kMagic = 0x44524A59u;  // "YJRD"
constexpr std::uint32_t kNewestVersion = 2;
// Magic, version, the two counts and the full bit.
constexpr std::uint64_t kHeaderBits = 32 + 8 + 32 + 32 + 1;
constexpr std::uint32_t kNone = 0xFFFFFFFFu;
// The swap file's records: the position of the element's record before,
// then the item index.
constexpr std::uint32_t kSwapRecordBytes = 8;

[[noreturn]] void badPacket() { throw jams::JamFormatException(u"Incorrect jam packet format"); }

[[noreturn]] void badSwapFile() { throw os::IOException(u"Jam swap file is damaged"); }

template <class T>
T* checked(T* inserted) {
    if (inserted == nullptr) throw std::bad_alloc();
    return inserted;
}

std::uint32_t take(os::BitReader& bits, std::uint32_t n) {
    if (map::bitsLeft(bits) < n) badPacket();
    return bits.read(n);
}

// An unknown id keeps the words the resolver starts with.
bool liesOnNoElement(const JamItem& item) { return item.l1 == kNone && item.l2 == 0 && item.l3 == 0; }

// The directed elements of item, in keys.  The location key the table is
// asked with is {l1, l2, l3, 0, id}: the plain forms take l1 as the
// directed edge, the packed form l3 as the record's length word and the id
// as its position.
void elementsOf(map::JamLinkTableHolder& links, const JamItem& item, std::vector<std::uint32_t>& keys) {
    keys.clear();
    if (!liesOnNoElement(item)) links.links(map::JamLinkRequest{item.l1, item.l3, item.id}, keys);
}

// The (element, item) pairs the added items bring to the rebuild.  A few
// repeated ids of an edge with many links would otherwise make the lists,
// or the swap file, as large as the product.
void checkElementPairs(map::JamLinkTableHolder& links, const JamResolver& resolver,
                       const std::vector<std::uint32_t>& add) {
    std::unordered_map<std::uint32_t, std::uint32_t> pairsOf;
    std::vector<std::uint32_t> keys;
    std::uint64_t pairs = 0;
    for (std::uint32_t id : add) {
        auto [at, fresh] = pairsOf.try_emplace(id, 0);
        if (fresh) {
            elementsOf(links, resolver(id), keys);
            at->second = static_cast<std::uint32_t>(keys.size());
        }
        pairs += at->second;
        if (pairs > RoutingJams::kMostElementPairs) badPacket();
    }
}

}  // namespace

// One packet's rebuild: the map's table, the store and where a swap file may
// go.
struct RoutingJams::Rebuild {
    map::JamLinkTableHolder& links;
    map::RoutingJamsOutput& output;
    RoutingJamReceiver& receiver;
    const os::String& folder;
    std::vector<std::uint32_t> keys;

    // The directed elements of item i.
    const std::vector<std::uint32_t>& elementsOf(std::uint32_t i) {
        routing::elementsOf(links, receiver.item(i), keys);
        return keys;
    }
};

JamItem JamResolver::operator()(std::uint32_t id) const {
    const auto found = resolved_.find(id);
    return found != resolved_.end() ? found->second : lookUp(id);
}

void JamResolver::resolveAll(const std::vector<std::uint32_t>& ids) {
    for (std::uint32_t id : ids)
        if (resolved_.find(id) == resolved_.end()) resolved_.emplace(id, lookUp(id));
}

JamItem JamResolver::lookUp(std::uint32_t id) const {
    map::JamRecord record;
    record.words = {kNone, 0, 0, 0, 0};
    links_.record(id, record);
    return {id, record.words[0], record.words[1], record.words[2]};
}

RoutingJams::RoutingJams() : RoutingJams([] { return std::uint64_t{os::Memory::availableBytes()}; }) {}

RoutingJams::RoutingJams(AvailableBytes availableBytes) : availableBytes_(std::move(availableBytes)) {}

RoutingJams& RoutingJams::instance() {
    static RoutingJams jams;
    return jams;
}

void RoutingJams::readIdList(os::BitReader& bits, std::vector<std::uint32_t>& out, std::uint32_t n) {
    out.clear();
    if (n == 0) return;
    if (n > kMostListIds) badPacket();
    map::DeltaDecoder deltas(bits);
    if (!deltas.readTable()) badPacket();
    const std::uint32_t first = take(bits, 32);
    if (n > 1) {
        // Checked before anything is allocated: a table of zero-width codes
        // lets every delta cost nothing, so the fixed cap is what bounds
        // those.
        const std::uint64_t fewest = deltas.fewestDeltaBits();
        if (fewest == map::DeltaDecoder::kNoDelta || (n - 1) * fewest > map::bitsLeft(bits)) badPacket();
    }
    out.reserve(n);
    out.push_back(first);
    for (std::uint32_t i = 1; i < n; ++i) out.push_back(out.back() + deltas.readDelta());
}

std::uint64_t RoutingJams::rebuildEstimate(std::uint32_t n) {
    // About 192 bytes an item and a fifth more, in single precision as the
    // store's own figure.  Kept in 64 bits: above 18.6 million items the
    // product no longer fits 32.
    const float perItem = 192.30769f;
    const float margin = 1.2f;
    const float estimate = static_cast<float>(n) * perItem * margin;
    return static_cast<std::uint64_t>(estimate);
}

void RoutingJams::readData(map::RoutingJamsInput& input, map::RoutingJamsOutput& output) {
    RoutingJamReceiver* receiver = output.routingJamReceiver();
    if (receiver == nullptr) return;

    // The whole packet is read, and its ids looked up, before the store
    // hears of it.
    os::BitReader bits(input.packet(), 0);
    if (map::bitsLeft(bits) < kHeaderBits) badPacket();
    if (bits.read(32) != kMagic) badPacket();
    const std::uint32_t version = bits.read(8);
    if (version > kNewestVersion) badPacket();
    const std::uint32_t addCount = bits.read(32);
    const std::uint32_t removeCount = bits.read(32);
    const bool full = bits.read(1) != 0;
    const std::uint8_t headerByte = version >= 2 ? static_cast<std::uint8_t>(take(bits, 8)) : 0xFF;
    if (addCount > kMostListIds || removeCount > kMostListIds) badPacket();
    std::vector<std::uint32_t> add;
    std::vector<std::uint32_t> remove;
    readIdList(bits, add, addCount);
    readIdList(bits, remove, removeCount);
    JamResolver resolver(input.links());
    resolver.resolveAll(add);
    checkElementPairs(input.links(), resolver, add);

    receiver->setHeaderByte(headerByte);
    receiver->clearElementMap();
    if (full) receiver->clearItems();
    receiver->apply(add, remove, resolver);
    std::vector<std::uint32_t>().swap(add);
    std::vector<std::uint32_t>().swap(remove);

    Rebuild rebuild{input.links(), output, *receiver, input.name(), {}};
    rebuildElementIndex(rebuild);
}

void RoutingJams::rebuildElementIndex(Rebuild& r) const {
    const std::uint64_t estimate = rebuildEstimate(r.receiver.itemCount());
    if (availableBytes_() > estimate)
        buildIndexInMemory(r);
    else
        buildIndexWithSwapFile(r);
}

void RoutingJams::buildIndexInMemory(Rebuild& r) {
    const std::uint32_t n = r.receiver.itemCount();
    // Element -> its list of item indices (an index into lists).
    os::HashMap<std::uint32_t, std::uint32_t> ofElement;
    std::vector<std::vector<std::uint32_t>> lists;
    for (std::uint32_t i = 0; i < n; ++i) {
        for (std::uint32_t key : r.elementsOf(i)) {
            const std::uint32_t* list = ofElement.find(key);
            if (list == nullptr) {
                list = checked(ofElement.insert(key, static_cast<std::uint32_t>(lists.size())));
                lists.emplace_back();
            }
            lists[*list].push_back(i);
        }
        r.output.step();
    }

    // Elements whose lists hold the same items in the same order share one
    // list of the store.
    struct Kept {
        std::uint32_t list;
        std::uint32_t handle;
    };
    std::unordered_map<std::uint32_t, std::vector<Kept>> byHash;
    os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(ofElement);
    while (const std::uint32_t* index = it.next()) {
        const std::vector<std::uint32_t>& list = lists[*index];
        std::uint32_t h = 0;
        for (std::uint32_t e : list) h = e ^ (h << 1);
        std::vector<Kept>& same = byHash[h];
        const Kept* kept = nullptr;
        for (const Kept& k : same)
            if (lists[k.list] == list) kept = &k;
        std::uint32_t handle = 0;
        if (kept != nullptr) {
            handle = kept->handle;
        } else {
            handle = r.receiver.addList(list);
            same.push_back({*index, handle});
        }
        r.receiver.setElementList(it.key(), handle);
        r.output.step();
    }
}

void RoutingJams::buildIndexWithSwapFile(Rebuild& r) {
    const os::Path folder = os::Path(r.folder).join(u"temp");
    if (!os::File::isDirectory(folder)) os::File::createDirectory(folder, true);
    // Removed with the object, also when an exception leaves this.
    os::TempFile file(folder, u"swap");
    if (file.path().isEmpty()) throw os::IOException(u"No jam swap file could be made");

    // Each element keeps only the position of its latest record; each record
    // points to the one before it.
    const std::uint32_t n = r.receiver.itemCount();
    os::HashMap<std::uint32_t, std::uint32_t> latest;
    {
        os::DataWriter& out = file.openWrite(true);
        std::uint64_t position = 0;
        for (std::uint32_t i = 0; i < n; ++i) {
            for (std::uint32_t key : r.elementsOf(i)) {
                // Positions are 32-bit; a file beyond them cannot be chained.
                if (position > kNone - kSwapRecordBytes) throw os::IOException(u"Jam swap file is too large");
                const std::uint32_t* before = latest.find(key);
                out.writeU32(before != nullptr ? *before : kNone);
                out.writeU32(i);
                checked(latest.insert(key, static_cast<std::uint32_t>(position)));
                position += kSwapRecordBytes;
            }
            r.output.step();
        }
    }

    std::unique_ptr<os::InputStream> in(file.openRead().openStream(0, 0));
    if (!in) throw os::IOException(u"Jam swap file cannot be read");
    std::vector<std::uint32_t> list;
    os::HashMap<std::uint32_t, std::uint32_t>::Iterator it(latest);
    while (const std::uint32_t* start = it.next()) {
        readSwapChain(*in, *start, n, list);
        r.receiver.setElementList(it.key(), r.receiver.addList(list));
        r.output.step();
    }
}

void RoutingJams::readSwapChain(os::InputStream& swap, std::uint32_t start, std::uint32_t itemCount,
                                std::vector<std::uint32_t>& out) {
    out.clear();
    const std::uint64_t size = swap.size();
    os::DataReader reader(swap);
    // Every step goes to an earlier record, so a damaged file ends the walk
    // rather than looping.
    for (std::uint32_t at = start;;) {
        if (at % kSwapRecordBytes != 0 || std::uint64_t{at} + kSwapRecordBytes > size) badSwapFile();
        swap.seek(at, os::kSeekBegin);
        const std::uint32_t before = reader.readU32();
        const std::uint32_t item = reader.readU32();
        if (item >= itemCount) badSwapFile();
        out.push_back(item);
        if (before == kNone) return;
        if (before >= at) badSwapFile();
        at = before;
    }
}

}  // namespace routing
