/*
 * Writes a name search section of version 0 to 8 from names and their entries. SectionBuilder
 * folds the names into a trie, numbers the entries in trie order, packs the trie into node records
 * and gathers trigram postings, all in shared members. write() runs these steps, measures the bit
 * widths and then emits the tables one after another. The header comes last and gives the tables
 * as distances back from itself. The functions at the end fold characters, recognise separators
 * and write the two oldest header forms.
 */
#include "mapwriter/NameSearchSectionWriter.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>
#include <tuple>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {
namespace {

// Counted in UTF-16 units. It also bounds the depth of the trie, and with it the recursion of
// makeRecord and the two layout functions.
constexpr std::size_t kMaxNameLength = 1024;
// A run record counts its characters in four bits.
constexpr std::size_t kMaxRunLength = 15;
constexpr std::uint32_t kMagic = 0x53495259;  // "YRIS" as a little-endian word

// One character of the trie: the node that ends one prefix of the names
// (a root ends their first three characters).
struct TrieNode {
    char16_t ch = 0;
    // The map's sorted order decides the order of the entries and of sibling records.
    std::map<char16_t, std::uint32_t> children;
    // Input indices of the names that end here, in input order.
    std::vector<std::size_t> own;
    // Set by numberEntries: the names of the whole subtree are entries firstEntry to firstEntry +
    // count - 1.
    std::uint32_t firstEntry = 0;
    std::uint32_t count = 0;
};

// One node record: a trie node and the single-child chain folded into its
// run.
struct Record {
    std::uint32_t head = 0;           // trie node of the record's own character
    std::vector<std::uint32_t> run;   // trie nodes of the run characters
    std::vector<std::uint32_t> kids;  // records of the children, in character order
    // Place in the written node table, set by the layout. It differs from the position in
    // records_, which is the order of creation.
    std::uint32_t index = 0;
    // Distance in records between this record and its first child. 0 means no children, since a
    // child can't share its parent's index.
    std::uint32_t childOffset = 0;
    bool last = false;
    // Number of the record's run in the run table, or -1 if it has no run.
    std::int32_t runIndex = -1;
};

// The place where a trigram ends: runPosition 0 is the record's own character, i + 1 is character
// i of its run.
struct Posting {
    std::uint32_t record = 0;
    std::uint32_t runPosition = 0;
};

// Good for one write() only, because the steps append to members that nothing clears. The names
// are held by reference and must outlive the builder; the options are copied.
class SectionBuilder {
public:
    SectionBuilder(const std::vector<NameSearchName>& names, const NameSearchOptions& options)
        : names_(names), options_(options) {}

    NameSearchSection write();

private:
    void buildTrie();
    void numberEntries();
    std::uint32_t makeRecord(std::uint32_t node);
    void layOut();
    void layOutBackward(Record& parent);
    void layOutForward(std::uint32_t record);
    void collectPostings();

    const std::vector<NameSearchName>& names_;
    NameSearchOptions options_;
    // By input index, after folding and padding to three characters.
    std::vector<std::u16string> folded_;
    std::vector<TrieNode> trie_;
    std::vector<std::uint32_t> roots_;  // trie nodes, in character order
    // Entry number to input index.
    std::vector<std::size_t> entryOrder_;
    std::vector<Record> records_;
    std::vector<std::uint32_t> rootRecords_;
    // Runs on from one root to the next, so each record of the section gets an index of its own.
    std::uint32_t nextIndex_ = 0;
    std::map<std::u16string, std::uint32_t> rootOf_;  // trie root by the name's first trigram
    // Sorted by trigram. The posting lists, the trigram table and the trigram numbers of the
    // anchors all count in this order, so they must keep using the same map.
    std::map<std::u16string, std::vector<Posting>> postings_;
};

// Follows each name down from the root of its first three characters and adds the nodes that are
// missing. "main" and "mail" share the root "mai" and part at the fourth character.
void SectionBuilder::buildTrie() {
    folded_.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) {
        std::u16string name = foldName(names_[i].name);
        if (name.empty()) throw std::invalid_argument("writeNameSearchSection: empty name");
        if (name.size() > kMaxNameLength)
            throw std::invalid_argument("writeNameSearchSection: name too long");
        // A root needs three characters, so "Ox" becomes "ox " with a space at the end. The length
        // was checked before this.
        if (name.size() < 3) name.resize(3, u' ');
        folded_.push_back(name);

        const std::u16string key = name.substr(0, 3);
        auto found = rootOf_.find(key);
        std::uint32_t node = 0;
        if (found == rootOf_.end()) {
            node = static_cast<std::uint32_t>(trie_.size());
            // The node holds just the third character; the full trigram reaches the file through
            // the root's anchor.
            trie_.push_back(TrieNode{key[2], {}, {}, 0, 0});
            rootOf_.emplace(key, node);
        } else {
            node = found->second;
        }
        for (std::size_t at = 3; at < name.size(); ++at) {
            auto child = trie_[node].children.find(name[at]);
            if (child == trie_[node].children.end()) {
                const auto fresh = static_cast<std::uint32_t>(trie_.size());
                // push_back may move the nodes, so trie_[node] is looked up again afterwards and
                // no reference is kept across this line.
                trie_.push_back(TrieNode{name[at], {}, {}, 0, 0});
                trie_[node].children.emplace(name[at], fresh);
                node = fresh;
            } else {
                node = child->second;
            }
        }
        // Names that fold to the same text meet at one node and keep their input order.
        trie_[node].own.push_back(i);
    }
    for (const auto& [key, node] : rootOf_) roots_.push_back(node);
}

// Entries lie in trie order, every subtree one contiguous range; the names
// that end at a node come before its children's, except in version 0,
// which puts them behind.
void SectionBuilder::numberEntries() {
    const bool ownFirst = options_.version >= 1;
    // Each node is taken from the stack twice: on the way in, which fixes firstEntry, and on the
    // way out, when its subtree is numbered and count is known. For "abc" and "abcd" the root gets
    // first 0 and count 2; from version 1 on its child gets first 1 and count 1.
    struct Step {
        std::uint32_t node;
        bool leaving;
    };
    std::vector<Step> stack;
    // Pushed in reverse, as the stack hands out the last one first.
    for (auto r = roots_.rbegin(); r != roots_.rend(); ++r) stack.push_back({*r, false});
    auto emitOwn = [this](TrieNode& n) {
        for (std::size_t input : n.own) entryOrder_.push_back(input);
    };
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        TrieNode& n = trie_[step.node];
        if (step.leaving) {
            if (!ownFirst) emitOwn(n);
            n.count = static_cast<std::uint32_t>(entryOrder_.size()) - n.firstEntry;
            continue;
        }
        n.firstEntry = static_cast<std::uint32_t>(entryOrder_.size());
        if (ownFirst) emitOwn(n);
        // Goes below the children on the stack, so it comes up after their whole subtrees are
        // done.
        stack.push_back({step.node, true});
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c) stack.push_back({c->second, false});
    }
}

// A node without names of its own and a single child takes that child into
// its run, and so on down the chain, as far as a run can reach.  Version 0
// has no runs.
std::uint32_t SectionBuilder::makeRecord(std::uint32_t node) {
    const auto id = static_cast<std::uint32_t>(records_.size());
    records_.push_back(Record{});
    records_[id].head = node;
    std::uint32_t last = node;
    if (options_.version >= 1) {
        // The chain stops where a name ends or the trie branches, so all nodes of a run have the
        // same entry range as the head. A lone name of 20 characters has 18 nodes: the first
        // record takes its head and 15 more, a child record the last two.
        while (trie_[last].own.empty() && trie_[last].children.size() == 1 &&
               records_[id].run.size() < kMaxRunLength) {
            last = trie_[last].children.begin()->second;
            records_[id].run.push_back(last);
        }
    }
    // Children are made after the parent's run is settled; the vector may
    // move, so the record is found again by its id.
    std::vector<std::uint32_t> kids;
    for (const auto& [ch, child] : trie_[last].children) kids.push_back(makeRecord(child));
    records_[id].kids = std::move(kids);
    return id;
}

// From version 5 on children lie before their parent (offset counted
// backwards): a group of siblings follows the groups below it.
void SectionBuilder::layOutBackward(Record& parent) {
    // First everything below the kids is numbered, then the kids themselves in one go, which keeps
    // siblings side by side. For a root with kids A and B, and C below A, the order is C 0, A 1, B
    // 2, root 3; A's offset is 1 - 0 = 1 and the root's is 3 - 1 = 2.
    for (std::size_t k = 0; k < parent.kids.size(); ++k) {
        Record& kid = records_[parent.kids[k]];
        if (!kid.kids.empty()) layOutBackward(kid);
    }
    for (std::size_t k = 0; k < parent.kids.size(); ++k) {
        Record& kid = records_[parent.kids[k]];
        kid.index = nextIndex_++;
        kid.last = k + 1 == parent.kids.size();
        if (!kid.kids.empty()) kid.childOffset = kid.index - records_[kid.kids.front()].index;
    }
}

// Before version 5 children lie after their parent.
void SectionBuilder::layOutForward(std::uint32_t id) {
    const std::vector<std::uint32_t> kids = records_[id].kids;
    if (kids.empty()) return;
    const std::uint32_t first = nextIndex_;
    // The record's own index must be set before the call, as the offset counts from it. With the
    // same tree the order is root 0, A 1, B 2, C 3, so the root's offset is 1 and A's is 3 - 1 =
    // 2.
    records_[id].childOffset = first - records_[id].index;
    for (std::size_t k = 0; k < kids.size(); ++k) {
        records_[kids[k]].index = nextIndex_++;
        records_[kids[k]].last = k + 1 == kids.size();
    }
    for (std::uint32_t kid : kids) layOutForward(kid);
}

void SectionBuilder::layOut() {
    // All records are made before the first one is laid out: makeRecord can move records_, and
    // layOutBackward holds references into it.
    for (std::uint32_t root : roots_) rootRecords_.push_back(makeRecord(root));
    for (std::uint32_t id : rootRecords_) {
        if (options_.version >= 5) {
            layOutBackward(records_[id]);
            Record& root = records_[id];
            // layOutBackward numbers what lies below its argument but not the argument itself, so
            // the root follows here.
            root.index = nextIndex_++;
            // Roots aren't siblings of one another; each is a group of one.
            root.last = true;
            if (!root.kids.empty()) root.childOffset = root.index - records_[root.kids.front()].index;
        } else {
            records_[id].index = nextIndex_++;
            records_[id].last = true;
            layOutForward(id);
        }
    }
}

// A trigram is posted where a word begins: at the start of the name and
// after a separator, at the node (and run position) where it ends.  Names
// that share the prefix share the posting.
void SectionBuilder::collectPostings() {
    // Each trie node is either the head or a run character of exactly one record, so the loop
    // fills every slot.
    std::vector<Posting> place(trie_.size());
    for (std::uint32_t id = 0; id < records_.size(); ++id) {
        place[records_[id].head] = Posting{id, 0};
        for (std::size_t i = 0; i < records_[id].run.size(); ++i)
            place[records_[id].run[i]] = Posting{id, static_cast<std::uint32_t>(i + 1)};
    }
    // Marked by trie node, so a prefix shared by many names is posted once.
    std::vector<bool> posted(trie_.size(), false);
    std::vector<std::uint32_t> path;  // path[d]: the trie node of the prefix of d + 3 characters
    for (std::size_t i = 0; i < folded_.size(); ++i) {
        const std::u16string& name = folded_[i];
        path.clear();
        std::uint32_t node = rootOf_.at(name.substr(0, 3));
        path.push_back(node);
        for (std::size_t at = 3; at < name.size(); ++at) {
            node = trie_[node].children.at(name[at]);
            path.push_back(node);
        }
        // In "st. mary" the starts are 0 and 4: the space at 3 follows a separator but is one
        // itself. "mar" is posted at path[4], the node of "st. mar". A last word of fewer than
        // three characters gets no posting. Start 0 always counts, so the trigram of each root is
        // in postings_, which the anchors rely on.
        for (std::size_t start = 0; start + 3 <= name.size(); ++start) {
            const bool wordStart =
                start == 0 || (isNameSeparator(name[start - 1]) && !isNameSeparator(name[start]));
            if (!wordStart) continue;
            const std::uint32_t end = path[start];
            if (posted[end]) continue;
            posted[end] = true;
            postings_[name.substr(start, 3)].push_back(place[end]);
        }
    }
}

std::uint32_t widthOf(std::uint64_t v) { return static_cast<std::uint32_t>(bitWidth(v)); }

void alignTo4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

NameSearchSection SectionBuilder::write() {
    const std::uint32_t version = options_.version;
    if (version > 8) throw std::invalid_argument("writeNameSearchSection: version above 8");
    // The headers of these versions have no byte that tells what an entry holds, so a request for
    // anything but plain positions is refused.
    if (version < 2) {
        if (options_.boxes || options_.flagBit || !options_.positions)
            throw std::invalid_argument("writeNameSearchSection: versions 0 and 1 carry positions only");
    }
    // The trie must be complete before the other steps walk it, and collectPostings needs the
    // records that layOut makes.
    buildTrie();
    numberEntries();
    layOut();
    collectPostings();

    NameSearchSection section;
    // Lets the caller match the entries of the section to the names handed in.
    section.entryOrder = entryOrder_;
    const auto entryCount = static_cast<std::uint32_t>(entryOrder_.size());

    // Characters, sorted; the section stores their indices.
    std::vector<char16_t> chars;
    for (const std::u16string& name : folded_) chars.insert(chars.end(), name.begin(), name.end());
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    // The search hits exactly, as the characters looked up all come from the folded names. Since
    // chars is sorted, a greater character has a greater index.
    auto charIndex = [&chars](char16_t c) {
        return static_cast<std::uint32_t>(std::lower_bound(chars.begin(), chars.end(), c) - chars.begin());
    };

    std::vector<std::uint32_t> types;
    // Group in the top 8 bits, code in the low 24: group 2 with code 5 gives 0x02000005.
    // putEntries builds the same value to find the type's index.
    for (const NameSearchName& n : names_)
        types.push_back((n.entry.typeGroup & 0xFF) << 24 | (n.entry.typeCode & 0xFFFFFF));
    std::sort(types.begin(), types.end());
    types.erase(std::unique(types.begin(), types.end()), types.end());

    const auto trigramCount = static_cast<std::uint32_t>(postings_.size());
    // Before version 7 the trigram table stores its count in 16 bits.
    if (version < 7 && trigramCount > 0xFFFF)
        throw std::invalid_argument("writeNameSearchSection: too many trigrams for the version");
    // The anchor count has 16 bits in every version.
    if (rootRecords_.size() > 0xFFFF) throw std::invalid_argument("writeNameSearchSection: too many anchors");

    // Runs are numbered in node order.
    std::vector<std::uint32_t> byIndex(records_.size());
    // The layout gives out each index from 0 to the last exactly once, so every slot is filled.
    for (std::uint32_t id = 0; id < records_.size(); ++id) byIndex[records_[id].index] = id;
    std::vector<std::uint32_t> runs;
    for (std::uint32_t id : byIndex) {
        if (records_[id].run.empty()) continue;
        records_[id].runIndex = static_cast<std::int32_t>(runs.size());
        runs.push_back(id);
    }

    // Widths, each from the largest value it holds.
    std::uint32_t largestFirst = 0, largestCount = 0, largestOffset = 0;
    // Looking at the heads is enough, as the characters of a run share their head's range.
    for (const Record& r : records_) {
        largestFirst = std::max(largestFirst, trie_[r.head].firstEntry);
        largestCount = std::max(largestCount, trie_[r.head].count);
        largestOffset = std::max(largestOffset, r.childOffset);
    }
    // In a record with a run this field holds the run's number instead, so its width has to cover
    // both.
    largestFirst = std::max(largestFirst, static_cast<std::uint32_t>(runs.size()));
    const std::uint32_t a = widthOf(chars.size());
    const std::uint32_t f = widthOf(largestFirst);
    const std::uint32_t c = widthOf(largestCount);
    const std::uint32_t h = widthOf(largestOffset);
    // Width of the extra distance table, which is written in version 0 alone; its values go up to
    // largestOffset.
    const std::uint32_t d = version == 0 ? h : 0;
    const auto nodeCount = static_cast<std::uint32_t>(records_.size());
    const std::uint32_t n = widthOf(nodeCount);
    // That table stores its length, largestOffset + 1, in 16 bits, so 0xFFFE is the greatest
    // distance that fits.
    if (version == 0 && largestOffset >= 0xFFFF)
        throw std::invalid_argument("writeNameSearchSection: child distances too far for version 0");

    std::uint32_t largestId = 0, largestX = 0, largestY = 0, largestGroup = 0, largestCode = 0;
    const bool positions = options_.positions || version < 2;
    const bool boxes = options_.boxes && version >= 2;
    // The flag is written as part of the position, so without positions it has no place.
    const bool flagBit = options_.flagBit && version >= 2 && positions;
    for (const NameSearchName& nm : names_) {
        const NameSearchEntry& e = nm.entry;
        largestId = std::max(largestId, e.objectId);
        if (positions) {
            // As an unsigned number a negative coordinate has its top bit set and takes all 32
            // bits.
            largestX = std::max(largestX, static_cast<std::uint32_t>(e.x));
            largestY = std::max(largestY, static_cast<std::uint32_t>(e.y));
        }
        // Boxes share the widths of the positions, so one far corner widens these fields in every
        // entry.
        if (boxes) {
            largestX =
                std::max({largestX, static_cast<std::uint32_t>(e.x0), static_cast<std::uint32_t>(e.x1)});
            largestY =
                std::max({largestY, static_cast<std::uint32_t>(e.y0), static_cast<std::uint32_t>(e.y1)});
        }
        largestGroup = std::max(largestGroup, e.typeGroup & 0xFF);
        largestCode = std::max(largestCode, e.typeCode & 0xFFFFFF);
    }
    const std::uint32_t idWidth = widthOf(largestId);
    // A stored width of 0 means 32, so a coordinate takes at least one bit.
    const std::uint32_t xWidth = std::max(1u, widthOf(largestX));
    const std::uint32_t yWidth = std::max(1u, widthOf(largestY));
    const std::uint32_t groupWidth = widthOf(largestGroup);
    std::uint32_t codeWidth = widthOf(largestCode);
    // The type count is stored in group + code width bits.
    while (groupWidth + codeWidth < widthOf(types.size())) ++codeWidth;
    // Not stored anywhere in the table; it follows from the type count, which is.
    const std::uint32_t typeIndexWidth = widthOf(types.size());
    std::uint32_t recordWidth = idWidth + typeIndexWidth;
    if (positions) recordWidth += xWidth + yWidth + (flagBit ? 1 : 0);
    if (boxes) recordWidth += 2 * (xWidth + yWidth);
    // With 32-bit ids and coordinates, a position, a flag and a box, the record has 32 + 64 + 1 +
    // 128 = 225 bits, which leaves 30 for the type index.
    if (recordWidth > 255) throw std::invalid_argument("writeNameSearchSection: entry records too wide");

    // Writes the entries in trie order, the numbering that firstEntry and count refer to. The
    // records follow one another without padding, so the fields here must add up to recordWidth.
    auto putEntries = [&](BitSink& bits) {
        for (std::size_t input : entryOrder_) {
            const NameSearchEntry& e = names_[input].entry;
            bits.put(e.objectId, static_cast<int>(idWidth));
            if (positions) {
                bits.put(static_cast<std::uint32_t>(e.x), static_cast<int>(xWidth));
                bits.put(static_cast<std::uint32_t>(e.y), static_cast<int>(yWidth));
                if (flagBit) bits.putBit(e.flag);
            }
            if (boxes) {
                bits.put(static_cast<std::uint32_t>(e.x0), static_cast<int>(xWidth));
                bits.put(static_cast<std::uint32_t>(e.y0), static_cast<int>(yWidth));
                bits.put(static_cast<std::uint32_t>(e.x1), static_cast<int>(xWidth));
                bits.put(static_cast<std::uint32_t>(e.y1), static_cast<int>(yWidth));
            }
            const std::uint32_t type = (e.typeGroup & 0xFF) << 24 | (e.typeCode & 0xFFFFFF);
            bits.put(static_cast<std::uint64_t>(std::lower_bound(types.begin(), types.end(), type) -
                                                types.begin()),
                     static_cast<int>(typeIndexWidth));
        }
    };

    ByteSink out;
    // The character table opens the section, which makes it the table farthest from the header.
    section.charTable = 0;
    {
        BitSink bits;
        bits.put(chars.size(), 16);
        for (char16_t ch : chars) bits.put(ch, 16);
        out.bytes(bits.bytes());
    }
    // Entry records lie before their table's header from version 6 on.
    if (version >= 6) {
        BitSink bits;
        putEntries(bits);
        out.bytes(bits.bytes());
    }
    // Taken after the records from version 6 on and before them in older ones, so it marks the
    // table's header in both layouts.
    section.entryTable = static_cast<std::uint32_t>(out.size());
    {
        BitSink bits;
        bits.put(entryCount, 32);
        bits.put(idWidth, 5);
        // Five bits can't hold 32, so it goes in as 0; a width of 12 stays 12.
        bits.put(xWidth % 32, 5);
        bits.put(yWidth % 32, 5);
        bits.put(groupWidth, 5);
        bits.put(codeWidth, 5);
        bits.put(types.size(), static_cast<int>(groupWidth + codeWidth));
        for (std::uint32_t type : types) {
            bits.put(type >> 24, static_cast<int>(groupWidth));
            bits.put(type & 0xFFFFFF, static_cast<int>(codeWidth));
        }
        if (version >= 3) bits.put(0, 8);  // no classes
        if (version < 6) putEntries(bits);
        out.bytes(bits.bytes());
    }
    section.nodeTable = static_cast<std::uint32_t>(out.size());
    {
        BitSink bits;
        for (std::uint32_t w : {a, f, c, d, h}) bits.put(w, 8);
        // The order must be that of the indices, because child offsets count records in this
        // table.
        for (std::uint32_t id : byIndex) {
            const Record& r = records_[id];
            const TrieNode& head = trie_[r.head];
            bits.put(charIndex(head.ch), static_cast<int>(a));
            // A record with a run gives the run's number and a count of 0; its real range stands
            // in the run record. A count of 0 marks a run without doubt, as at least one name lies
            // under each trie node.
            if (r.runIndex >= 0) {
                bits.put(static_cast<std::uint32_t>(r.runIndex), static_cast<int>(f));
                bits.put(0, static_cast<int>(c));
            } else {
                bits.put(head.firstEntry, static_cast<int>(f));
                bits.put(head.count, static_cast<int>(c));
            }
            bits.put(r.childOffset, static_cast<int>(h));
            bits.putBit(r.last);
        }
        out.bytes(bits.bytes());
    }
    // Posting lists, each on a whole byte, then their directory.
    const auto listsStart = static_cast<std::uint32_t>(out.size());
    std::uint32_t longest = 0;
    for (const auto& [key, list] : postings_)
        longest = std::max(longest, static_cast<std::uint32_t>(list.size()));
    const std::uint32_t k = widthOf(longest);
    std::vector<std::uint32_t> listAt;
    for (auto& [key, list] : postings_) {
        // Sorted by first entry, then by index from high to low, as ~ turns the order round: of 3
        // and 7, 7 comes first. From version 5 on this puts a record before those below it, which
        // have lower indices.
        std::sort(list.begin(), list.end(), [this](const Posting& l, const Posting& r) {
            const Record& lr = records_[l.record];
            const Record& rr = records_[r.record];
            return std::make_tuple(trie_[lr.head].firstEntry, ~lr.index, l.runPosition) <
                   std::make_tuple(trie_[rr.head].firstEntry, ~rr.index, r.runPosition);
        });
        // Kept as a position for now; the directory turns it into a distance back from its own
        // start.
        listAt.push_back(static_cast<std::uint32_t>(out.size()));
        BitSink bits;
        bits.put(list.size(), static_cast<int>(k));
        for (const Posting& p : list) {
            bits.put(records_[p.record].index, static_cast<int>(n));
            // Version 0 has no runs, so its postings leave the position out. Four bits are enough
            // for the highest one, 15.
            if (version >= 1) bits.put(p.runPosition, 4);
        }
        out.bytes(bits.bytes());
    }
    section.postingDirectory = static_cast<std::uint32_t>(out.size());
    {
        // The first list lies farthest back, so the width of its distance fits the others too.
        const std::uint32_t o = widthOf(section.postingDirectory - listsStart);
        BitSink bits;
        bits.put(n, 8);
        bits.put(k, 8);
        bits.put(o, 8);
        for (std::uint32_t at : listAt) bits.put(section.postingDirectory - at, static_cast<int>(o));
        out.bytes(bits.bytes());
    }
    // Trigrams in the order of their characters' indices.
    section.trigramTable = static_cast<std::uint32_t>(out.size());
    {
        BitSink bits;
        // The 16-bit form relies on the trigram limit checked near the top of write().
        bits.put(trigramCount, version >= 7 ? 32 : 16);
        bits.put(a, 8);
        // Goes through the same map as the lists did, so trigram i belongs to distance i of the
        // directory.
        for (const auto& [key, list] : postings_)
            for (char16_t ch : key) bits.put(charIndex(ch), static_cast<int>(a));
        out.bytes(bits.bytes());
    }
    // Run records, each on a whole byte, then the run table.
    if (version >= 1) {
        const auto runsStart = static_cast<std::uint32_t>(out.size());
        std::vector<std::uint32_t> runAt;
        for (std::uint32_t id : runs) {
            const Record& r = records_[id];
            runAt.push_back(static_cast<std::uint32_t>(out.size()));
            BitSink bits;
            // The range that the node record gave up for the run's number.
            bits.put(trie_[r.head].firstEntry, static_cast<int>(f));
            bits.put(trie_[r.head].count, static_cast<int>(c));
            // Number of characters after the head's own, 1 to 15.
            bits.put(r.run.size(), 4);
            for (std::uint32_t node : r.run) bits.put(charIndex(trie_[node].ch), static_cast<int>(a));
            out.bytes(bits.bytes());
        }
        section.runTable = static_cast<std::uint32_t>(out.size());
        // Measured to the first run record, the farthest one, so every distance fits.
        const std::uint32_t e = widthOf(section.runTable - runsStart);
        BitSink bits;
        bits.put(runs.size(), 32);
        bits.put(e, 5);
        for (std::uint32_t at : runAt) bits.put(section.runTable - at, static_cast<int>(e));
        out.bytes(bits.bytes());
    }
    // Anchors: the roots with their trigrams, ascending by node.
    section.anchorTable = static_cast<std::uint32_t>(out.size());
    {
        std::vector<std::pair<std::uint32_t, std::uint32_t>> anchors;  // node, trigram
        for (std::uint32_t id : rootRecords_) {
            const Record& r = records_[id];
            // A root's range holds at least one name, and all names in it begin with the root's
            // trigram, so the first one will do.
            const std::u16string key = folded_[entryOrder_[trie_[r.head].firstEntry]].substr(0, 3);
            // The trigram's place in the trigram table. find succeeds because collectPostings
            // posts the start of every name.
            const auto trigram =
                static_cast<std::uint32_t>(std::distance(postings_.begin(), postings_.find(key)));
            anchors.emplace_back(r.index, trigram);
        }
        std::sort(anchors.begin(), anchors.end());
        const std::uint32_t t = widthOf(trigramCount);
        BitSink bits;
        bits.put(anchors.size(), 16);
        bits.put(t, 5);
        bits.put(n, 5);
        for (const auto& [node, trigram] : anchors) {
            bits.put(trigram, static_cast<int>(t));
            bits.put(node, static_cast<int>(n));
        }
        out.bytes(bits.bytes());
        section.anchorCount = static_cast<std::uint32_t>(anchors.size());
    }
    // Version 0 is read both ways: the child offset as the distance itself
    // and as an index into this table.  Entry i holds i, so both readings
    // meet.
    std::uint32_t distances = 0;
    if (version == 0) {
        distances = static_cast<std::uint32_t>(out.size());
        BitSink bits;
        // For a greatest distance of 3 this stores the length 4 and then 0, 1, 2, 3.
        bits.put(largestOffset + 1, 16);
        for (std::uint32_t i = 0; i <= largestOffset; ++i) bits.put(i, static_cast<int>(d));
        out.bytes(bits.bytes());
    }

    alignTo4(out);
    // The offsets count back from here, so the padding must be in place first. A table at 120 with
    // the header at 200 is stored as 80.
    const auto header = static_cast<std::uint32_t>(out.size());
    section.header = header;
    std::vector<std::uint8_t> head;
    if (version == 0) {
        head = writeNameSearchHeaderV0({header - section.trigramTable, header - section.nodeTable,
                                        header - section.postingDirectory, header - section.charTable,
                                        header - section.entryTable, header - section.anchorTable,
                                        header - distances});
    } else if (version == 1) {
        // Same order as in version 0, but the place of the distance table holds 0, and the run
        // table is added at the end.
        head = writeNameSearchHeaderV1({header - section.trigramTable, header - section.nodeTable,
                                        header - section.postingDirectory, header - section.charTable,
                                        header - section.entryTable, header - section.anchorTable, 0,
                                        header - section.runTable});
    } else {
        ByteSink fixed;
        fixed.u32(kMagic);
        fixed.u32(version);
        // The character table starts at 0, so its distance is the greatest and this width fits the
        // others.
        const std::uint32_t w = widthOf(header - section.charTable);
        BitSink bits;
        // Positions count 1, boxes 2 and the flag bit 8, so positions with the flag give 9.
        bits.put((positions ? 1u : 0u) | (boxes ? 2u : 0u) | (flagBit ? 8u : 0u), 8);
        bits.put(w, 5);
        // This order is part of the format. The start of the posting lists is stored in this
        // header form alone.
        for (std::uint32_t at :
             {section.trigramTable, section.nodeTable, section.postingDirectory, section.charTable,
              section.entryTable, section.anchorTable, section.runTable, listsStart})
            bits.put(header - at, static_cast<int>(w));
        head = fixed.data();
        // The reader's checksum runs to the end of the word that holds the
        // first bit after the header, so that word must be there.
        const std::size_t endBit = head.size() * 8 + bits.bitCount();
        head.insert(head.end(), bits.bytes().begin(), bits.bytes().end());
        // With w = 12 there are 8 + 5 + 8 * 12 = 109 bits after the 8 fixed bytes, so endBit is
        // 173. 173 / 32 + 1 = 6 words, and the 22 bytes grow to 24.
        head.resize((endBit / 32 + 1) * 4, 0);
    }
    out.bytes(head);

    section.bytes = std::move(out.data());
    section.nodeCount = nodeCount;
    section.runCount = static_cast<std::uint32_t>(runs.size());
    section.trigramCount = trigramCount;
    return section;
}

}  // namespace

bool isNameSeparator(char16_t c) {
    // The map writer includes nothing of the program (a shared mistake
    // would hide), so this is its own copy of the program's separator
    // list; the search tests hold the two against each other.
    switch (c) {
    case u' ':
    case u'"':
    case u'&':
    case u'\'':
    case u'(':
    case u')':
    case u',':
    case u'-':
    case u'.':
    case u'/':
    case u':':
    case u';':
    case u'\\':
        return true;
    default:
        return false;
    }
}

// Folds one UTF-16 unit to one unit, so a name keeps its length and positions. It covers Latin,
// Greek and Cyrillic capitals; whatever no rule matches comes back unchanged, surrogates included.
char16_t foldNameChar(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    // 0xD7 is the multiplication sign, which has no lower case though it lies among the capitals.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    // The micro sign becomes the Greek letter mu, so both spellings match.
    if (c == 0xB5) return 0x3BC;
    if (c >= 0x100 && c <= 0x17F) {
        // Dotted capital I has no simple folding; long s folds to s.
        if (c == 0x130) return c;
        if (c == 0x17F) return u's';
        // The small form of this letter lies outside the block, in Latin-1, so the pair rule below
        // would give a wrong result.
        if (c == 0x178) return 0xFF;
        // Capital and small letter are neighbours here, but which one is odd changes: 0x139 folds
        // to 0x13A, 0x100 to 0x101. 0x138 and 0x149 belong to no pair and are left out of both
        // ranges.
        const bool oddUpper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
        const bool evenUpper = c <= 0x137 || (c >= 0x14A && c <= 0x177);
        if (oddUpper && (c & 1) == 1) return static_cast<char16_t>(c + 1);
        if (evenUpper && (c & 1) == 0) return static_cast<char16_t>(c + 1);
        return c;
    }
    // 0x3A2 is an unassigned gap in the row of Greek capitals.
    if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c == 0x386) return 0x3AC;
    // The accented Greek capitals lie at uneven distances from their small letters, hence the
    // separate cases: 0x388 + 37 = 0x3AD.
    if (c >= 0x388 && c <= 0x38A) return static_cast<char16_t>(c + 37);
    if (c == 0x38C) return 0x3CC;
    if (c == 0x38E || c == 0x38F) return static_cast<char16_t>(c + 63);
    if (c == 0x3C2) return 0x3C3;  // final sigma
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    // This row of Cyrillic capitals has its small letters 80 further on: 0x400 becomes 0x450.
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

std::u16string foldName(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& c : out) c = foldNameChar(c);
    return out;
}

// Makes a fresh builder for each call, so calls share no state. Bad options, an empty or overlong
// name and counts beyond their fields end in std::invalid_argument.
NameSearchSection writeNameSearchSection(const std::vector<NameSearchName>& names,
                                         const NameSearchOptions& options) {
    return SectionBuilder(names, options).write();
}

// Has neither magic nor version: seven offsets and the closing word, 32 bytes in all.
std::vector<std::uint8_t> writeNameSearchHeaderV0(const std::array<std::uint32_t, 7>& backOffsets) {
    ByteSink out;
    for (std::uint32_t v : backOffsets) out.u32(v);
    // The word the reader's checksum reaches after the header.
    out.u32(0);
    return out.data();
}

// Magic, version, eight offsets and a closing zero word: 44 bytes.
std::vector<std::uint8_t> writeNameSearchHeaderV1(const std::array<std::uint32_t, 8>& backOffsets) {
    ByteSink out;
    out.u32(kMagic);
    out.u32(1);
    for (std::uint32_t v : backOffsets) out.u32(v);
    out.u32(0);
    return out.data();
}

}  // namespace map::writer
