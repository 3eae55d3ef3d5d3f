/*
 * Checks the object sources on two levels. Plain lists of hand-ranked objects drive concatenation,
 * tiers and merging, and a scripted cursor over a small record table drives the name index source.
 * The objects live in the process-wide registry, so the fixture empties it and holds it for the
 * length of each test. The lists count their own destruction, which shows that a composite lets go
 * of a sub-source as soon as it has run dry.
 */
#include "map/formats/objects/MapObjectSources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "map/formats/objects/MapObject.h"
#include "map/formats/objects/ObjectRecordTable.h"
#include "map/testing/ObjectMap.h"
#include "mapwriter/ObjectRecordTableWriter.h"

namespace map {
namespace {

using testing::ObjectMap;

// A list that counts its destruction.
class CountedList : public ObjectListSource {
public:
    explicit CountedList(int& destroyed) : destroyed_(destroyed) {}
    ~CountedList() override { ++destroyed_; }

private:
    // Refers to the fixture's counter, so a list must not outlive the test that made it.
    int& destroyed_;
};

class ObjectSources : public ::testing::Test {
protected:
    MapObjectRegistry& registry = MapObjectRegistry::instance();
    int destroyed = 0;

    // The test holds the registry itself, so that the last composite going
    // does not take the objects with it.
    void SetUp() override {
        // The registry outlives each test, so what an earlier one left there is dropped before
        // this one takes its hold.
        registry.clear();
        registry.addRef();
    }
    // Normally the last hold, so this release also frees the test's objects.
    void TearDown() override { registry.release(); }

    // A matched object: its match text names it, its rank is given.
    MapObject* ranked(std::uint32_t id, std::uint32_t rank, const char16_t* text = u"Main") {
        // The text matters to the tiers: an object with a blank one is passed over.
        MapObject* o =
            registry.obtainTopLevel(MapObject::kCity, 1, id, 0, nullptr, nullptr, 1033, 0x0500, 0, false);
        o->matchText = os::String(text);
        o->matchRank = rank;
        return o;
    }

    std::unique_ptr<MapObjectSource> list(std::initializer_list<MapObject*> objects) {
        auto l = std::make_unique<CountedList>(destroyed);
        for (MapObject* o : objects) l->push(o);
        return l;
    }
};

// Collects the ids from current onwards, since starting with next would lose a list's first
// object. Then it asks twice more, because a source must go on answering null.
std::vector<std::uint32_t> drain(MapObjectSource& source) {
    std::vector<std::uint32_t> ids;
    for (MapObject* o = source.current(); o; o = source.next()) ids.push_back(o->objectId);
    // The end stays the end.
    EXPECT_EQ(source.next(), nullptr);
    EXPECT_EQ(source.next(), nullptr);
    return ids;
}

TEST_F(ObjectSources, ListAndConcatenation) {
    MapObject* a = ranked(1, 0);
    MapObject* b = ranked(2, 0);
    MapObject* c = ranked(3, 0);
    ObjectListSource plain;
    EXPECT_EQ(plain.current(), nullptr);
    plain.push(a);
    plain.push(b);
    EXPECT_EQ(plain.current(), a);
    EXPECT_EQ(plain.next(), b);
    plain.push(c);  // rewinds
    EXPECT_EQ(drain(plain), (std::vector<std::uint32_t>{1, 2, 3}));

    {
        ConcatObjectSource concat;
        // One hold is the fixture's, the other the composite's.
        EXPECT_EQ(registry.holderCount(), 2);
        concat.add(list({a, b}), 0);
        concat.add(list({}), 0);
        concat.add(list({c}), 0);
        EXPECT_EQ(drain(concat), (std::vector<std::uint32_t>{1, 2, 3}));
        EXPECT_EQ(destroyed, 3);  // each as soon as it ran dry
    }
    // The composite's release took the holders from 2 to 1. Without the fixture's hold it would
    // have been the last one, and the three objects would be gone.
    EXPECT_EQ(registry.holderCount(), 1);
    EXPECT_EQ(registry.objectCount(), 3u);
}

TEST_F(ObjectSources, TiersDeliverEveryLowerRankFirst) {
    struct Case {
        const char* what;
        std::vector<std::vector<std::uint32_t>> ranks;  // per sub-source; id = 10 * source + position
        std::vector<std::uint32_t> order;
    };
    // In the first case tier 0 gives 10, 11 and 20, tier 1 gives 12 and 30, and tier 2 gives 21.
    // With ranks going down, the walk jumps from tier 0 to 2 for 20, then to 3 for 10; 11 has rank
    // 1, already below the tier, and follows at once.
    const Case cases[] = {
        {"sorted sources", {{0, 0, 1}, {0, 2}, {1}}, {10, 11, 20, 12, 30, 21}},
        // A rank below the tier reached is still delivered at once.
        {"unsorted source", {{1, 0}, {0}}, {20, 10, 11}},
        {"ranks going down", {{3, 1}, {2}}, {20, 10, 11}},
        // The highest rank there is: the walk must still end.
        {"highest rank", {{0xFFFFFFFF}, {5}}, {20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The ids repeat from case to case, so each one starts with an empty registry and makes
        // its objects anew.
        registry.clear();
        destroyed = 0;
        TieredObjectSource tiered;
        for (std::size_t s = 0; s < c.ranks.size(); ++s) {
            auto l = std::make_unique<CountedList>(destroyed);
            for (std::size_t i = 0; i < c.ranks[s].size(); ++i)
                l->push(ranked(static_cast<std::uint32_t>(10 * (s + 1) + i), c.ranks[s][i]));
            tiered.add(std::move(l), 0);
        }
        EXPECT_EQ(drain(tiered), c.order);
        EXPECT_EQ(destroyed, static_cast<int>(c.ranks.size()));
    }
}

// Only the part is in the list, yet its head comes out. The blank object has rank 0 and stands
// first, so it would be delivered first if it weren't passed over.
TEST_F(ObjectSources, TiersPassOverUnnamedObjectsAndDeliverChainHeads) {
    MapObject* head = ranked(1, 0);
    MapObject* part = ranked(2, 0);
    head->linkParts(part);
    TieredObjectSource tiered;
    tiered.add(list({ranked(3, 0, u"   "), part, ranked(4, 1)}), 0);
    // Unlike a list, a fresh composite delivers its first object on next.
    EXPECT_EQ(tiered.next(), head);
    EXPECT_EQ(tiered.next()->objectId, 4u);
    EXPECT_EQ(tiered.next(), nullptr);
}

// The atlas's merge order over two lists.
class RankMerging : public MergingObjectSource {
public:
    using MergingObjectSource::MergingObjectSource;

protected:
    int compare(MapObject* a, std::uint8_t va, MapObject* b, std::uint8_t vb) override {
        return compareByRank(a, va, b, vb);
    }
};

TEST_F(ObjectSources, MergingDeliversEqualObjectsOnceAsOneChain) {
    ObjectMap map;
    MapObject* city =
        registry.obtainTopLevel(MapObject::kCity, 1, 100, 0, nullptr, nullptr, 1033, 0x0500, 0, false);
    map.names[city] = {{1033, u"Springfield"}};
    auto street = [&](std::uint32_t id, const char16_t* name, std::uint32_t rank) {
        MapObject* s =
            registry.obtain(nullptr, 1, id, 0, nullptr, nullptr, 1033, 0x0500, 0, MapObject::kStreet, false);
        map.names[s] = {{1033, name}};
        map.owners[s] = city;
        s->matchRank = rank;
        return s;
    };
    MapObject* mainA = street(1, u"Main St", 0);
    MapObject* oak = street(2, u"Oak St", 0);
    MapObject* mainB = street(3, u"Main St", 0);
    MapObject* elm = street(4, u"Elm St", 1);
    {
        // The first pick compares mainA with mainB, finds them equal and links them, and the sweep
        // moves the second list on to elm. What remains is oak at rank 0 and elm at rank 1, so
        // three objects come out of four.
        RankMerging merging(true);
        merging.add(list({mainA, oak}), 0);
        merging.add(list({mainB, elm}), 0);
        std::vector<MapObject*> out;
        for (MapObject* o = merging.current(); o; o = merging.next()) out.push_back(o);
        ASSERT_EQ(out.size(), 3u);
        EXPECT_EQ(out[0]->chainHead, mainA->chainHead);
        EXPECT_EQ(mainA->chainHead, mainB->chainHead);
        EXPECT_TRUE(out[0]->delivered);
        EXPECT_EQ(out[1], oak);
        EXPECT_EQ(out[2], elm);
        // Checked while the merge still exists, so both lists went when they ran dry and not with
        // their owner.
        EXPECT_EQ(destroyed, 2);
    }
    EXPECT_EQ(registry.holderCount(), 1);
}

TEST(CompareByRank, RankThenValueThenDetail) {
    // These objects are in no registry and belong to no map. That is enough because rank, value or
    // detail settles every case below before the comparison that links objects is reached.
    MapObject a, b;
    struct Case {
        std::uint32_t rankA, rankB;
        std::uint8_t valueA, valueB, detailA, detailB;
        int order;
    };
    const Case cases[] = {
        {1, 2, 0, 9, 0, 9, -1},                                 // rank first
        {0xFFFFFFFF, 1, 0, 0, 0, 0, 1},                         // unsigned
        {1, 1, 3, 0, 0, 9, -1},                                 // a non-zero value first
        {1, 1, 0, 3, 9, 0, 1},          {1, 1, 2, 3, 1, 5, 1},  // two non-zero values: the higher detail
        {1, 1, 0, 0, 7, 5, -1},
    };
    for (const Case& c : cases) {
        a.matchRank = c.rankA;
        b.matchRank = c.rankB;
        a.detail = c.detailA;
        b.detail = c.detailB;
        EXPECT_EQ(compareByRank(&a, c.valueA, &b, c.valueB), c.order) << c.rankA << "/" << c.rankB;
    }
}

// --- the name index source ---

struct Hit {
    std::uint32_t code;
    std::u16string text = u"main";
    std::uint16_t start = 0;
    std::uint32_t rank = 0;
};

// Plays back a fixed list of hits. at_ is one past the current hit, so matchText and matchRank may
// be called only after nextHit has returned true. hasHit searches the whole list, including hits
// not delivered yet, as the source's choice of language requires.
class ScriptedCursor : public ContentSearchCursor {
public:
    explicit ScriptedCursor(std::vector<Hit> hits) : hits_(std::move(hits)) {}
    bool nextHit(std::uint32_t& code) override {
        if (at_ >= hits_.size()) return false;
        code = hits_[at_++].code;
        return true;
    }
    bool hasHit(std::uint32_t code) override {
        return std::any_of(hits_.begin(), hits_.end(), [code](const Hit& h) { return h.code == code; });
    }
    void matchText(os::String& text, std::uint16_t& start) override {
        text = os::String(hits_[at_ - 1].text.c_str());
        start = hits_[at_ - 1].start;
    }
    std::uint32_t matchRank() override { return hits_[at_ - 1].rank; }

private:
    std::vector<Hit> hits_;
    std::size_t at_ = 0;
};

// Two bits hold the four language indexes. Four bits hold records 0 to 15, so a test can write a
// code for record 5 although the table has only three.
constexpr int kLanguageBits = 2;
constexpr int kRecordBits = 4;
constexpr std::uint16_t kPreferred = 1031;
// Index 0 to 3.
const std::vector<std::uint16_t> kTableLanguages{1033, 1031, 1036, 1049};

// The language must be one of the four in the table; any other would come out as index 4, which
// two bits can't hold.
std::uint32_t hit(std::uint32_t record, std::uint16_t language, std::uint32_t variant = 0) {
    const auto at =
        std::find(kTableLanguages.begin(), kTableLanguages.end(), language) - kTableLanguages.begin();
    return writer::hitCode(static_cast<std::uint32_t>(at), record, variant, kLanguageBits, kRecordBits);
}

class NameIndexSource : public ObjectSources {
protected:
    ObjectMap map;
    // The table's stream is given a pointer into this buffer, so it is a member declared before
    // the table and is destroyed after it.
    std::vector<std::uint8_t> bytes;
    os::RefPtr<ObjectRecordTable> table;

    void SetUp() override {
        ObjectSources::SetUp();
        writer::ObjectRecordLayout w;
        w.present = writer::ObjectRecordLayout::kPosition;
        // The widths have to fit the rows below: 8 bits hold ids up to 255, here 100 to 102, 2
        // bits hold the map indexes 0 to 2, and 4 bits hold the data reference 5.
        w.xWidth = w.yWidth = 8;
        w.kindWidth = 3;
        w.mapIndexWidth = 2;
        w.objectIdWidth = 8;
        w.dataReferenceWidth = 4;
        std::vector<writer::ObjectRecordRow> rows;
        for (std::uint32_t i = 0; i < 3; ++i) {
            writer::ObjectRecordRow r;
            r.x = static_cast<std::int32_t>(10 + i);
            r.y = 20;
            r.kind = MapObject::kStreet;
            r.mapIndex = i;
            r.objectId = 100 + i;
            r.dataReference = 5;
            rows.push_back(r);
        }
        bytes = writer::writeObjectRecords(w, rows, 8);
        // Repeats the writer's layout field by field, so a width changed above must be changed
        // here too, or the records are read at the wrong bits.
        ObjectRecordTable::Layout l;
        l.present = w.present;
        l.xWidth = l.yWidth = 8;
        l.kindWidth = 3;
        l.mapIndexWidth = 2;
        l.objectIdWidth = 8;
        l.dataReferenceWidth = 4;
        l.recordBits = w.bitsPerRecord();
        l.recordCount = 3;
        l.firstByte = 0;
        l.firstBit = 8;
        l.languageBits = kLanguageBits;
        l.recordIndexBits = kRecordBits;
        l.languages = kTableLanguages;
        table = os::RefPtr<ObjectRecordTable>::adopt(new ObjectRecordTable(
            std::make_unique<os::CMemoryInputStream>(bytes.data(), static_cast<std::uint32_t>(bytes.size())),
            l));
    }

    // The parent is null, so the objects get the default type code. A filter of 0xFFFF means none.
    std::unique_ptr<NameIndexObjectSource> source(std::vector<Hit> hits, std::uint8_t detail = 1,
                                                  std::uint16_t filter = 0xFFFF,
                                                  std::vector<std::uint16_t> mapNumbers = {}) {
        return std::make_unique<NameIndexObjectSource>(kPreferred, os::SearchPattern(), table, nullptr,
                                                       std::make_unique<ScriptedCursor>(std::move(hits)),
                                                       detail, filter, std::move(mapNumbers));
    }

    // What a source delivers: object id and name language per object.
    std::vector<std::pair<std::uint32_t, std::uint16_t>> delivered(MapObjectSource& s) {
        std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
        // The language is noted at each delivery because a later hit may change it on the same
        // object: the detail 22 case delivers object 100 twice, first with 1036 and then with
        // 1031.
        for (MapObject* o = s.next(); o; o = s.next()) out.emplace_back(o->objectId, o->nameLanguage);
        return out;
    }
};

using Delivered = std::vector<std::pair<std::uint32_t, std::uint16_t>>;

TEST_F(NameIndexSource, MakesObjectsFromTheRecords) {
    // Record 2 stands for id 102, map index 2 and position (12, 20). The variant of 1 is what sets
    // preferMatch; the match starts at 2 and has rank 7.
    auto s = source({{hit(2, 1031, 1), u"elm", 2, 7}});
    MapObject* o = s->next();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->objectId, 102u);
    EXPECT_EQ(o->mapNumber, 2);
    EXPECT_EQ(o->dataReference, 5u);
    EXPECT_EQ(o->kind, MapObject::kStreet);
    EXPECT_EQ(o->position, (os::Point{12, 20}));
    EXPECT_TRUE(o->flags & MapObject::kGeometrySet);
    EXPECT_EQ(o->typeCode, MapObject::kDefaultTypeCode);
    EXPECT_EQ(o->detail, 1);
    EXPECT_TRUE(o->preferMatch);  // a variant hit
    EXPECT_EQ(o->matchText, os::String(u"elm"));
    EXPECT_EQ(o->matchStart, 2);
    EXPECT_EQ(o->matchLanguage, 1031);
    EXPECT_EQ(o->matchRank, 7u);
    EXPECT_EQ(s->next(), nullptr);

    // Map numbers translate the map index; an index past them and a record
    // past the count make no object.
    auto translated = source({{hit(1, 1031)}, {hit(2, 1031)}, {hit(5, 1031)}}, 1, 0xFFFF, {40, 41});
    // Record 1 has map index 1 and so gets number 41. Record 2 has index 2, past the two numbers,
    // and record 5 is past the three records, so both are skipped and the source ends.
    o = translated->next();
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->mapNumber, 41);
    EXPECT_EQ(translated->next(), nullptr);
}

TEST_F(NameIndexSource, EachObjectOnceUnderItsBestLanguage) {
    // Has the same identity as record 0, so the source finds this object instead of making
    // another. That lets the test give it a language of its own beforehand.
    MapObject* probe =
        registry.obtain(nullptr, 0, 100, 5, nullptr, nullptr, 1036, 0, 0, MapObject::kStreet, false);
    map.languages[probe] = 1049;  // the object's own language
    struct Case {
        const char* what;
        std::vector<Hit> hits;
        std::uint8_t detail;
        std::uint16_t filter;
        Delivered out;
    };
    // The lone French hit goes through every check: there is no hit in 1031 or 1033, and none in
    // the object's own 1049, so it is accepted. In the case before it the hit in 1049 exists, and
    // the French one gives way.
    const Case cases[] = {
        {"the preferred hit speaks for the other",
         {{hit(0, 1036)}, {hit(0, 1031)}},
         1,
         0xFFFF,
         {{100, 1031}}},
        {"after its preferred delivery, the other is skipped",
         {{hit(0, 1031)}, {hit(0, 1036)}},
         1,
         0xFFFF,
         {{100, 1031}}},
        {"English speaks for the other", {{hit(0, 1036)}, {hit(0, 1033)}}, 1, 0xFFFF, {{100, 1033}}},
        {"the object's own language speaks for the other",
         {{hit(0, 1036)}, {hit(0, 1049)}},
         1,
         0xFFFF,
         {{100, 1049}}},
        {"a lone hit in another language", {{hit(0, 1036)}}, 1, 0xFFFF, {{100, 1036}}},
        {"detail 22 takes every hit",
         {{hit(0, 1036)}, {hit(0, 1031)}},
         22,
         0xFFFF,
         {{100, 1036}, {100, 1031}}},
        {"a filter takes its language only",
         {{hit(0, 1031)}, {hit(0, 1036)}, {hit(1, 1033)}},
         1,
         1036,
         {{100, 1036}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The object is shared by all cases. A match language left from the one before would make
        // the source refuse hits in other languages.
        registry.clearMatches();
        probe->nameLanguage = 1036;
        auto s = source(c.hits, c.detail, c.filter);
        EXPECT_EQ(delivered(*s), c.out);
    }
}

TEST_F(NameIndexSource, PassedOverObjectsGetTheirMatchLanguageBack) {
    // Delivered in German by one source; a second source meets it in French
    // first, which obtaining sets, and must put German back.
    auto first = source({{hit(0, 1031), u"haupt", 0, 3}});
    MapObject* o = first->next();
    ASSERT_NE(o, nullptr);
    // The French hit has the better rank, 1 against 3, but the object's match is German, so the
    // hit is refused and its text and rank are never stored.
    auto second = source({{hit(0, 1036), u"principale", 0, 1}, {hit(1, 1031)}});
    MapObject* other = second->next();
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->objectId, 101u);
    EXPECT_EQ(o->nameLanguage, 1031);
    EXPECT_EQ(o->matchText, os::String(u"haupt"));

    // A better rank replaces the match; a worse one does not.
    auto better = source({{hit(0, 1031), u"hauptstr", 0, 1}});
    // Each new source may deliver the object again, since the name index source reads the
    // delivered mark but doesn't set it.
    EXPECT_EQ(better->next(), o);
    EXPECT_EQ(o->matchText, os::String(u"hauptstr"));
    EXPECT_EQ(o->matchRank, 1u);
    auto worse = source({{hit(0, 1031), u"h", 0, 5}});
    EXPECT_EQ(worse->next(), o);
    EXPECT_EQ(o->matchText, os::String(u"hauptstr"));

    // An object already delivered by a merge is passed over.
    o->chainHead->delivered = true;
    // The hit is in the preferred language and would be accepted, so only the delivered mark keeps
    // the object back.
    EXPECT_EQ(source({{hit(0, 1031)}})->next(), nullptr);
}

}  // namespace
}  // namespace map
