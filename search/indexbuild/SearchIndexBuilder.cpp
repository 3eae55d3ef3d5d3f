/*
 * Merges the name-search sections of several maps into one. addSource copies a map's section to a
 * shared stream and widens the merged tables and field widths. build reopens the copies, walks
 * their tries side by side through buildAll and buildLevel, and writes entries straight to the
 * output while nodes wait in a buffer. Postings and runs stay in memory, or go to a scratch file
 * when there are many entries, and are written after the walk. The sources must be added before
 * build, since its first records already depend on the final tables and widths.
 */
#include "search/indexbuild/SearchIndexBuilder.h"

#include <algorithm>
#include <cstring>

#include "base/files/Path.h"
#include "base/streams/BitWriter.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/streams/SwapStream.h"
#include "base/system/Exception.h"
#include "base/system/IntMath.h"
#include "base/text/CharClass.h"
#include "base/text/String.h"
#include "base/threads/Progress.h"
#include "map/MapExceptions.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "search/indexbuild/ScratchStream.h"
#include "search/nameindex/NameIndexCursor.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryWriter.h"

namespace search {
namespace {

// A posting is one 32-bit word: the node number in the low 26 bits and the position inside the
// node's run above it.
constexpr std::uint32_t kNodeBits = 26;
constexpr std::uint32_t kNodeMask = (1u << kNodeBits) - 1;
// A node carries its own key and at most 14 more as its run. Both the run's length and a position
// in it are written in 4 bits, so this limit cannot grow past 16 without a change to those fields.
constexpr std::uint32_t kMaxSegment = 15;
constexpr std::uint32_t kSpillPostingsAfter = 4095;
// A spilled chunk costs two words of its own, so short lists stay in memory unless the spill is
// forced.
constexpr std::uint32_t kSpillVectorAbove = 9;
constexpr std::uint32_t kSpillRunsAbove = 4096;
constexpr std::uint32_t kNodeBufferInMemory = 0x8000;
// Names are far shorter; a deeper trie is damage, and the walk recurses
// once per character.
constexpr std::uint32_t kMaxDepth = 1100;
constexpr std::uint32_t kEntryChunk = 4096;

// For input that is sound but larger than the format's fields can hold. Damaged sources get
// os::FormatException instead, so a caller can tell the two apart.
[[noreturn]] void overflow(const char16_t* what) {
    throw map::CreateAtlasException(os::String::format(u"CreateAtlas exception: %ls", what), 0);
}

// fits(7, 3) holds and fits(8, 3) does not. The width is tested first because shifting a 64-bit
// value by 64 or more is undefined.
bool fits(std::uint64_t value, std::uint32_t width) { return width >= 64 || value >> width == 0; }

// Widths come from the sources' entry totals; a damaged source can lead the
// walk to more entries than it counts.
void checkRange(std::uint64_t first, std::uint64_t count, std::uint32_t firstWidth,
                std::uint32_t countWidth) {
    if (!fits(first, firstWidth) || !fits(count, countWidth))
        throw os::FormatException(u"Name index entries beyond what its maps count");
}

// The answer 33 stands for anything beyond 32 bits. That is exact enough for writeNodeWidths,
// which takes the smaller of this and the width of a 32-bit limit.
std::uint32_t widthOf(std::uint64_t value) {
    return value > 0xFFFFFFFFu ? 33 : os::bitLength(static_cast<std::uint32_t>(value));
}

// Low byte first. The scratch file's chunks and offsets are written with this and read back with
// readUInt32.
void writeWord(os::OutputStream& out, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    os::OutputStream::writeAll(out, bytes, 4);
}

void padTo4(os::OutputStream& out) {
    while (out.tell() % 4 != 0) out.writeByte(0);
}

// Packs the three characters into 48 bits with the first one highest, so comparing numbers
// compares the trigrams character by character. "abc" gives 0x006100620063.
std::uint64_t trigramKey(char16_t c1, char16_t c2, char16_t c3) {
    return (static_cast<std::uint64_t>(c1) << 32) | (static_cast<std::uint64_t>(c2) << 16) | c3;
}

bool separator(char16_t c) { return os::isSeparatorChar(c); }

bool trigramLess(const TrigramRecord& a, const TrigramRecord& b) {
    return trigramKey(a.c1, a.c2, a.c3) < trigramKey(b.c1, b.c2, b.c3);
}

}  // namespace

// header is the section's position in the shared copy, not in the map it came from. anchors is
// made from *index and is declared after it, so it is destroyed first.
struct SearchIndexBuilder::Source {
    std::uint64_t header = 0;
    std::uint16_t map = 0;
    std::unique_ptr<NameSearchIndex> index;
    std::unique_ptr<AnchorIterator> anchors;
};

// One run as it waits to be written. chars holds indices into chars_, not characters, and offset
// is filled in by writeRunRecords, counted from the start of its block.
struct SearchIndexBuilder::RunRecord {
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
    std::vector<std::uint16_t> chars;
    std::uint32_t offset = 0;
};

// A group of runs in the scratch file: length bytes of records at spill, directly followed by
// count words with the records' offsets. output is where the records land in the finished section.
struct SearchIndexBuilder::RunBlock {
    std::uint64_t output = 0;
    std::uint32_t spill = 0;
    std::uint32_t length = 0;
    std::uint32_t count = 0;
};

// firstChild is an absolute node number or -1, while childOffset is the distance that goes into
// the file. firstEntry and entryCount span the entries of the whole subtree, not just the node's
// own.
struct SearchIndexBuilder::Node {
    std::uint32_t firstEntry = 0;
    std::uint32_t entryCount = 0;
    std::uint32_t summary = 0;
    std::int64_t firstChild = -1;
    std::uint32_t segmentStart = 0;
    std::uint32_t segmentLength = 0;
    std::uint16_t charIndex = 0;
    bool lastSibling = false;
    // Set when the node became a run node: its stored first entry is the
    // run's number and its stored count 0.
    std::int64_t run = -1;
    std::uint32_t childOffset = 0;
};

// Siblings that will be written together. segments holds the trigram indices of all of them end to
// end, and a node finds its own by segmentStart and segmentLength.
struct SearchIndexBuilder::Level {
    std::vector<Node> nodes;
    std::vector<std::uint32_t> segments;
};

// Entries and nodes are produced alternately during the walk but go to different streams, so each
// has its own partly filled byte. Both must be flushed before anything else is written behind
// them.
struct SearchIndexBuilder::Bits {
    Bits(os::OutputStream& entryOut, os::OutputStream& nodeOut) : entries(entryOut), nodes(nodeOut) {}
    os::BitWriter entries;
    os::BitWriter nodes;
};

// The value lives in the factory, not in the builder, so a change affects the other builders too.
// writeNodeWidths reads it when a build starts.
std::int32_t SearchIndexBuilder::childOffsetLimit() { return map::TextSearchIndexFactory::tuningValue(); }

void SearchIndexBuilder::setChildOffsetLimit(std::int32_t limit) {
    map::TextSearchIndexFactory::setTuningValue(limit);
}

SearchIndexBuilder::SearchIndexBuilder(std::uint32_t mapCount) : mapCount_(mapCount) {}

// Also releases the scratch file and buffers when build left by an exception.
SearchIndexBuilder::~SearchIndexBuilder() { finishBuild(); }

// --- Sources --------------------------------------------------------------

bool SearchIndexBuilder::addSource(os::StreamSource& source, std::uint64_t sectionPosition,
                                   std::uint16_t mapNumber, os::OutputStream& copy) {
    const std::pair<std::uint64_t, std::uint16_t> key{sectionPosition, mapNumber};
    if (std::find(added_.begin(), added_.end(), key) != added_.end()) return false;
    // Remembered before the section is examined, so a section that is refused below is refused
    // again without being opened.
    added_.push_back(key);

    NameSearchIndex index;
    index.open(source, sectionPosition, 0);
    // These checks come before mergeSourceTables, so a refused section leaves the merged tables
    // and widths untouched.
    if (index.charTable().empty() || index.trigramCount() == 0 || index.entryCount() == 0 ||
        index.version() > NameSearchIndex::kNewestVersion) {
        index.clear();
        return false;
    }
    mergeSourceTables(index);

    auto added = std::make_unique<Source>();
    added->map = mapNumber;
    // copySection returns the header's position in the copy, which build uses to reopen it. The
    // padding starts the next section on a multiple of four.
    added->header = index.copySection(copy);
    padTo4(copy);
    sources_.push_back(std::move(added));
    index.clear();
    return true;
}

void SearchIndexBuilder::mergeSourceTables(NameSearchIndex& index) {
    const std::vector<char16_t>& chars = index.charTable();
    // A union: {a, c} and {b, c} become {a, b, c}. A character's place in this table is the number
    // stored for it, and the sorted order is what lets the tables below be searched by halves.
    chars_.insert(chars_.end(), chars.begin(), chars.end());
    std::sort(chars_.begin(), chars_.end());
    chars_.erase(std::unique(chars_.begin(), chars_.end()), chars_.end());

    std::vector<TrigramRecord> trigrams;
    index.readTrigrams(trigrams);
    trigrams_.insert(trigrams_.end(), trigrams.begin(), trigrams.end());
    std::sort(trigrams_.begin(), trigrams_.end(), trigramLess);
    trigrams_.erase(std::unique(trigrams_.begin(), trigrams_.end(),
                                [](const TrigramRecord& a, const TrigramRecord& b) {
                                    // Equal means neither is less, which compares the three
                                    // characters and ignores the other fields of the record.
                                    return !trigramLess(a, b) && !trigramLess(b, a);
                                }),
                    trigrams_.end());

    const std::vector<std::uint32_t>& types = index.types();
    types_.insert(types_.end(), types.begin(), types.end());
    std::sort(types_.begin(), types_.end());
    types_.erase(std::unique(types_.begin(), types_.end()), types_.end());

    std::vector<std::uint16_t> classes;
    index.copyClasses(classes);
    // A source without a class table contributes the class 0xFFFF. writeEntries looks up the class
    // of every entry and throws when the table lacks it.
    if (classes.empty()) classes.push_back(0xFFFF);
    classes_.insert(classes_.end(), classes.begin(), classes.end());
    std::sort(classes_.begin(), classes_.end());
    classes_.erase(std::unique(classes_.begin(), classes_.end()), classes_.end());

    // The widths that hold every value of the merged entries: taken from
    // the values themselves, which is what each source's own widths held.
    for (std::uint32_t type : types_) {
        // A type holds the group in its top 8 bits and the code in the lower 24. 0x05002B01 is
        // group 5, needing 3 bits, and code 0x2B01, needing 14.
        groupWidth_ = std::max(groupWidth_, os::bitLength(type >> 24));
        codeWidth_ = std::max(codeWidth_, os::bitLength(type & 0xFFFFFF));
    }
    std::vector<NameIndexEntry> entries;
    // Reading in chunks bounds the memory for a large section: 10000 entries come as 4096, 4096
    // and 1808.
    for (std::uint32_t first = 0; first < index.entryCount(); first += kEntryChunk) {
        entries.clear();
        index.readEntries(first, std::min(kEntryChunk, index.entryCount() - first), nullptr, entries);
        for (const NameIndexEntry& e : entries) {
            idWidth_ = std::max(idWidth_, os::bitLength(e.id));
            // Position and box share one width per axis. A negative coordinate turns into a large
            // unsigned number, so a single entry at -1 takes its axis to 32 bits.
            for (std::int32_t x : {e.x, e.x0, e.x1})
                xWidth_ = std::max(xWidth_, os::bitLength(static_cast<std::uint32_t>(x)));
            for (std::int32_t y : {e.y, e.y0, e.y1})
                yWidth_ = std::max(yWidth_, os::bitLength(static_cast<std::uint32_t>(y)));
        }
    }
    index.releaseStreams();
    // A stored width of 0 means 32 bits: positions need at least one.
    xWidth_ = std::max(xWidth_, 1u);
    yWidth_ = std::max(yWidth_, 1u);
    // Taken from the table's size, not from its last index, so four types give 3 bits. These two
    // widths are not written to the section; they follow from the table sizes that are, so the
    // rule here is part of the format.
    typeIndexWidth_ = os::bitLength(static_cast<std::uint32_t>(types_.size()));
    classIndexWidth_ = os::bitLength(static_cast<std::uint32_t>(classes_.size()));
}

// --- Building -------------------------------------------------------------

std::uint64_t SearchIndexBuilder::build(std::uint32_t flags, os::OutputStream& out,
                                        os::ProgressBase* progress, os::StreamSource& copies,
                                        const os::Path& folder) {
    out_ = &out;
    spilled_ = false;
    // Counters start afresh here and not in finishBuild, which leaves them as the build ended.
    nodesWritten_ = entriesWritten_ = runsSpilled_ = postingsSinceSpill_ = 0;
    largestPostingList_ = largestChildOffset_ = 0;
    entryTotal_ = 0;
    anchorTotal_ = 0;
    placesWalked_ = placeBudget_ = 0;

    for (std::unique_ptr<Source>& source : sources_) {
        source->index = std::make_unique<NameSearchIndex>();
        source->index->open(copies, source->header, 0);
        // The map number travels in an entry's extra field. writeEntries writes that with the
        // width of mapCount_, so map numbers have to fit it.
        source->index->setDefaultExtra(source->map);
        source->anchors = std::make_unique<AnchorIterator>(*source->index, 0);
        // Each node and each run character is one place to stand on; a
        // damaged section whose children are shared by several parents
        // would make the walk visit them over and over.
        placeBudget_ += (static_cast<std::uint64_t>(source->index->nodeLimit()) + 1) * kMaxSegment;
        // Both totals must be complete before the first record: entryTotal_ decides on the scratch
        // file and the widths of the node fields, anchorTotal_ gives the range of the progress.
        entryTotal_ += source->anchors->total();
        anchorTotal_ += source->anchors->count();
        source->anchors->releaseStreams();
    }
    if (entryTotal_ > kSpillEntries) {
        spill_ = std::make_unique<ScratchStream>(folder, os::String::format(u"mindex%p.tmp",
                                                                            static_cast<const void*>(this)));
        // This word also keeps position 0 occupied. A spillPosition of 0 means that a trigram has
        // no chunk yet, so no chunk may start there.
        writeWord(spill_->out(), static_cast<std::uint32_t>(trigrams_.size()));
        spilled_ = true;
    }
    // Nodes are made during the same walk as entries but lie behind them in the section, so they
    // wait here until the last entry is out.
    nodeBuffer_ = std::make_unique<os::SwapOutputStream>(folder, kNodeBufferInMemory);

    // Bit 1 asks for positions, bit 2 for boxes and bit 8 for the flag, which is written only
    // along with positions. The same flags go into the section's header, where they tell which
    // fields an entry has.
    positions_ = (flags & 1) != 0;
    boxes_ = (flags & 2) != 0;
    flagBit_ = (flags & 8) != 0;
    extraWidth_ = os::bitLength(mapCount_);

    if (progress) progress->setInputRange(0, static_cast<std::int32_t>(anchorTotal_));
    if (summary_) {
        summary_->setTypes(types_);
        summary_->writeWidths();
    }

    // The start of the section, and its lowest position. The header gives every part as a distance
    // back from p, so p - d is the largest of them.
    const std::int64_t d = out.tell();
    writeCharTable(out);
    buildPairTable();

    bits_ = std::make_unique<Bits>(out, *nodeBuffer_);
    // Must add up the same fields that writeEntries writes. With 20 bits of id, 6 of type, 2 of
    // class, 4 of extra, 31 for each coordinate and the flag, an entry takes 95 bits.
    std::uint32_t width = idWidth_ + typeIndexWidth_ + classIndexWidth_ + extraWidth_;
    if (positions_) width += xWidth_ + yWidth_ + (flagBit_ ? 1 : 0);
    if (boxes_) width += 2 * (xWidth_ + yWidth_);
    if (width > 255) overflow(u"name entries wider than 255 bits");
    entryWidth_ = width;

    // The widths head the node data, so they go into the node buffer before the walk adds the
    // first node.
    writeNodeWidths();
    buildAll(progress);
    spillAll(true, true);
    // Without this, the last bits of both streams would be missing when the positions below are
    // taken. The entry header follows the entries because their count is known only now.
    bits_->entries.flush();
    bits_->nodes.flush();
    bits_.reset();

    const std::int64_t e = out.tell();
    writeEntryHeader(out);

    const std::int64_t b = out.tell();
    {
        std::unique_ptr<os::InputStream> nodes(nodeBuffer_->toInputStream());
        if (nodes) os::copyStream(out, *nodes, nodes->size(), kScratchCopyChunk);
    }
    if (spill_) spill_->finishWriting();

    const std::int64_t h = out.tell();
    std::uint64_t c = 0;
    // Must come before the trigram and anchor tables: it gives the trigrams their final numbers
    // and leaves their order in trigramOrder_.
    writePostings(out, c);
    const std::int64_t a = out.tell();
    writeTrigramTable(out);
    const std::uint64_t g = writeRunTable(out);
    const std::int64_t f = out.tell();
    writeAnchorTable(out);

    const std::int64_t p = out.tell();
    writeWord(out, NameSearchIndex::kMagic);
    writeWord(out, NameSearchIndex::kNewestVersion);
    const std::uint64_t span = static_cast<std::uint64_t>(p - d);
    // The limit keeps w at 31 or less, which fits the 5 bits it is written in.
    if (span > 0x7FFFFFFFu) overflow(u"name-search section larger than its offsets can address");
    const std::uint32_t w = os::bitLength(static_cast<std::uint32_t>(span));
    os::BitWriter header(out);
    header.write(8, flags & 0xFF);
    header.write(5, w);
    // The order of the eight is fixed by the format. With p = 1000 and d = 200 the span is 800 and
    // w is 10; a part at 700 is stored as 300. Distances keep the section valid wherever it is
    // copied.
    for (std::uint64_t at :
         {static_cast<std::uint64_t>(a), static_cast<std::uint64_t>(b), c, static_cast<std::uint64_t>(d),
          static_cast<std::uint64_t>(e), static_cast<std::uint64_t>(f), g, static_cast<std::uint64_t>(h)})
        header.write(w, static_cast<std::uint32_t>(static_cast<std::uint64_t>(p) - at));
    header.flush();

    finishBuild();
    return static_cast<std::uint64_t>(p);
}

void SearchIndexBuilder::finishBuild() {
    // The writers refer to nodeBuffer_ and to the output, so they go before the buffer does.
    bits_.reset();
    sources_.clear();
    spill_.reset();
    nodeBuffer_.reset();
    charMap_.clear();
    charMap_.shrink_to_fit();
    pairs_.clear();
    pending_.clear();
    runs_.clear();
    runBlocks_.clear();
    anchors_.clear();
    path_.clear();
    extraKeys_.clear();
    out_ = nullptr;
}

void SearchIndexBuilder::writeCharTable(os::OutputStream& out) {
    if (chars_.empty()) return;
    // One slot for each UTF-16 unit, with 0xFFFF for characters the table lacks. It turns a
    // character into its stored number in one step, and must be filled before the walk starts.
    charMap_.assign(0x10000, 0xFFFF);
    for (std::size_t i = 0; i < chars_.size(); ++i) charMap_[chars_[i]] = static_cast<std::uint16_t>(i);
    os::BitWriter bits(out);
    bits.write(16, static_cast<std::uint32_t>(chars_.size()));
    for (char16_t ch : chars_) bits.write(16, ch);
    bits.flush();
}

void SearchIndexBuilder::buildPairTable() {
    // The records are sorted and distinct, so a binary search finds a key
    // without a characterCount-squared table (which a section with many
    // distinct characters could not afford).
    trigrams_.shrink_to_fit();
    charWidth_ = os::bitLength(static_cast<std::uint32_t>(chars_.size()));
    // pending_ runs parallel to trigrams_: the same index means the same key in both, so they have
    // to grow together.
    pending_.assign(trigrams_.size(), PendingPostings{});
}

// Returns the index of a key in trigrams_, adding it when the walk meets one that no source
// listed.
std::uint32_t SearchIndexBuilder::findOrAddTrigram(const char16_t key[3]) {
    const std::uint64_t wanted = trigramKey(key[0], key[1], key[2]);
    // Keys added below lie behind the sorted part; only the sorted part
    // is searched here.
    const auto sortedEnd =
        trigrams_.begin() + static_cast<std::ptrdiff_t>(trigrams_.size() - extraKeys_.size());
    auto at =
        std::lower_bound(trigrams_.begin(), sortedEnd, wanted, [](const TrigramRecord& r, std::uint64_t k) {
            return trigramKey(r.c1, r.c2, r.c3) < k;
        });
    if (at != sortedEnd && trigramKey(at->c1, at->c2, at->c3) == wanted)
        return static_cast<std::uint32_t>(at - trigrams_.begin());
    auto known = extraKeys_.find(wanted);
    if (known != extraKeys_.end()) return known->second;
    TrigramRecord fresh;
    fresh.c1 = key[0];
    fresh.c2 = key[1];
    fresh.c3 = key[2];
    const auto index = static_cast<std::uint32_t>(trigrams_.size());
    // Appended, not put in its sorted place, because path_, anchors_ and the level segments hold
    // indices that an insertion would shift. writePostings sorts out the order at the end.
    trigrams_.push_back(fresh);
    pending_.emplace_back();
    extraKeys_.emplace(wanted, index);
    return index;
}

// Merges the sources by their anchors. Each round takes the smallest trigram any source stands at
// and builds one subtree from all the sources that share it. With A at "abc" then "mai" and B at
// "mai", the first round has A alone and the second has both. This relies on ascending anchors
// within a source.
void SearchIndexBuilder::buildAll(os::ProgressBase* progress) {
    path_.reserve(64);
    std::vector<Source*> open;
    for (std::unique_ptr<Source>& s : sources_) open.push_back(s.get());
    std::uint32_t done = 0;
    std::vector<Cursor> group;
    for (;;) {
        open.erase(std::remove_if(open.begin(), open.end(),
                                  [](Source* s) {
                                      if (!s->anchors->atEnd()) return false;
                                      s->anchors.reset();
                                      return true;
                                  }),
                   open.end());
        if (open.empty()) break;
        // Above any key, since keys have 48 bits.
        std::uint64_t smallest = ~0ull;
        for (Source* s : open) {
            const char16_t* t = s->anchors->trigram();
            smallest = std::min(smallest, trigramKey(t[0], t[1], t[2]));
        }
        std::uint32_t anchors = 0;
        for (Source* s : open) {
            const char16_t* t = s->anchors->trigram();
            if (trigramKey(t[0], t[1], t[2]) != smallest) continue;
            // The cursor is made before next() moves the anchor on.
            Cursor cursor = s->anchors->createCursor(false);
            if (!cursor) throw os::FormatException(u"Name index without cursors");
            group.push_back(std::move(cursor));
            s->anchors->next();
            s->anchors->releaseStreams();
            ++anchors;
        }
        // No level lies above this one, so its node must not be folded into a parent: hence the
        // first false.
        buildLevel(0, group, false, false);
        spillAll(false, true);
        group.clear();
        path_.clear();
        if (progress) progress->setValue(static_cast<std::int32_t>(done));
        done += anchors;
    }
}

// Gathers what the cursors of one bucket hold for ch: their entries, and a cursor for each child,
// which become the group of the next level. duplicates is set when a source repeats a character
// among neighbouring siblings, and tells that level to step through them.
void SearchIndexBuilder::collectNode(std::vector<Cursor>& bucket, char16_t ch, bool duplicateSiblings,
                                     std::vector<NameIndexEntry>& entries, std::vector<Cursor>& children,
                                     bool& duplicates) {
    for (Cursor& cursor : bucket) {
        for (bool first = true;; first = false) {
            if (!first) {
                // The siblings that repeat this character in a damaged
                // source were not cloned one level up; they join here.
                if (!duplicateSiblings || !cursor->nextSibling(true) || cursor->character() != ch) break;
            }
            cursor->entriesHere(entries);
            Cursor below = cursor->clone();
            if (below->descend(true)) {
                bool havePrevious = false;
                char16_t previous = 0;
                do {
                    const char16_t c = below->character();
                    if (havePrevious && c == previous) {
                        duplicates = true;
                    } else {
                        // Counted once for each child cursor handed down. A source with a node
                        // limit of 1000 adds 1001 * 15 = 15015 to the budget, so children that are
                        // reached again and again end in an exception instead of an endless walk.
                        if (++placesWalked_ > placeBudget_)
                            throw os::FormatException(u"Name index walks more places than it holds");
                        children.push_back(below->clone());
                    }
                    previous = c;
                    havePrevious = true;
                } while (below->nextSibling(true));
            }
            below->releaseStreams();
            if (!duplicateSiblings) break;
        }
        cursor->releaseStreams();
        cursor.reset();
    }
}

// Builds the siblings at one depth, children first, and returns the number of the first one. When
// the single sibling was folded into its parent's run, no node is written and the result is the
// first child below it, or -1, so the parent links straight to that.
std::int64_t SearchIndexBuilder::buildLevel(std::uint32_t depth, std::vector<Cursor>& group,
                                            bool parentHasNoEntries, bool duplicateSiblings) {
    if (depth > kMaxDepth) throw os::FormatException(u"Name index deeper than any name");

    // Buckets by the character of each cursor's position, in ascending
    // character order; cursors keep the order of the group within a bucket.
    std::vector<std::pair<char16_t, std::size_t>> order;
    order.reserve(group.size());
    for (std::size_t i = 0; i < group.size(); ++i) order.emplace_back(group[i]->character(), i);
    std::stable_sort(order.begin(), order.end(),
                     [](const auto& x, const auto& y) { return x.first < y.first; });
    std::vector<std::pair<std::size_t, std::size_t>> buckets;  // [begin, end) of order
    for (std::size_t i = 0; i < order.size();) {
        std::size_t j = i + 1;
        while (j < order.size() && order[j].first == order[i].first) ++j;
        buckets.emplace_back(i, j);
        i = j;
    }

    Level level;
    std::int64_t reported = -1;
    for (const auto& [begin, end] : buckets) {
        std::vector<Cursor> bucket;
        for (std::size_t k = begin; k < end; ++k) bucket.push_back(std::move(group[order[k].second]));
        const char16_t ch = order[begin].first;

        if (summary_) summary_->clearDepth(depth);
        char16_t key[3];
        // Read now because collectNode releases the cursors. The window is the trigram that ends
        // on this node's character.
        std::memcpy(key, bucket.front()->window(), sizeof key);
        const std::uint32_t k = findOrAddTrigram(key);
        const std::uint16_t charIndex = charMap_[key[2]];
        if (charIndex == 0xFFFF) throw os::FormatException(u"Name index character outside its table");
        // Own entries are written before those of the children, so a subtree's entries form one
        // unbroken range that starts here.
        const std::uint32_t firstEntry = entriesWritten_;

        std::vector<NameIndexEntry> entries;
        std::vector<Cursor> children;
        bool duplicates = false;
        collectNode(bucket, ch, duplicateSiblings, entries, children, duplicates);
        bucket.clear();

        const std::size_t pathStart = path_.size();
        path_.push_back(k);
        if (!entries.empty()) writeEntries(entries, depth);

        std::int64_t firstChild = -1;
        if (!children.empty()) firstChild = buildLevel(depth + 1, children, entries.empty(), duplicates);
        reported = firstChild;

        const std::uint32_t entryCount = entriesWritten_ - firstEntry;
        std::uint32_t summaryIndex = 0;
        if (summary_) {
            // Taken after the children are built, since they have merged their types into this
            // depth by then. The result is passed on to the parent's depth in turn.
            summaryIndex = summary_->summaryFor(depth, firstEntry, entryCount);
            if (depth > 0) summary_->mergeDepth(depth - 1, depth);
        }

        const std::size_t appended = path_.size() - pathStart;
        // For a lone name with the keys abc, bcd, cde and def, the lower three stay on the path
        // and depth 0 writes one node with all four. In a chain of 20 keys the lowest 15 become a
        // node of their own, and the five above them form a second one.
        if (parentHasNoEntries && buckets.size() == 1 && appended < kMaxSegment) {
            // A single child below a node without names of its own: its
            // keys stay on the path and become the parent's run.
            continue;
        }
        Node node;
        node.firstEntry = firstEntry;
        node.entryCount = entryCount;
        node.summary = summaryIndex;
        node.firstChild = firstChild;
        node.charIndex = charIndex;
        node.segmentStart = static_cast<std::uint32_t>(level.segments.size());
        node.segmentLength = static_cast<std::uint32_t>(std::min<std::size_t>(appended, kMaxSegment));
        level.segments.insert(level.segments.end(), path_.begin() + static_cast<std::ptrdiff_t>(pathStart),
                              path_.begin() + static_cast<std::ptrdiff_t>(pathStart + node.segmentLength));
        // Leaves just the ancestors' keys on the path, which the word-start test further down
        // depends on.
        path_.resize(pathStart);
        level.nodes.push_back(node);
    }
    if (level.nodes.empty()) return reported;

    const std::uint32_t firstNode = nodesWritten_;
    for (std::size_t j = 0; j < level.nodes.size(); ++j) {
        Node& node = level.nodes[j];
        const std::uint64_t n64 = static_cast<std::uint64_t>(nodesWritten_) + j;
        if (n64 > kNodeMask) overflow(u"more name index nodes than a posting can name");
        const auto n = static_cast<std::uint32_t>(n64);
        // Children are written before their parent, so the distance is at least 1 and 0 is free to
        // mean no child. Node 12 with its first child at 9 stores 3.
        node.childOffset = node.firstChild < 0 ? 0 : static_cast<std::uint32_t>(n - node.firstChild);
        const std::uint32_t key = level.segments[node.segmentStart];
        if (node.segmentLength > 1)
            addRun(node, n, &level.segments[node.segmentStart], node.segmentLength - 1);
        // A key starts a word when the key before it begins with a separator and it does not
        // itself. At depth 0 it gets a posting in either case, so every anchor's trigram is
        // listed.
        const bool afterSeparator = path_.empty() || separator(trigrams_[path_.back()].c1);
        if (afterSeparator && (!separator(trigrams_[key].c1) || depth == 0))
            addPosting(key, n, 0, node.firstEntry);
        // Written in node order, one for each node, so the summary record of node n is the n-th.
        if (summary_) summary_->writeNodeRecord(node.summary);
        if (depth == 0) {
            trigrams_[key].number = 0;
            anchors_.emplace_back(n, key);
        }
    }
    if (summary_) summary_->dropFrom(level.nodes.front().summary);
    // The file holds no sibling count; this bit ends the row.
    level.nodes.back().lastSibling = true;
    writeNodes(level);
    spillAll(false, false);
    return firstNode;
}

void SearchIndexBuilder::writeEntries(const std::vector<NameIndexEntry>& entries, std::uint32_t depth) {
    os::BitWriter& bits = bits_->entries;
    for (const NameIndexEntry& e : entries) {
        const std::uint32_t type = (e.group << 24) | (e.code & 0xFFFFFF);
        auto t = std::lower_bound(types_.begin(), types_.end(), type);
        // The tables were merged from what the sources declare. An entry outside them has no
        // number to be written with, so the build stops.
        if (t == types_.end() || *t != type)
            throw os::FormatException(u"Name index entry of an unknown type");
        auto c = std::lower_bound(classes_.begin(), classes_.end(), e.cls);
        if (c == classes_.end() || *c != e.cls)
            throw os::FormatException(u"Name index entry of an unknown class");
        // The order and widths of these writes are the entry's layout. A field added or dropped
        // here has to be matched in the width sum in build.
        bits.write(idWidth_, e.id);
        if (positions_) {
            bits.write(xWidth_, static_cast<std::uint32_t>(e.x));
            bits.write(yWidth_, static_cast<std::uint32_t>(e.y));
            if (flagBit_) bits.write(1, e.flag != 0 ? 1 : 0);
        }
        if (boxes_) {
            bits.write(xWidth_, static_cast<std::uint32_t>(e.x0));
            bits.write(yWidth_, static_cast<std::uint32_t>(e.y0));
            bits.write(xWidth_, static_cast<std::uint32_t>(e.x1));
            bits.write(yWidth_, static_cast<std::uint32_t>(e.y1));
        }
        bits.write(typeIndexWidth_, static_cast<std::uint32_t>(t - types_.begin()));
        bits.write(classIndexWidth_, static_cast<std::uint32_t>(c - classes_.begin()));
        bits.write(extraWidth_, e.extra);
        if (summary_) summary_->addEntryType(depth, type);
    }
    entriesWritten_ += static_cast<std::uint32_t>(entries.size());
}

void SearchIndexBuilder::addPosting(std::uint32_t trigram, std::uint32_t node, std::uint32_t runPosition,
                                    std::uint32_t firstEntry) {
    PendingPostings& list = pending_[trigram];
    // Node 5 at run position 2 becomes (2 << 26) | 5 = 0x08000005. Position 0 is the node's own
    // key.
    list.items.push_back(IndexPosting{(node & kNodeMask) | (runPosition << kNodeBits), firstEntry});
    // Any value but -1 marks the trigram as used. writePostings leaves unused ones out and
    // replaces the mark with the real number.
    trigrams_[trigram].number = 0;
    ++postingsSinceSpill_;
    // Spilled postings count too, because the width of every list's count comes from the longest
    // complete list.
    largestPostingList_ = std::max(largestPostingList_, trigrams_[trigram].spilledCount +
                                                            static_cast<std::uint32_t>(list.items.size()));
}

// keys[0] is the node's own key and the run is keys[1] to keys[length]. From abc, bcd, cde, def
// with length 3 it keeps the last characters, d, e and f.
void SearchIndexBuilder::addRun(Node& node, std::uint32_t nodeIndex, const std::uint32_t* keys,
                                std::uint32_t length) {
    RunRecord run;
    run.firstEntry = node.firstEntry;
    run.entryCount = node.entryCount;
    run.chars.reserve(length);
    for (std::uint32_t i = 1; i <= length; ++i) run.chars.push_back(charMap_[trigrams_[keys[i]].c3]);
    runs_.push_back(std::move(run));
    // Numbers run on across spills: after 4097 spilled runs the next one is 4097 + 1 - 1 = 4097.
    // writeRunTable has to list the runs in this same order.
    node.run = static_cast<std::int64_t>(runsSpilled_) + static_cast<std::int64_t>(runs_.size()) - 1;
    // A word that starts inside the run is found from its first trigram,
    // including one whose trigram ends on the run's first character.
    for (std::uint32_t i = 1; i <= length; ++i) {
        // In "Am Markt" the key " Ma" begins with a space and the next key, "Mar", does not, so
        // "Mar" gets a posting at its position in the run.
        if (separator(trigrams_[keys[i - 1]].c1) && !separator(trigrams_[keys[i]].c1))
            addPosting(keys[i], nodeIndex, i, node.firstEntry);
    }
}

void SearchIndexBuilder::writeNodeWidths() {
    const auto total = static_cast<std::uint32_t>(std::min<std::uint64_t>(entryTotal_, 0xFFFFFFFFu));
    // The field also carries run numbers, so it is wider than the entries alone need. A total of
    // 1000 gives 15 bits here and 10 for the count.
    firstEntryWidth_ = os::bitLength(total) + 5;
    entryCountWidth_ = std::min(os::bitLength(total), firstEntryWidth_);
    const std::int32_t limit = childOffsetLimit();
    // The tuning limit sets the width unless the entry total allows less. With a limit of 1000000
    // (20 bits) and 1000 entries, 64000 needs 16 bits and wins. writeNodes throws if an offset
    // does not fit after all.
    childOffsetWidth_ =
        std::min(os::bitLength(static_cast<std::uint32_t>(std::max(limit, 0))), widthOf(entryTotal_ * 64));
    os::BitWriter& bits = bits_->nodes;
    for (std::uint32_t width :
         {charWidth_, firstEntryWidth_, entryCountWidth_, childOffsetWidth_, childOffsetWidth_})
        bits.write(8, width);
}

void SearchIndexBuilder::writeNodes(const Level& level) {
    os::BitWriter& bits = bits_->nodes;
    for (const Node& node : level.nodes) {
        // A run node gives the run's number in place of its first entry; its true entry range has
        // moved to the run's record.
        const std::uint64_t first = node.run >= 0 ? static_cast<std::uint64_t>(node.run) : node.firstEntry;
        const std::uint32_t count = node.run >= 0 ? 0 : node.entryCount;
        // Tested before checkRange so that too many runs is reported as a limit and not as a
        // damaged source.
        if (node.run >= 0 && !fits(first, firstEntryWidth_)) overflow(u"more name runs than a node can name");
        checkRange(first, count, firstEntryWidth_, entryCountWidth_);
        if (!fits(node.childOffset, childOffsetWidth_))
            overflow(u"name index child offset wider than its field");
        bits.write(charWidth_, node.charIndex);
        bits.write(firstEntryWidth_, static_cast<std::uint32_t>(first));
        bits.write(entryCountWidth_, count);
        bits.write(childOffsetWidth_, node.childOffset);
        bits.write(1, node.lastSibling ? 1 : 0);
        largestChildOffset_ = std::max(largestChildOffset_, node.childOffset);
    }
    // Raised after the whole row, since buildLevel numbered its nodes from the old value.
    nodesWritten_ += static_cast<std::uint32_t>(level.nodes.size());
}

void SearchIndexBuilder::writeEntryHeader(os::OutputStream& out) {
    os::BitWriter bits(out);
    // The records written, which is every source entry below an anchor: a
    // count that disagreed with them would misplace the whole table.
    bits.write(32, entriesWritten_);
    // The type count shares the width of one type; widths taken from the
    // values can be too narrow for it.
    const std::uint32_t countBits = os::bitLength(static_cast<std::uint32_t>(types_.size()));
    // Eight types with the values 0 to 7 fit a group width of 1 and a code width of 2, but their
    // count, 8, needs four bits, so codeWidth_ becomes 3. This has to happen before the widths are
    // written.
    if (groupWidth_ + codeWidth_ < countBits) codeWidth_ = countBits - groupWidth_;
    // The 5-bit fields cannot hold 32, so a full-width coordinate is stored as 0.
    for (std::uint32_t width : {idWidth_, xWidth_ % 32, yWidth_ % 32, groupWidth_, codeWidth_})
        bits.write(5, width);
    const std::uint32_t typeCountWidth = groupWidth_ + codeWidth_;
    bits.write(typeCountWidth, static_cast<std::uint32_t>(types_.size()));
    for (std::uint32_t type : types_) {
        bits.write(groupWidth_, type >> 24);
        bits.write(codeWidth_, type & 0xFFFFFF);
    }
    if (classes_.size() > 255) overflow(u"more than 255 name classes");
    bits.write(8, static_cast<std::uint32_t>(classes_.size()));
    for (std::uint16_t cls : classes_) bits.write(16, cls);
    bits.flush();
}

// Writes one posting list for each used trigram, then a directory with the lists' places, and
// returns the directory's position through the parameter. A list joins the chunks in the scratch
// file with what is still in memory.
void SearchIndexBuilder::writePostings(os::OutputStream& out, std::uint64_t& directory) {
    const std::uint32_t countWidth = os::bitLength(largestPostingList_);
    const std::uint32_t nodeWidth = os::bitLength(nodesWritten_);

    // Keys met inside names were appended behind the sorted records; the
    // table is numbered in key order so that a binary search finds them all.
    std::vector<std::uint32_t> order;
    for (std::uint32_t i = 0; i < trigrams_.size(); ++i)
        if (trigrams_[i].number != -1) order.push_back(i);
    std::sort(order.begin(), order.end(),
              [this](std::uint32_t x, std::uint32_t y) { return trigramLess(trigrams_[x], trigrams_[y]); });
    for (std::size_t i = 0; i < order.size(); ++i) trigrams_[order[i]].number = static_cast<std::int32_t>(i);

    const std::int64_t firstList = out.tell();
    std::vector<std::uint64_t> listAt(order.size());
    std::vector<IndexPosting> postings;
    for (std::size_t i = 0; i < order.size(); ++i) {
        TrigramRecord& record = trigrams_[order[i]];
        PendingPostings& pending = pending_[order[i]];
        listAt[i] = static_cast<std::uint64_t>(out.tell());
        postings.assign(record.spilledCount, IndexPosting{});
        std::size_t end = postings.size();
        // Chunks are linked from the newest back to the oldest, so the array is filled from its
        // end. After spills of 10 and then 12 postings, the 12 go to places 10 to 21 and the 10 to
        // places 0 to 9.
        for (std::uint32_t chunk = record.spillPosition; chunk != 0;) {
            std::unique_ptr<os::InputStream> in = spill_->read(chunk, 0);
            const std::uint32_t previous = in->readUInt32();
            const std::uint32_t count = in->readUInt32();
            // More postings than are left would write in front of the array.
            if (count > end) throw os::IOException(u"IO Exception");
            end -= count;
            for (std::uint32_t k = 0; k < count; ++k) {
                postings[end + k].word = in->readUInt32();
                postings[end + k].firstEntry = in->readUInt32();
            }
            chunk = previous;
        }
        postings.insert(postings.end(), pending.items.begin(), pending.items.end());
        pending.items.clear();
        pending.items.shrink_to_fit();
        // Sorted by first entry. On a tie the higher node comes first, which puts an ancestor
        // before its descendants because parents are numbered after their children. Within one
        // node the earlier run position leads.
        std::sort(postings.begin(), postings.end(), [](const IndexPosting& x, const IndexPosting& y) {
            if (x.firstEntry != y.firstEntry) return x.firstEntry < y.firstEntry;
            if ((x.word & kNodeMask) != (y.word & kNodeMask))
                return (x.word & kNodeMask) > (y.word & kNodeMask);
            return (x.word >> kNodeBits) < (y.word >> kNodeBits);
        });
        // A writer for each list, flushed at its end, makes every list start on a whole byte, as
        // the positions in listAt require.
        os::BitWriter bits(out);
        bits.write(countWidth, static_cast<std::uint32_t>(postings.size()));
        for (const IndexPosting& posting : postings) {
            bits.write(nodeWidth, posting.word & kNodeMask);
            bits.write(4, posting.word >> kNodeBits);
        }
        bits.flush();
    }

    directory = static_cast<std::uint64_t>(out.tell());
    const std::uint64_t span = directory - static_cast<std::uint64_t>(firstList);
    if (span > 0xFFFFFFFFu) overflow(u"posting lists larger than their directory can address");
    const std::uint32_t offsetWidth = os::bitLength(static_cast<std::uint32_t>(span));
    os::BitWriter bits(out);
    bits.write(8, nodeWidth);
    bits.write(8, countWidth);
    bits.write(8, offsetWidth);
    // Distances back from the directory: with the directory at 500, a list at 380 is stored as
    // 120.
    for (std::uint64_t at : listAt) bits.write(offsetWidth, static_cast<std::uint32_t>(directory - at));
    bits.flush();
    trigramOrder_ = std::move(order);
}

void SearchIndexBuilder::writeTrigramTable(os::OutputStream& out) {
    os::BitWriter bits(out);
    bits.write(32, static_cast<std::uint32_t>(trigramOrder_.size()));
    bits.write(8, charWidth_);
    // The same order as the posting lists, so the n-th trigram belongs to the n-th place in the
    // directory.
    for (std::uint32_t i : trigramOrder_) {
        const TrigramRecord& record = trigrams_[i];
        for (char16_t ch : {record.c1, record.c2, record.c3}) {
            const std::uint16_t index = charMap_[ch];
            // buildLevel checks just the last character of a key, so the first two of a key added
            // during the walk are checked here.
            if (index == 0xFFFF) throw os::FormatException(u"Name index character outside its table");
            bits.write(charWidth_, index);
        }
    }
    bits.flush();
}

// Serves both the scratch file and the final table. Offsets count from where the block starts, so
// a spilled block can be copied as it is.
void SearchIndexBuilder::writeRunRecords(os::OutputStream& out, std::vector<RunRecord>& runs) {
    const std::int64_t start = out.tell();
    os::BitWriter bits(out);
    for (RunRecord& run : runs) {
        checkRange(run.firstEntry, run.entryCount, firstEntryWidth_, entryCountWidth_);
        run.offset = static_cast<std::uint32_t>(out.tell() - start);
        bits.write(firstEntryWidth_, run.firstEntry);
        bits.write(entryCountWidth_, run.entryCount);
        bits.write(4, static_cast<std::uint32_t>(run.chars.size()));
        for (std::uint16_t ch : run.chars) bits.write(charWidth_, ch);
        // Flushed after each record so that the next one starts on a whole byte and tell() gives
        // its offset.
        bits.flush();
    }
}

std::uint64_t SearchIndexBuilder::writeRunTable(os::OutputStream& out) {
    const std::int64_t start = out.tell();
    std::vector<std::uint64_t> recordAt;
    recordAt.reserve(runsSpilled_ + runs_.size());
    // Spilled blocks first, in the order they were made, then the runs in memory: this reproduces
    // the numbers addRun gave out.
    for (RunBlock& block : runBlocks_) {
        block.output = static_cast<std::uint64_t>(out.tell());
        // read takes length 0 as everything to the end, so an empty block must not get there.
        if (block.length > 0) {
            std::unique_ptr<os::InputStream> in = spill_->read(block.spill, block.length);
            os::copyStream(out, *in, block.length, kScratchCopyChunk);
        }
        // A block at 100 with 40 bytes of records and 3 runs has its offsets at 140, in 12 bytes.
        std::unique_ptr<os::InputStream> offsets =
            spill_->read(static_cast<std::uint64_t>(block.spill) + block.length, 4 * block.count);
        for (std::uint32_t k = 0; k < block.count; ++k)
            recordAt.push_back(block.output + offsets->readUInt32());
    }
    const auto lastBlock = static_cast<std::uint64_t>(out.tell());
    writeRunRecords(out, runs_);
    for (const RunRecord& run : runs_) recordAt.push_back(lastBlock + run.offset);

    const auto g = static_cast<std::uint64_t>(out.tell());
    const std::uint64_t span = g - static_cast<std::uint64_t>(start);
    if (span > 0xFFFFFFFFu) overflow(u"name runs larger than their table can address");
    const std::uint32_t offsetWidth = os::bitLength(static_cast<std::uint32_t>(span));
    os::BitWriter bits(out);
    bits.write(32, static_cast<std::uint32_t>(recordAt.size()));
    bits.write(5, offsetWidth);
    for (std::uint64_t at : recordAt) bits.write(offsetWidth, static_cast<std::uint32_t>(g - at));
    bits.flush();
    return g;
}

void SearchIndexBuilder::writeAnchorTable(os::OutputStream& out) {
    // Real atlases can have more word-start anchors than the 16-bit count
    // holds; a masked count would hide most of them from every search.
    if (anchors_.size() > 0xFFFF) overflow(u"more than 65535 name anchors");
    const std::uint32_t trigramWidth = os::bitLength(static_cast<std::uint32_t>(trigramOrder_.size()));
    const std::uint32_t nodeWidth = os::bitLength(nodesWritten_);
    os::BitWriter bits(out);
    bits.write(16, static_cast<std::uint32_t>(anchors_.size()));
    bits.write(5, trigramWidth);
    bits.write(5, nodeWidth);
    for (const auto& [node, trigram] : anchors_) {
        // The trigram's number in the written table, not its index in trigrams_, which still has
        // the unused keys and the late ones at the end.
        bits.write(trigramWidth, static_cast<std::uint32_t>(trigrams_[trigram].number));
        bits.write(nodeWidth, node);
    }
    bits.flush();
}

// --- Spilling -------------------------------------------------------------

void SearchIndexBuilder::spillPostings(bool force) {
    if (postingsSinceSpill_ <= kSpillPostingsAfter && !force) return;
    // Reset even without a scratch file, so the next test waits for another 4096 postings.
    postingsSinceSpill_ = 0;
    if (!spill_) return;
    os::OutputStream& out = spill_->out();
    for (std::size_t i = 0; i < trigrams_.size(); ++i) {
        PendingPostings& list = pending_[i];
        if (list.items.empty() || (!force && list.items.size() <= kSpillVectorAbove)) continue;
        const std::int64_t at = out.tell();
        if (at > 0xFFFFFFFFll) overflow(u"name index scratch file beyond 4 GiB");
        TrigramRecord& record = trigrams_[i];
        // Links this chunk to the one before. If a trigram's chunks lie at 4 and 100, the one at
        // 100 begins with 4 and the one at 4 begins with 0, which ends the chain.
        writeWord(out, record.spillPosition);
        writeWord(out, static_cast<std::uint32_t>(list.items.size()));
        for (const IndexPosting& posting : list.items) {
            writeWord(out, posting.word);
            writeWord(out, posting.firstEntry);
        }
        // Grows by what leaves the list in memory, so the sum that addPosting takes for
        // largestPostingList_ stays right.
        record.spilledCount += static_cast<std::uint32_t>(list.items.size());
        record.spillPosition = static_cast<std::uint32_t>(at);
        list.items.clear();
    }
}

void SearchIndexBuilder::spillRuns(bool force) {
    if (!spill_ || runs_.empty()) return;
    if (runs_.size() <= kSpillRunsAbove && !force) return;
    os::OutputStream& out = spill_->out();
    const std::int64_t at = out.tell();
    if (at > 0xFFFFFFFFll) overflow(u"name index scratch file beyond 4 GiB");
    writeRunRecords(out, runs_);
    RunBlock block;
    block.spill = static_cast<std::uint32_t>(at);
    block.length = static_cast<std::uint32_t>(out.tell() - at);
    block.count = static_cast<std::uint32_t>(runs_.size());
    // The offsets follow the records directly, where writeRunTable looks for them; the padding
    // comes after both.
    for (const RunRecord& run : runs_) writeWord(out, run.offset);
    padTo4(out);
    runBlocks_.push_back(block);
    // Raised as runs_ is emptied, which keeps the numbers of later runs going on without a gap.
    runsSpilled_ += block.count;
    runs_.clear();
}

void SearchIndexBuilder::spillAll(bool force, bool betweenGroups) {
    spillPostings(force);
    spillRuns(force);
    // Summary records are dropped only where no level still waits for
    // them: levels being built hold their nodes' summary numbers.
    if (summary_ && spill_ && betweenGroups) summary_->reset();
}

}  // namespace search
