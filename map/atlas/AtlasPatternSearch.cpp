// The atlas's searches over the name tables that its groups carry, and the
// questions about an object's children that only the maps holding it can
// answer.
//
// A group's name table starts with a packed table header; its records are
// the group's objects (the header's fields give the record layout, below).
// When the group's attribute version byte is below the record count, the
// table is indexed: behind the records follow a kind mask and, per kind, the
// position of a name index whose hit codes name records of the table (a
// language index in the low bits, the record index above it).  Otherwise the
// records are matched one by one against the query.
//
// Record layout from the header: flag bit 0 a position and flag bit 1 bounds
// (x with width C, y with width D, both stored less values A and B); then
// the kind (width F), the map's position in the group (G), the object id
// (H), the child table offset (width J, stored less value I) and, with flag
// bit 2, a detail byte (width L, stored less K).
//
// A child table (at an object's child table offset in its group file) lists
// where the object lives in the maps: a count c, then per map its position
// in the group (16 bits), the object's id there (32 bits) and the offset of
// its own data (32 bits); for c = 1 only the offset is stored and the rest
// is the object's own.
#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include "base/streams/DataReader.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/text/LocalizedNames.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "base/text/TextMatch.h"
#include "map/atlas/Atlas.h"
#include "map/atlas/PackedTableHeader.h"
#include "map/formats/StreamHolder.h"
#include "map/formats/VectorMapBase.h"
#include "map/formats/indexes/MapContentReader.h"
#include "map/formats/objects/FoundObject.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/MapObjectSources.h"
#include "map/formats/objects/ObjectRecordTable.h"
#include "map/formats/objects/SubObjectFilter.h"
#include "map/sections/NameTokenReader.h"

namespace map {

namespace {

// Runs name queries over the group files and visits an object's data in the maps that hold it. One
// AtlasPatternSearch serves one call on the atlas. For a query it picks the groups' tables or the
// parent's child tables, sends each opened table down an indexed or a plain path, gathers the
// lists by kind as whole or further matches, and joins them into one merged source. For children
// it walks the object's chain, keeps a map taken while it is visited, and either collects matches
// or stops at the first map that has data. Both searches heed the restriction set on the atlas.
constexpr std::uint32_t kKinds = Atlas::kNameTableKinds;
// The order in which the kinds' lists join a result set.  Kind 21 has no
// place of its own in the set's order; its lists join before kind 20 rather
// than being made for nothing.
constexpr std::array<std::uint8_t, kKinds> kJoinOrder = {21, 20, 19, 18, 17, 16, 15, 14, 13, 12, 11, 10,
                                                         9,  8,  7,  6,  5,  4,  3,  2,  1,  0,  22, 23};
// A code of the first-character list that stands for a blank: names found
// behind the word separator.
constexpr char16_t kSeparatorPartCode = 0xF8FF;
// Written straight after NameTokenReader::kSeparator in searchIndexed; the two characters together
// mark the end of a phrase in the marked query text.
constexpr char16_t kPhraseEnd = 0x1F;
// A parent chain or an ancestry longer than this is damage (a cycle).
constexpr std::uint32_t kMaxChain = 4096;
constexpr std::uint16_t kSubArea = MapObject::kSubArea;

// The number of bits needed to write n: 0 gives 0, 1 gives 1, 4 gives 3. openTable passes the
// highest language index, not the number of languages.
std::uint32_t bitLength(std::uint32_t n) {
    std::uint32_t bits = 0;
    while (n != 0) {
        ++bits;
        n >>= 1;
    }
    return bits;
}

// A seek or skip can leave the position behind the end, where the unsigned subtraction would wrap
// to a huge number; that case counts as 0 bytes.
std::uint64_t bytesLeft(os::InputStream& s) {
    const std::uint64_t size = s.size();
    const auto at = static_cast<std::uint64_t>(s.tell());
    return at > size ? 0 : size - at;
}

// A variable-length number, or false when the stream ends inside it.
bool readVar(os::InputStream& s, std::uint32_t& out) {
    // Seven bits per byte, lowest first, with the top bit set while more bytes follow. The bytes
    // 0x85 0x01 give 5 + (1 << 7) = 133.
    out = 0;
    for (int i = 0; i < 5; ++i) {
        if (bytesLeft(s) == 0) return false;
        const std::uint32_t b = std::uint32_t(s.readByte());
        // Four bytes have filled 28 bits, so the fifth supplies the last four and ends the number
        // whatever its top bit says.
        if (i == 4) {
            out |= b << 28;
            return true;
        }
        out |= (b & 0x7F) << (7 * i);
        if (!(b & 0x80)) return true;
    }
    return true;
}

// The merge order of the atlas's result lists (MapObjectSources.h).
class RankedObjectSet final : public MergingObjectSource {
public:
    // The sets per kind are made with false in addList; the outer set that the caller reads is
    // made with true in takeResults.
    explicit RankedObjectSet(bool markDelivered) : MergingObjectSource(markDelivered) {}

protected:
    int compare(MapObject* a, std::uint8_t va, MapObject* b, std::uint8_t vb) override {
        return compareByRank(a, va, b, vb);
    }
};

// Keeps the objects of the listed maps only.
class MapFilterSource final : public MapObjectSource {
public:
    MapFilterSource(std::unique_ptr<MapObjectSource> inner,
                    std::shared_ptr<const std::vector<std::uint16_t>> maps)
        : inner_(std::move(inner)), maps_(std::move(maps)) {}

    // Pulls from the inner source until an object's map is in the list, so the inner order is
    // kept. Null means that the inner source has run out, not that one object was refused.
    MapObject* next() override {
        current_ = nullptr;
        while (MapObject* o = inner_->next()) {
            if (std::find(maps_->begin(), maps_->end(), o->mapNumber) != maps_->end()) {
                current_ = o;
                break;
            }
        }
        return current_;
    }

private:
    std::unique_ptr<MapObjectSource> inner_;
    std::shared_ptr<const std::vector<std::uint16_t>> maps_;
};

// The hits of one query in a name index, through the name token reader
// (which falls back to the word parts behind the separator for a query that
// starts with a blank).  A first-character list keeps only the names that
// start with one of its characters.
class NameTokenCursor final : public ContentSearchCursor {
public:
    NameTokenCursor(std::unique_ptr<MapContentReader> content, const os::String& query,
                    std::vector<std::uint16_t> firstChars)
        : content_(std::move(content)), tokens_(*content_, query), firstChars_(std::move(firstChars)) {}

    // Steps to the next name that passes the first-character list. Equal codes that follow one
    // another count as one hit, judged by the first of their names, because last_ is set before
    // the character test.
    bool nextHit(std::uint32_t& code) override {
        while (tokens_.next()) {
            const auto hit = static_cast<std::uint32_t>(tokens_.current());
            // Code 0 is a possible hit and last_ starts at 0, so without haveLast_ a first hit of
            // 0 would be dropped as a repeat.
            if (haveLast_ && hit == last_) continue;
            haveLast_ = true;
            last_ = hit;
            name_ = tokens_.currentName(position_);
            if (!firstCharListed()) continue;
            code = hit;
            return true;
        }
        return false;
    }
    bool hasHit(std::uint32_t code) override {
        return (haveLast_ && code == last_) || content_->resultHolds(code);
    }
    // The reader's position counts from 1 and the match start from 0: position 5 becomes start 4.
    // Position 0 or less gives start 0.
    void matchText(os::String& text, std::uint16_t& start) override {
        text = name_;
        start = static_cast<std::uint16_t>(position_ > 0 ? position_ - 1 : 0);
    }
    std::uint32_t matchRank() override { return content_->resultCost(); }

private:
    // An empty list lets every name through. In reader mode 30, and for a name that begins with
    // the separator, the character looked up is kSeparatorPartCode, which searchIndexed puts in
    // the list in place of a blank. An empty name fails in the other modes.
    bool firstCharListed() const {
        if (firstChars_.empty()) return true;
        char16_t first = kSeparatorPartCode;
        if (tokens_.mode() != 30) {
            if (name_.length() == 0) return false;
            if (*name_.charAt(0) != NameTokenReader::kSeparator) first = *name_.charAt(0);
        }
        return std::find(firstChars_.begin(), firstChars_.end(), first) != firstChars_.end();
    }

    // Must stay declared before tokens_: members are built in declaration order, and the
    // constructor builds tokens_ from *content_.
    std::unique_ptr<MapContentReader> content_;
    NameTokenReader tokens_;
    std::vector<std::uint16_t> firstChars_;
    bool haveLast_ = false;
    std::uint32_t last_ = 0;
    os::String name_;
    std::int32_t position_ = 0;
};

// Merges the whole and the partial matches of a child search: each step
// hands out the head with the smaller group value (the whole matches on
// ties) and drops a list once it is exhausted.
class RankMergedStream final : public FoundObjectIterator {
public:
    // Takes ownership of both lists. Either may be null; findChildren passes a null first list
    // when there are only partial matches.
    RankMergedStream(FoundObjectIterator* first, FoundObjectIterator* second) {
        lists_[0].reset(first);
        lists_[1].reset(second);
    }

    // The first call fetches the first object; later calls repeat it until next() moves on.
    FoundObject* current() override { return started_ ? current_ : next(); }
    // With heads of group values 2 and 1 the second list goes first; with 2 and 2 the strict
    // comparison leaves the first list ahead.
    FoundObject* next() override {
        started_ = true;
        current_ = nullptr;
        int which = -1;
        for (int i = 0; i < 2; ++i) {
            if (!lists_[i]) continue;
            FoundObject* head = lists_[i]->current();
            if (head == nullptr) {
                lists_[i].reset();
                continue;
            }
            if (current_ == nullptr || head->tag < current_->tag) {
                current_ = head;
                which = i;
            }
        }
        // The winner's list moves on before the winner is returned, so the next step compares
        // fresh heads. This relies on an object staying valid after its list has advanced past it.
        if (which >= 0) lists_[which]->next();
        return current_;
    }

private:
    std::unique_ptr<FoundObjectIterator> lists_[2];
    FoundObject* current_ = nullptr;
    bool started_ = false;
};

// Gives a map back on every way out.
class HeldMap {
public:
    // Takes one use of map n with the given sections. get() is null when the atlas could not
    // supply the map, and then there is no use to give back.
    HeldMap(Atlas& atlas, std::uint32_t n, std::uint32_t sections)
        : atlas_(atlas), n_(n), map_(atlas.getMap(n, AtlasMapTable::kUse, Atlas::kAnyMap, sections)) {}
    ~HeldMap() {
        if (map_ != nullptr) atlas_.releaseMap(n_, AtlasMapTable::kUse);
    }
    // A copy would give the same use back a second time.
    HeldMap(const HeldMap&) = delete;
    HeldMap& operator=(const HeldMap&) = delete;
    Map* get() const { return map_; }

private:
    Atlas& atlas_;
    std::uint32_t n_;
    Map* map_;
};

// A map with no street data of its own reads an object's data from its
// group file, through the window the atlas gives it.
bool readsFromGroupFile(Map& map) {
    // The cast yields null for a map of another class, which then counts as reading its own data
    // and gets no window.
    auto* vector = dynamic_cast<VectorMapBase*>(&map);
    return vector != nullptr && vector->getAdditionalInfoHeader() == nullptr;
}

}  // namespace

class AtlasPatternSearch {
public:
    explicit AtlasPatternSearch(Atlas& atlas) : atlas_(atlas) {}

    // The caller owns the returned source; null means that no list was made. A nonzero mode with a
    // parent searches the parent's child tables; otherwise the whole-group tables are searched,
    // even if a parent is given.
    MapObjectSource* findObjects(const Atlas::NameQuery& query, const std::vector<std::uint16_t>& codes,
                                 MapObject* parent, std::uint32_t mode);
    // The caller owns the returned iterator, which is null when neither whole nor partial matches
    // were found.
    FoundObjectIterator* findChildren(const MapObject& object, const os::SearchPattern& pattern,
                                    CharacterIndex* hints, std::int32_t query);
    bool resolve(const MapObject& object, std::int32_t query);

private:
    // A table opened for a search: its records and a stream behind them.
    struct Table {
        // Reads through a stream of its own, so reading records leaves the position of the stream
        // below alone.
        os::RefPtr<ObjectRecordTable> records;
        std::unique_ptr<os::InputStream> stream;
        // The count from the header. It stays as read even when the layout's count is set to 0 for
        // zero-bit records, and it decides between the indexed and the plain search.
        std::uint32_t recordCount = 0;
    };

    bool openTable(AtlasGroup& group, std::uint32_t offset, bool wholeGroup, Table& out);
    bool groupExcluded(const AtlasGroup& group) const;
    void searchTable(AtlasGroup& group, std::uint32_t offset, bool wholeGroup);
    void searchIndexed(AtlasGroup& group, Table& table);
    void searchPlain(AtlasGroup& group, Table& table);
    // A map filter list (a count, then that many map numbers); false when
    // it does not fit the stream or names more maps than the atlas has.
    bool readMapFilter(os::InputStream& s, std::vector<std::uint16_t>& out) const;
    std::uint16_t resultLanguage() const;
    std::unique_ptr<MapObjectSource> cursorList(AtlasGroup& group, std::uint32_t offset,
                                                const os::String& text, std::vector<std::uint16_t> firstChars,
                                                std::uint8_t kind, const Table& table,
                                                std::uint16_t language);
    void addList(bool exact, std::uint32_t kind, std::unique_ptr<MapObjectSource> list);
    MapObjectSource* takeResults();

    template <class Visit>
    bool forEachChildEntry(const MapObject& object, std::uint32_t sections, Visit&& visit);

    Atlas& atlas_;
    // The search in progress.
    const Atlas::NameQuery* query_ = nullptr;
    // Borrowed from the caller like query_ and parent_, and set anew by findObjects; the pointers
    // are good for that one call.
    const std::vector<std::uint16_t>* codes_ = nullptr;
    MapObject* parent_ = nullptr;
    std::uint32_t mode_ = 0;
    std::uint32_t parentFlags_ = 0;
    bool hasWords_ = false;
    // Belongs to the table being searched. Lists already built hold their own share, so resetting
    // it for the next table does not change them.
    std::shared_ptr<const std::vector<std::uint16_t>> mapFilter_;
    // Whole matches by kind, added with value 1. The further matches below are added with value 0,
    // and a slot stays null until its kind gets a list.
    std::array<std::unique_ptr<RankedObjectSet>, kKinds> exact_;
    std::array<std::unique_ptr<RankedObjectSet>, kKinds> further_;
};

// Tells whether the current restriction rules out the whole group, which spares opening its file.
// Without a restriction no group is left out.
bool AtlasPatternSearch::groupExcluded(const AtlasGroup& group) const {
    if (!atlas_.restricted_) return false;
    if (group.flag != 0) return true;
    // A group without language keys of its own uses the atlas's. openTable makes the same choice,
    // so the test and the decoding of language indexes agree.
    const std::vector<std::uint16_t>& keys = group.hasKeys ? group.keys : atlas_.attributeKeys();
    // Names without languages cannot be told apart by them.
    if (keys.empty() || atlas_.restrictedKeys_ == nullptr) return false;
    const std::vector<std::uint16_t>& wanted = *atlas_.restrictedKeys_;
    for (std::uint16_t k : keys) {
        // One shared language is enough to keep the group: keys {1033, 1031} pass for wanted
        // {1031, 1036} but not for {1038}. The binary search needs the wanted keys in ascending
        // order.
        if (std::binary_search(wanted.begin(), wanted.end(), k)) return false;
    }
    return true;
}

// Reads the header at offset, moves the stream behind the records and turns the header into a
// record layout. False means that the table cannot be used, and the search goes on without it.
bool AtlasPatternSearch::openTable(AtlasGroup& group, std::uint32_t offset, bool wholeGroup, Table& out) {
    os::StreamSource& source = atlas_.groups().source(group);
    std::unique_ptr<os::InputStream> s(source.openStream(0, 0));
    if (!s) return false;
    if (offset >= s->size()) return false;
    PackedTableHeader header(*s, group.version);
    if (!header.skip(offset)) return false;
    // A record count that the stream cannot hold is damage.
    if (static_cast<std::uint64_t>(s->tell()) > s->size()) return false;
    // In these versions one more byte follows the records of a whole-group table. Unless it is
    // consumed here, the mask or map filter read next would start one byte early. Child tables do
    // not have it.
    if (wholeGroup && group.version >= 71 && group.version <= 78) {
        if (bytesLeft(*s) == 0) return false;
        s->readByte();
    }

    const std::vector<std::uint16_t>& keys = group.hasKeys ? group.keys : atlas_.attributeKeys();
    ObjectRecordTable::Layout l;
    const std::uint32_t f = header.flags();
    if (f & PackedTableHeader::kHasPairAB) l.present |= ObjectRecordTable::kPosition;
    if (f & PackedTableHeader::kDoublePairs) l.present |= ObjectRecordTable::kBounds;
    if (f & PackedTableHeader::kHasWidthsKL) l.present |= ObjectRecordTable::kDetail;
    l.baseX = static_cast<std::int32_t>(header.valueA());
    l.baseY = static_cast<std::int32_t>(header.valueB());
    l.xWidth = static_cast<std::uint8_t>(header.widthC());
    l.yWidth = static_cast<std::uint8_t>(header.widthD());
    l.kindWidth = static_cast<std::uint8_t>(header.widthF());
    l.mapIndexWidth = static_cast<std::uint8_t>(header.widthG());
    l.objectIdWidth = static_cast<std::uint8_t>(header.widthH());
    l.dataReferenceBase = static_cast<std::int32_t>(header.valueI());
    l.dataReferenceWidth = static_cast<std::uint8_t>(header.widthJ());
    l.detailBase = static_cast<std::uint8_t>(header.widthK());
    l.detailWidth = static_cast<std::uint8_t>(header.widthL());
    l.recordBits = header.recordBits();
    // Zero-bit records would make objects out of nothing.
    l.recordCount = l.recordBits == 0 ? 0 : header.recordCount();
    // The first record's bit position, with the bit counted from 1 to 8 so
    // that 0 can keep meaning "no table".
    const std::uint64_t first = std::uint64_t{offset} * 8 + header.headerBits();
    // Offset 10 with a 35-bit header gives first = 115, so byte 14 and bit 3. With a 32-bit header
    // first = 112, which is byte 13 and bit 8 rather than byte 14 and bit 0.
    l.firstByte = static_cast<std::uint32_t>((first - 1) / 8);
    l.firstBit = static_cast<std::uint8_t>(first - std::uint64_t{l.firstByte} * 8);
    // Five languages have indexes 0 to 4 and take 3 bits; a single language takes none. The empty
    // case is split off because size() - 1 would wrap.
    l.languageBits = static_cast<std::uint8_t>(keys.empty() ? 0 : bitLength(std::uint32_t(keys.size()) - 1));
    l.recordIndexBits = static_cast<std::uint8_t>(header.indexWidth());
    l.languages = keys;

    out.records = os::RefPtr<ObjectRecordTable>::adopt(
        new ObjectRecordTable(std::unique_ptr<os::InputStream>(source.openStream(0, 0)), std::move(l)));
    out.stream = std::move(s);
    out.recordCount = header.recordCount();
    return true;
}

// The count is checked against the atlas and the bytes left before memory is reserved, so a
// damaged count cannot ask for a huge list. A count of 0 succeeds, and both callers take it as no
// filter at all.
bool AtlasPatternSearch::readMapFilter(os::InputStream& s, std::vector<std::uint16_t>& out) const {
    out.clear();
    std::uint32_t count = 0;
    if (!readVar(s, count)) return false;
    if (count > atlas_.mapCount() || bytesLeft(s) < 2 * std::uint64_t{count}) return false;
    os::DataReader r(s);
    out.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) out.push_back(r.readU16());
    return true;
}

// The language in which a parent's children are listed when no words were typed: the atlas's own
// if the parent has a name in it, else US English on the same condition, else the parent's
// language. A sub-area is judged by its parent. With words, or without a parent, no language is
// forced.
std::uint16_t AtlasPatternSearch::resultLanguage() const {
    if (hasWords_ || parent_ == nullptr) return Map::kNoLanguage;
    MapObject* p = parent_;
    if (p->kind == kSubArea && p->parent != nullptr) p = p->parent;
    const std::uint16_t own = atlas_.languageId();
    if (own != Map::kNoLanguage && !p->nameInLanguage(own).isEmpty()) return own;
    if (!p->nameInLanguage(MapObject::kUsEnglish).isEmpty()) return MapObject::kUsEnglish;
    return p->getLanguage();
}

// Builds the source for one query text in one name index of the group file. An offset behind the
// end gives null, which addList ignores, so one bad index does not cost the other kinds.
std::unique_ptr<MapObjectSource> AtlasPatternSearch::cursorList(AtlasGroup& group, std::uint32_t offset,
                                                                const os::String& text,
                                                                std::vector<std::uint16_t> firstChars,
                                                                std::uint8_t kind, const Table& table,
                                                                std::uint16_t language) {
    os::StreamSource& source = atlas_.groups().source(group);
    if (offset >= source.size()) return nullptr;
    auto content = std::make_unique<MapContentReader>();
    content->open(&source, offset, 0, os::SearchPattern(text, false), false, MapContentReader::kFixedHeader);
    auto cursor = std::make_unique<NameTokenCursor>(std::move(content), text, std::move(firstChars));
    std::vector<std::uint16_t> maps;
    // Left empty for a group without a map list. searchPlain treats such a group's map positions
    // as map numbers.
    if (group.hasMapList) maps = group.maps;
    const os::SearchPattern pattern = query_->settings ? *query_->settings : os::SearchPattern(text, true);
    return std::make_unique<NameIndexObjectSource>(atlas_.languageId(), pattern, table.records, parent_,
                                                   std::move(cursor), kind, language, std::move(maps));
}

// Puts a list into the set of its kind, making the set on first use. A null list or a kind outside
// the arrays is dropped. The map filter is wrapped around the list here, so both search paths get
// it alike.
void AtlasPatternSearch::addList(bool exact, std::uint32_t kind, std::unique_ptr<MapObjectSource> list) {
    if (!list || kind >= kKinds) return;
    std::unique_ptr<RankedObjectSet>& slot = exact ? exact_[kind] : further_[kind];
    if (!slot) slot = std::make_unique<RankedObjectSet>(false);
    if (mapFilter_) list = std::make_unique<MapFilterSource>(std::move(list), mapFilter_);
    slot->add(std::move(list), exact ? 1 : 0);
}

// The stream is read strictly in order: mask and index offsets, then one extra offset for a
// second-pass parent or the map filter in filter mode, then the second mask where a second pass is
// due. Skipping or reordering one of these reads would misplace those after it.
void AtlasPatternSearch::searchIndexed(AtlasGroup& group, Table& table) {
    os::InputStream& s = *table.stream;
    const bool restricted = atlas_.restricted_;
    struct KindTable {
        std::uint32_t kind;
        std::uint32_t offset;
    };
    // A set bit n says that kind n has an index, and the 32-bit offsets follow in ascending order
    // of kind. Mask 0x1400 has bits 10 and 12, so two offsets follow, for kinds 10 and 12. The set
    // bits are counted first so that a cut-off list is refused before any of it is used.
    auto readMask = [&s](std::vector<KindTable>& out) {
        out.clear();
        std::uint32_t mask = 0;
        if (!readVar(s, mask)) return false;
        std::uint32_t bits = 0;
        for (std::uint32_t m = mask; m != 0; m &= m - 1) ++bits;
        if (bytesLeft(s) < 4 * std::uint64_t{bits}) return false;
        os::DataReader r(s);
        for (std::uint32_t n = 0; n < 32; ++n) {
            if (mask & (1u << n)) out.push_back({n, r.readU32()});
        }
        return true;
    };

    std::vector<KindTable> kinds;
    if (!readMask(kinds)) return;
    const bool secondPassParent = parent_ != nullptr && (parentFlags_ & Atlas::kSecondPassFlag) != 0;
    if (secondPassParent && mode_ != Atlas::kMapFilterMode) {
        if (bytesLeft(s) < 4) return;
        os::DataReader r(s);
        // Read even when it turns out to be 0, since the next mask stands behind it. Here 0 means
        // that there is no such index.
        const std::uint32_t extra = r.readU32();
        if (extra != 0) kinds.push_back({Atlas::kMarkedNameKind, extra});
    }
    // A filter left by the previous table must not limit this one.
    mapFilter_.reset();
    if (mode_ == Atlas::kMapFilterMode) {
        std::vector<std::uint16_t> maps;
        if (!readMapFilter(s, maps)) return;
        // An empty list leaves the filter null, so addList lets objects of all maps through.
        if (!maps.empty()) mapFilter_ = std::make_shared<const std::vector<std::uint16_t>>(std::move(maps));
    }
    const std::uint16_t language = resultLanguage();

    // The query as typed, and the marked form in which a phrase of several
    // words ends with the separator pair, so that it is found only whole.
    std::vector<os::String>& scratch = atlas_.patternScratch_;
    // The words "New York" and "Main" give: in slot 0 the plain "New York Main"; in slot 1 the
    // same with the separator pair behind "New York"; in slot 2 the plain text with a blank in
    // front. The strings belong to the atlas and are overwritten by the next indexed search.
    scratch.assign(3, os::String());
    for (std::size_t i = 0; i < query_->words.size(); ++i) {
        const os::String& word = query_->words[i];
        if (i > 0) {
            scratch[0].appendChar(u' ');
            scratch[1].appendChar(u' ');
        }
        scratch[0].append(word);
        scratch[1].append(word);
        if (word.find(u' ') >= 0) {
            scratch[1].appendChar(NameTokenReader::kSeparator);
            scratch[1].appendChar(kPhraseEnd);
        }
    }
    scratch[2] = os::String(u" ");
    scratch[2].append(scratch[0]);

    std::vector<std::uint16_t> firstChars;
    if (!hasWords_ && !codes_->empty()) {
        firstChars = *codes_;
        // Sorting brings a blank ahead of the letters, so looking at the front is enough to find
        // it. Its replacement breaks the order, which does no harm because firstCharListed
        // searches the list linearly.
        std::sort(firstChars.begin(), firstChars.end());
        firstChars.erase(std::unique(firstChars.begin(), firstChars.end()), firstChars.end());
        if (firstChars.front() == u' ') firstChars.front() = kSeparatorPartCode;
    }

    // The second pass reads another mask with its offsets from where the first reads stopped. The
    // index cursors work on the group's source, not on this stream, so its position has not moved
    // in between.
    const int passes = (secondPassParent && !restricted) ? 2 : 1;
    for (int pass = 0; pass < passes; ++pass) {
        if (pass == 1 && !readMask(kinds)) return;
        for (const KindTable& k : kinds) {
            if (k.offset == 0 || k.kind >= kKinds) continue;
            if (restricted && k.kind != atlas_.restrictedKind_) continue;
            const auto kind = static_cast<std::uint8_t>(k.kind);
            const os::String& text = kind == Atlas::kMarkedNameKind ? scratch[1] : scratch[0];
            // With words, a kind gets two lists: the text itself as whole matches, and the text
            // behind a blank, which finds later parts of names, as further matches. A restricted
            // search wants whole matches and skips the second. Without words the first pass lists
            // the names by first character.
            if (hasWords_) {
                addList(true, kind, cursorList(group, k.offset, text, {}, kind, table, language));
                if (!restricted) {
                    addList(false, kind,
                            cursorList(group, k.offset, scratch[2], *codes_, kind, table, language));
                }
            } else if (pass == 0) {
                addList(true, kind, cursorList(group, k.offset, text, firstChars, kind, table, language));
            }
        }
    }
}

// Matches the names of each record's object one after another, and is used when the table has no
// name index. Matches are first collected per kind, because they arrive in record order and need
// sorting before they join a set.
void AtlasPatternSearch::searchPlain(AtlasGroup& group, Table& table) {
    mapFilter_.reset();
    std::vector<std::uint16_t> filter;
    bool filtered = false;
    // Under a city a map filter follows the records; if it cannot be read, the table is given up.
    // For other parents nothing more is read from the stream.
    if (parent_ != nullptr && parent_->kind == MapObject::kCity) {
        if (!readMapFilter(*table.stream, filter)) return;
        filtered = !filter.empty();
    }
    const bool restricted = atlas_.restricted_;
    os::String text;
    for (std::size_t i = 0; i < query_->words.size(); ++i) {
        if (i > 0) text.appendChar(u' ');
        text.append(query_->words[i]);
    }
    os::SearchPattern pattern(text, true);
    // A restricted search runs inside another and keeps the settings it has.
    if (query_->settings != nullptr && !restricted) pattern.copySettings(*query_->settings, 0);
    // The matcher is given the address of the local pattern, whose settings are therefore complete
    // before this line.
    os::PatternMatcher matcher(&pattern, true);

    std::array<std::unique_ptr<ObjectListSource>, kKinds> exact;
    std::array<std::unique_ptr<ObjectListSource>, kKinds> further;
    const ObjectRecordTable::Layout& layout = table.records->layout();
    for (std::uint32_t i = 0; i < layout.recordCount; ++i) {
        ObjectRecord record;
        // An unreadable record ends the loop, but the matches found before it are kept.
        if (!table.records->readRecord(i, record)) break;
        if (record.kind < 0 || static_cast<std::uint32_t>(record.kind) >= kKinds) continue;
        if (restricted && record.kind != atlas_.restrictedKind_) continue;
        // The record holds a position in the group. With the map list {4, 7}, position 1 means map
        // 7; without a list the position is the map number itself.
        std::uint32_t mapNumber = record.mapIndex;
        if (group.hasMapList) {
            if (record.mapIndex >= group.maps.size()) continue;
            mapNumber = group.maps[record.mapIndex];
        }
        if (mapNumber >= atlas_.mapCount()) continue;
        if (filtered && std::find(filter.begin(), filter.end(), mapNumber) == filter.end()) continue;
        const std::uint32_t typeCode = parent_ ? parent_->typeCode : MapObject::kDefaultTypeCode;
        MapObject* object = MapObjectRegistry::instance().obtain(
            parent_, static_cast<std::uint16_t>(mapNumber), record.objectId, record.dataReference,
            (layout.present & ObjectRecordTable::kPosition) ? &record.position : nullptr,
            (layout.present & ObjectRecordTable::kBounds) ? &record.bounds : nullptr, Map::kNoLanguage,
            typeCode, record.detail, static_cast<std::uint8_t>(record.kind), false);
        if (object == nullptr) continue;
        // The record carries no names, so the object's details must be there before it can be
        // matched. An object without details is passed over.
        MapObjectDetails* details = object->ensureDetails();
        if (details == nullptr) continue;
        os::TextMatch match;
        std::uint16_t matched = Map::kNoLanguage;
        const int result = matcher.matchRanges(object->getLanguage(), atlas_.languageId(), details->names, 0,
                                               nullptr, &match, &matched);
        // 0 is no match, 1 a whole match and other results are further matches, which a restricted
        // search does not take.
        if (result == 0 || (restricted && result != 1)) continue;
        // The match is noted on the object the registry handed out, not on a copy. This is why
        // findObjects clears old matches before a new unrestricted search.
        object->matchText = match.text;
        object->matchStart = static_cast<std::uint16_t>(match.start);
        object->matchLanguage = matched;
        object->matchRank = match.errors < 0 ? 0 : static_cast<std::uint32_t>(match.errors);
        if (matched != Map::kNoLanguage) object->setNameLanguage(matched);
        std::unique_ptr<ObjectListSource>& list = (result == 1 ? exact : further)[record.kind];
        if (!list) list = std::make_unique<ObjectListSource>();
        list->push(object);
    }
    for (std::uint32_t k = 0; k < kKinds; ++k) {
        for (int e = 0; e < 2; ++e) {
            std::unique_ptr<ObjectListSource>& list = (e == 0 ? exact : further)[k];
            if (!list) continue;
            sortMapObjectsByName(list->objects());
            addList(e == 0, k, std::move(list));
        }
    }
}

void AtlasPatternSearch::searchTable(AtlasGroup& group, std::uint32_t offset, bool wholeGroup) {
    Table table;
    if (!openTable(group, offset, wholeGroup, table)) return;
    // A version byte of 2 with 500 records means indexed; with 2 records the comparison fails and
    // the records are matched one by one.
    if (group.attributeVersion < table.recordCount) {
        searchIndexed(group, table);
    } else {
        searchPlain(group, table);
    }
}

// Moves the sets per kind into one outer set, the whole matches of all kinds before the further
// ones. The slots are empty afterwards, and without a single list the result is null.
MapObjectSource* AtlasPatternSearch::takeResults() {
    std::unique_ptr<RankedObjectSet> set;
    for (int e = 0; e < 2; ++e) {
        auto& slots = e == 0 ? exact_ : further_;
        for (std::uint8_t kind : kJoinOrder) {
            if (!slots[kind]) continue;
            if (!set) set = std::make_unique<RankedObjectSet>(true);
            set->add(std::move(slots[kind]), e == 0 ? 1 : 0);
        }
    }
    return set.release();
}

MapObjectSource* AtlasPatternSearch::findObjects(const Atlas::NameQuery& query,
                                                 const std::vector<std::uint16_t>& codes, MapObject* parent,
                                                 std::uint32_t mode) {
    // A restricted search runs inside another search, whose noted matches would be lost if they
    // were cleared here.
    if (!atlas_.restricted_) MapObjectRegistry::instance().clearMatches();
    query_ = &query;
    codes_ = &codes;
    parent_ = parent;
    mode_ = mode;
    hasWords_ = false;
    // Words that are all empty count as no words, which turns the query into a listing by first
    // character.
    for (const os::String& w : query.words) {
        if (w.length() != 0) hasWords_ = true;
    }
    parentFlags_ = parent != nullptr ? atlas_.topLevelFlags(*parent) : 0;

    AtlasGroups& groups = atlas_.groups();
    std::vector<AtlasGroup>& all = groups.groups();
    if (parent != nullptr && mode != 0) {
        std::uint32_t steps = 0;
        // Starts at the chain's head, so the same tables are searched whichever member the caller
        // passed. Each member's data reference is an offset into the file of its own map's group.
        for (MapObject* p = parent->chainHead ? parent->chainHead : parent; p != nullptr && steps < kMaxChain;
             p = p->nextPart, ++steps) {
            if (p->dataReference == 0 || p->dataReference == MapObject::kNoDataReference) continue;
            if (p->mapNumber >= atlas_.mapCount()) continue;
            AtlasGroup& group = all[groups.groupOf(p->mapNumber)];
            if (groupExcluded(group)) continue;
            searchTable(group, p->dataReference, false);
        }
    } else {
        for (AtlasGroup& group : all) {
            if (group.attributeTable == 0 || groupExcluded(group)) continue;
            searchTable(group, group.attributeTable, true);
        }
    }
    return takeResults();
}

// Calls visit(map, child, window) for each usable entry in the child tables of the object's chain.
// The visitor returns false to stop, and the walk then returns true; running to the end returns
// false. Damaged or unavailable entries are passed over, so one bad group does not hide the
// others.
template <class Visit>
bool AtlasPatternSearch::forEachChildEntry(const MapObject& object, std::uint32_t sections, Visit&& visit) {
    AtlasGroups& groups = atlas_.groups();
    std::vector<AtlasGroup>& all = groups.groups();
    const std::uint32_t mapCount = atlas_.mapCount();
    std::uint32_t steps = 0;
    for (const MapObject* p = object.chainHead ? object.chainHead : &object;
         p != nullptr && steps < kMaxChain; p = p->nextPart, ++steps) {
        if (p->dataReference == 0 || p->dataReference == MapObject::kNoDataReference) continue;
        if (p->mapNumber >= mapCount) continue;
        AtlasGroup& group = all[groups.groupOf(p->mapNumber)];
        if (group.dataTable == 0) continue;
        os::StreamSource& source = groups.source(group);
        std::unique_ptr<os::InputStream> s(source.openStream(0, 0));
        if (!s || p->dataReference >= s->size()) continue;
        s->seek(p->dataReference, os::kSeekBegin);
        std::uint32_t count = 0;
        if (!readVar(*s, count) || count > mapCount) continue;
        os::DataReader r(*s);
        for (std::uint32_t e = 0; e < count; ++e) {
            std::uint32_t position = 0;
            std::uint32_t id = 0;
            // A single entry stores 4 bytes, and its position and id come from the object. A
            // longer list needs 2 + 4 + 4 = 10 bytes per entry.
            if (count == 1) {
                if (bytesLeft(*s) < 4) break;
                position = groups.positionOf(p->mapNumber);
                id = p->objectId;
            } else {
                if (bytesLeft(*s) < 10) break;
                position = r.readU16();
                id = r.readU32();
            }
            // The entry is now fully read, so the checks below can skip it and leave the stream at
            // the start of the next one.
            const std::uint32_t dataOffset = r.readU32();
            std::uint32_t mapNumber = position;
            if (group.hasMapList) {
                if (position >= group.maps.size()) continue;
                mapNumber = group.maps[position];
            } else if (position >= group.mapCount) {
                continue;
            }
            if (mapNumber >= mapCount) continue;
            // The data table holds one 32-bit start per map position: for a table at 1000,
            // position 3 is read from byte 1012. A start of 0 means that the map has no data in
            // this file.
            const std::uint64_t slot = std::uint64_t{group.dataTable} + 4 * std::uint64_t{position};
            if (slot + 4 > source.size()) continue;
            std::unique_ptr<os::InputStream> table(source.openStream(slot, 4));
            const std::uint32_t dataStart = os::DataReader(*table).readU32();
            if (dataStart == 0 || dataStart >= source.size()) continue;

            // Taken for this one entry. It is declared before child and window, so these are
            // destroyed first and the map is given back last, also when the visitor throws.
            HeldMap held(atlas_, mapNumber, sections);
            Map* map = held.get();
            if (map == nullptr) continue;
            const bool groupData = readsFromGroupFile(*map);
            // Below version 71, a map that reads from the group file is served for the first entry
            // alone.
            if (e != 0 && group.version < 71 && groupData) continue;

            MapObject child;
            child.parent = p->parent;
            child.kind = p->kind;
            child.mapNumber = static_cast<std::uint16_t>(mapNumber);
            child.objectId = id;
            child.dataReference = dataOffset;
            child.nameLanguage = p->nameLanguage;
            child.language = p->language;
            child.typeCode = p->typeCode;
            child.detail = p->detail;
            if (p->flags & MapObject::kGeometrySet) child.setGeometry(&p->position, &p->bounds);
            std::unique_ptr<StreamHolder> window;
            if (groupData) {
                // The window runs from the map's data start to the end of the group file, so
                // offsets inside it count from that start.
                auto* part =
                    new os::FileSourceStream(&source, dataStart,
                                             static_cast<std::uint32_t>(source.size() - dataStart), false);
                window = std::make_unique<StreamHolder>(part, part->openStream(0, 0));
            }
            if (!visit(*map, child, window.get())) return true;
        }
    }
    return false;
}

// Passes the same two lists through the maps, so matches from several maps end up together: a for
// whole matches, b for partial ones.
FoundObjectIterator* AtlasPatternSearch::findChildren(const MapObject& object, const os::SearchPattern& pattern,
                                                    CharacterIndex* hints, std::int32_t query) {
    // Emptied before the walk, so a search that visits no map does not leave the hints of an
    // earlier one behind.
    if (hints != nullptr) {
        hints->characters = os::String();
        hints->nextCharacters = os::String();
    }
    std::vector<std::uint8_t>& scratch = atlas_.characterScratch_;
    scratch.assign(SubObjectFilter::kCharacterSetBytes, 0);
    MapObject& parent = const_cast<MapObject&>(object);
    const std::uint16_t language = parent.getLanguage();
    SubObjectFilter filter(pattern, hints, scratch.data(), query, atlas_.languageId(), language);
    FoundObjectIterator* a = nullptr;
    FoundObjectIterator* b = nullptr;
    // The lists are plain pointers while the maps fill them; if a map throws midway, what was
    // gathered so far is freed here before the error goes on.
    try {
        forEachChildEntry(object, 28, [&](Map& map, MapObject& child, StreamHolder* window) {
            map.searchHouses(child, filter, query, a, b, window);
            return true;
        });
    } catch (...) {
        delete a;
        delete b;
        throw;
    }
    if (a == nullptr && b == nullptr) return nullptr;
    if (b == nullptr) {
        // A lone list of whole matches needs no merging and is tagged with the object's language.
        // Once there are partial matches the tags stay as they are, since RankMergedStream orders
        // by them.
        a->setTag(static_cast<std::int16_t>(language));
        return a;
    }
    return new RankMergedStream(a, b);
}

bool AtlasPatternSearch::resolve(const MapObject& object, std::int32_t query) {
    const std::uint32_t sections = (query == 0 && object.kind == Atlas::kMarkedNameKind) ? 28 : 12;
    // The answers are turned around: a map that has the data makes the visitor return false, which
    // stops the walk and makes it return true. Maps behind the first yes are not opened.
    return forEachChildEntry(object, sections, [&](Map& map, MapObject& child, StreamHolder* window) {
        if (auto* vector = dynamic_cast<VectorMapBase*>(&map)) {
            return !vector->hasObjectSubData(child, query, window);
        }
        return !map.hasObjectSubData(child, query);
    });
}

MapObjectSource* Atlas::findObjects(const NameQuery& query, const std::vector<std::uint16_t>& codes,
                                    MapObject* parent, std::uint32_t mode) {
    AtlasPatternSearch search(*this);
    // The search object ends here while its result lives on. That works because the lists were
    // moved into the result, and they hold their own shares of the record table and the map
    // filter.
    return search.findObjects(query, codes, parent, mode);
}

// Keeps the address of the caller's keys, so the vector must live and stay sorted until
// endSearchRestriction. Restrictions do not nest: a second call replaces the first, and one end
// lifts it.
void Atlas::restrictSearches(std::uint8_t kind, const std::vector<std::uint16_t>& sortedKeys) {
    restricted_ = true;
    restrictedKind_ = kind;
    restrictedKeys_ = &sortedKeys;
}

void Atlas::endSearchRestriction() {
    restricted_ = false;
    restrictedKind_ = 0;
    restrictedKeys_ = nullptr;
}

FoundObjectIterator* Atlas::findAddressObjects(const MapObject& object, const os::SearchPattern& pattern,
                                             CharacterIndex* hints, std::int32_t query) {
    AtlasPatternSearch search(*this);
    return search.findChildren(object, pattern, hints, query);
}

bool Atlas::hasObjectSubData(const MapObject& object, std::int32_t query) {
    AtlasPatternSearch search(*this);
    return search.resolve(object, query);
}

}  // namespace map
