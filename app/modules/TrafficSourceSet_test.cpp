/*
 * Checks how combinations merge answers, and how the source set builds, shares, starts, stops and
 * deletes its sources. Fake sources, handlers, a fake jam store and fake services write each
 * interesting call into one shared log, and the tests compare that log with the expected calls in
 * order. Combination tests build their fakes directly. Set tests use a fixture that installs the
 * fake services before a set is made, then reach the fakes through plain pointers the services
 * keep, valid only while their owners live. Logs are cleared before a step so that only its own
 * calls are compared.
 */
#include "app/modules/TrafficSourceSet.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/map/CurrentMapModule.h"
#include "app/modules/RoutingGraph.h"
#include "app/route/RouteOptions.h"
#include "app/testing/EmptyMaps.h"
#include "app/testing/FreshSettings.h"
#include "base/settingsfile/SettingsRegistry.h"
#include "base/system/Exception.h"
#include "base/testing/FakeApplication.h"
#include "base/testing/Printers.h"
#include "base/testing/TempDeviceRoot.h"
#include "base/text/Encoding.h"
#include "settings/Settings.h"

namespace app {
namespace {

using Log = std::vector<std::string>;

// Puts a single space between entries and gives an empty string for an empty log, so a case that
// expects no calls can name "".
std::string joined(const Log& log) {
    std::string out;
    for (const std::string& entry : log) out += (out.empty() ? "" : " ") + entry;
    return out;
}

// Answers each operation with the number set for it (0 when none is), and
// logs "name:operation" for every call it gets.
class FakeSource : public TrafficSource {
public:
    // The log is held by reference and written to even by the destructor, so it must be declared
    // before the sources that use it.
    FakeSource(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    // Makes ownership visible: the log shows who deleted a source, and when in relation to other
    // calls.
    ~FakeSource() override { log_.push_back(name_ + ":deleted"); }

    // Returns null unless child is set. The answer is another fake named after its maker with an
    // apostrophe, A' for A, writing to the same log. It keeps the arguments as text, such as "7
    // clear" for 7 and false, so a test can see that they were passed on.
    std::unique_ptr<TrafficSource> createChild(std::int32_t a, bool b) override {
        note("createChild");
        if (!child) return nullptr;
        auto made = std::make_unique<FakeSource>(name_ + "'", log_);
        made->answers["hasData"] = childHasData ? 1 : 0;
        made->answers["kinds"] = answer("kinds");
        made->childArguments = std::to_string(a) + (b ? " set" : " clear");
        return made;
    }
    std::int32_t intQuery1() override { return ask("intQuery1"); }
    std::int32_t intQuery2() override { return ask("intQuery2"); }
    std::int32_t intQuery3() override { return ask("intQuery3"); }
    TrafficInputHandler* inputHandler() override { return handler; }
    std::int32_t query(std::int32_t, std::int32_t, std::int32_t) override {
        // Without a set number this gives kNoAnswer rather than 0, because 0 is a real answer for
        // query() and would end the search.
        return answers.count("query") ? ask("query") : (note("query"), kNoAnswer);
    }
    void notify2(std::int32_t, std::int32_t) override { note("notify2"); }
    void stop() override { note("stop"); }
    void start() override {
        // Logged before the throw, so a failed start can still be counted in the log.
        note("start");
        if (startThrows) throw os::Exception(u"cannot start");
    }
    void notify1(std::int32_t) override { note("notify1"); }
    void notify0() override { note("notify0"); }
    bool hasData(std::int32_t mask) override {
        // The mask is part of the entry, as in "hasData63", so the log also shows which mask the
        // combination passed on.
        note("hasData" + std::to_string(mask));
        return answer("hasData") != 0;
    }
    std::int32_t status() override {
        // Throws before anything is logged, which lets a test expect an empty log after a failed
        // closing.
        if (statusThrows) throw os::IOException(u"gone");
        return ask("status");
    }
    std::int32_t version() override { return ask("version"); }
    os::String stateText() override { return text("stateText"); }
    os::String infoText() override { return text("infoText"); }
    void updateNow() override { note("updateNow"); }
    bool refresh() override { return ask("refresh") != 0; }
    std::int32_t trafficScore() override { return ask("trafficScore"); }
    std::int32_t kinds() override { return ask("kinds"); }
    bool matchesRouteOptions(const RouteOptions&) override { return ask("matches") != 0; }
    void notify3(std::int32_t, std::int32_t, std::int32_t) override { note("notify3"); }
    bool bounds(os::Rect& out) override {
        // Turns one number into a rectangle: 3 gives 3,-3,30,3, and 0 means that the source has no
        // bounds.
        const std::int32_t n = ask("bounds");
        if (n == 0) return false;
        out = os::Rect(n, -n, n * 10, n);
        return true;
    }
    std::int32_t intQuery4() override { return ask("intQuery4"); }
    void idle() override { note("idle"); }
    void notifyAll() override { note("notifyAll"); }
    bool boolQuery() override { return ask("boolQuery") != 0; }

    std::map<std::string, std::int32_t> answers;
    // Must be set before a combination is built over this source, because the combination asks for
    // the handler only in its constructor.
    TrafficInputHandler* handler = nullptr;
    bool child = false;
    bool childHasData = false;
    bool startThrows = false;
    bool statusThrows = false;
    std::string childArguments;

private:
    void note(const std::string& operation) { log_.push_back(name_ + ":" + operation); }
    // Looks a number up without logging, for use inside other operations. ask() is the variant
    // that logs the call as well.
    std::int32_t answer(const std::string& operation) const {
        auto found = answers.find(operation);
        return found == answers.end() ? 0 : found->second;
    }
    std::int32_t ask(const std::string& operation) {
        note(operation);
        return answer(operation);
    }
    os::String text(const std::string& operation) {
        note(operation);
        // Zero stands for no text; otherwise the text is name and number, so C with 3 gives "C3"
        // and the joined result shows who contributed.
        if (answer(operation) == 0) return os::String();
        const std::string bytes = name_ + std::to_string(answer(operation));
        return os::fromUtf8(bytes.data(), bytes.size());
    }

    std::string name_;
    Log& log_;
};

std::string rectText(const os::Rect& r) {
    // A rectangle equal to a default-constructed one is printed as a word, which keeps the
    // expected strings of the table readable.
    if (r == os::Rect()) return "empty";
    return std::to_string(r.x0) + "," + std::to_string(r.y0) + "," + std::to_string(r.x1) + "," +
           std::to_string(r.y1);
}

// Runs one table of cases over three children A, B and C. Each case sets the children's numbers,
// makes a call and compares two things: the merged result as text, and the exact calls the
// children received. The second part pins down where a search stops and which operations ask
// nobody.
TEST(TrafficCombinationTest, CombinesTheAnswersOfItsChildrenByTheRuleOfEachOperation) {
    using Answers = std::map<std::string, std::vector<std::int32_t>>;  // one per child A, B, C
    // asked is the whole expected log in order; an empty string means that no child may be called.
    // answers holds three numbers per operation, and an operation that is not listed keeps the
    // default of the fake.
    struct Case {
        const char* name;
        Answers answers;
        std::function<std::string(TrafficCombination&)> call;
        std::string result;
        std::string asked;
    };
    auto number = [](std::int32_t n) { return std::to_string(n); };
    auto flag = [](bool b) { return std::string(b ? "true" : "false"); };
    const RouteOptions options;
    const Case cases[] = {
        {"intQuery1: first non-zero",
         {{"intQuery1", {0, 7, 9}}},
         [&](TrafficCombination& c) { return number(c.intQuery1()); },
         "7",
         "A:intQuery1 B:intQuery1"},
        {"intQuery1: all zero",
         {},
         [&](TrafficCombination& c) { return number(c.intQuery1()); },
         "0",
         "A:intQuery1 B:intQuery1 C:intQuery1"},
        {"intQuery2: always 0, nobody asked",
         {{"intQuery2", {3, 4, 5}}},
         [&](TrafficCombination& c) { return number(c.intQuery2()); },
         "0",
         ""},
        {"intQuery3: first non-zero, negatives count",
         {{"intQuery3", {0, 0, -2}}},
         [&](TrafficCombination& c) { return number(c.intQuery3()); },
         "-2",
         "A:intQuery3 B:intQuery3 C:intQuery3"},
        {"query: first that is not 5",
         {{"query", {5, 0, 3}}},
         [&](TrafficCombination& c) { return number(c.query(1, 2, 3)); },
         "0",
         "A:query B:query"},
        {"query: 5 when nobody answers",
         {{"query", {5, 5, 5}}},
         [&](TrafficCombination& c) { return number(c.query(1, 2, 3)); },
         "5",
         "A:query B:query C:query"},
        {"status: the largest from 0",
         {{"status", {3, 5, -4}}},
         [&](TrafficCombination& c) { return number(c.status()); },
         "5",
         "A:status B:status C:status"},
        {"status: negatives give 0",
         {{"status", {-1, -3, -4}}},
         [&](TrafficCombination& c) { return number(c.status()); },
         "0",
         "A:status B:status C:status"},
        {"version: the sum",
         {{"version", {1, 10, 100}}},
         [&](TrafficCombination& c) { return number(c.version()); },
         "111",
         "A:version B:version C:version"},
        {"version: the sum wraps at 32 bits",
         {{"version", {INT32_MAX, 2, 0}}},
         [&](TrafficCombination& c) { return number(c.version()); },
         number(INT32_MIN + 1),
         "A:version B:version C:version"},
        {"trafficScore: the largest",
         {{"trafficScore", {4, 9, 9}}},
         [&](TrafficCombination& c) { return number(c.trafficScore()); },
         "9",
         "A:trafficScore B:trafficScore C:trafficScore"},
        {"kinds: OR",
         {{"kinds", {8, 1, 2}}},
         [&](TrafficCombination& c) { return number(c.kinds()); },
         "11",
         "A:kinds B:kinds C:kinds"},
        {"stateText: joined without separator",
         {{"stateText", {1, 0, 3}}},
         [&](TrafficCombination& c) { return os::testing::toUtf8(c.stateText()); },
         "A1C3",
         "A:stateText B:stateText C:stateText"},
        {"infoText: joined without separator",
         {{"infoText", {2, 4, 0}}},
         [&](TrafficCombination& c) { return os::testing::toUtf8(c.infoText()); },
         "A2B4",
         "A:infoText B:infoText C:infoText"},
        {"refresh: stops at the first true",
         {{"refresh", {0, 1, 1}}},
         [&](TrafficCombination& c) { return flag(c.refresh()); },
         "true",
         "A:refresh B:refresh"},
        {"refresh: false when none",
         {},
         [&](TrafficCombination& c) { return flag(c.refresh()); },
         "false",
         "A:refresh B:refresh C:refresh"},
        {"boolQuery: stops at the first true",
         {{"boolQuery", {1, 1, 0}}},
         [&](TrafficCombination& c) { return flag(c.boolQuery()); },
         "true",
         "A:boolQuery"},
        {"hasData: only children of a kind in the mask are asked",
         {{"kinds", {1, 8, 8}}, {"hasData", {1, 0, 1}}},
         [&](TrafficCombination& c) { return flag(c.hasData(8)); },
         "true",
         "A:kinds B:kinds B:hasData8 C:kinds C:hasData8"},
        {"hasData: false when no child of the kind has data",
         {{"kinds", {1, 8, 2}}, {"hasData", {1, 0, 1}}},
         [&](TrafficCombination& c) { return flag(c.hasData(8)); },
         "false",
         "A:kinds B:kinds B:hasData8 C:kinds"},
        {"bounds: the union of the children that answer",
         {{"bounds", {1, 0, 3}}},
         [&](TrafficCombination& c) {
             // Filled beforehand so that the case also proves that the old content is replaced and
             // not merged. Children A and C give 1,-1,10,1 and 3,-3,30,3, and their union is
             // 1,-3,30,3.
             os::Rect r(1, 2, 3, 4);
             const bool answered = c.bounds(r);
             return flag(answered) + " " + rectText(r);
         },
         "true 1,-3,30,3",
         "A:bounds B:bounds C:bounds"},
        {"bounds: true even when empty",
         {},
         [&](TrafficCombination& c) {
             // The same start value, but with no child answering: the call has to clear it and
             // still return true.
             os::Rect r(1, 2, 3, 4);
             const bool answered = c.bounds(r);
             return flag(answered) + " " + rectText(r);
         },
         "true empty",
         "A:bounds B:bounds C:bounds"},
        {"matchesRouteOptions: true, nobody asked",
         {{"matches", {0, 0, 0}}},
         [&](TrafficCombination& c) { return flag(c.matchesRouteOptions(options)); },
         "true",
         ""},
        {"intQuery4: always 0, nobody asked",
         {{"intQuery4", {1, 1, 1}}},
         [&](TrafficCombination& c) { return number(c.intQuery4()); },
         "0",
         ""},
        {"idle: nobody asked", {}, [&](TrafficCombination& c) { return c.idle(), std::string(); }, "", ""},
        {"notifications reach every child in order",
         {},
         [&](TrafficCombination& c) {
             // Each call must reach A, B and C before the next call begins, so the expected log is
             // grouped by operation and not by child.
             c.notify2(1, 2);
             c.notify1(1);
             c.notify0();
             c.notify3(1, 2, 3);
             c.notifyAll();
             c.updateNow();
             c.start();
             c.stop();
             return std::string();
         },
         "",
         "A:notify2 B:notify2 C:notify2 A:notify1 B:notify1 C:notify1 A:notify0 B:notify0 C:notify0 "
         "A:notify3 B:notify3 C:notify3 A:notifyAll B:notifyAll C:notifyAll A:updateNow B:updateNow "
         "C:updateNow A:start B:start C:start A:stop B:stop C:stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Log and sources are new for each case, so no numbers or entries carry over.
        Log log;
        FakeSource a("A", log), b("B", log), cc("C", log);
        FakeSource* all[] = {&a, &b, &cc};
        // Copies the numbers to the children by position. Each list must have three entries, since
        // the loop reads indexes 0 to 2.
        for (const auto& [operation, values] : c.answers)
            for (std::size_t i = 0; i < 3; ++i) all[i]->answers[operation] = values[i];
        {
            // The combination gets a scope of its own, so that it ends while the three sources
            // still live. Their own deletion entries come only after the check below the scope.
            TrafficCombination combination({&a, &b, &cc}, false);
            EXPECT_EQ(c.call(combination), c.result);
            EXPECT_EQ(joined(log), c.asked);
            log.clear();
        }
        // Children it does not own outlive it: its end deletes none.
        EXPECT_TRUE(log.empty()) << joined(log);
    }
}

// Covers the three ways a child can answer: A with data, B without data, C with null. Only the
// answer of A may end up in the new combination.
TEST(TrafficCombinationTest, ChildCombinationKeepsOnlyAnswersWithDataAndOwnsThem) {
    Log log;
    FakeSource a("A", log), b("B", log), c("C", log);
    a.child = true;
    a.childHasData = true;
    b.child = true;  // an answer without data is deleted at once
    TrafficCombination combination({&a, &b, &c}, false);

    std::unique_ptr<TrafficSource> made = combination.createChild(7, false);
    ASSERT_NE(made, nullptr);
    // B' is deleted before C is asked, because a rejected answer lives only for its turn of the
    // loop. C returns null, so there is no hasData entry for it.
    EXPECT_EQ(joined(log), "A:createChild A':hasData63 B:createChild B':hasData63 B':deleted C:createChild");
    auto* child = dynamic_cast<TrafficCombination*>(made.get());
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->children().size(), 1u);
    // The cast holds because the only child left was made by the fake's createChild.
    EXPECT_EQ(static_cast<FakeSource*>(child->children()[0])->childArguments, "7 clear");
    EXPECT_TRUE(child->ownsChildren());
    // A combination made this way follows no map, so it never becomes active by itself.
    EXPECT_FALSE(child->active());
    log.clear();
    // Deleting the combination must delete the child it owns, once, and leave A, B and C alone.
    made.reset();
    EXPECT_EQ(log, (Log{"A':deleted"}));

    // No answer with data: null, and every answer deleted.
    a.childHasData = false;
    log.clear();
    // With data gone from A as well, nothing is kept and the result is null rather than an empty
    // combination. The arguments differ from the first call, which makes no difference to the
    // filtering.
    EXPECT_EQ(combination.createChild(1, true), nullptr);
    EXPECT_EQ(joined(log),
              "A:createChild A':hasData63 A':deleted B:createChild B':hasData63 B':deleted "
              "C:createChild");
}

// Logs what reaches it; answers as set.
class FakeHandler : public TrafficInputHandler {
public:
    FakeHandler(std::string name, Log& log) : name_(std::move(name)), log_(log) {}
    // The comma expression logs first and then yields the set answer, so the entry appears even
    // when the answer is passed over.
    std::int32_t query(std::int32_t, std::int32_t, std::int32_t) override { return note("query"), answer; }
    void notify(std::int32_t, std::int32_t, std::int32_t) override { note("notify"); }
    bool onEvent1(std::int32_t, std::int32_t) override { return note("onEvent1"), handles; }
    // Overridden only to log, so that the test can show that the combination does not forward this
    // event.
    void onEvent2(std::int32_t, std::int32_t) override { note("onEvent2"); }
    bool onEvent13(std::int32_t, std::int32_t) override { return note("onEvent13"), handles; }

    // The same number as kNoAnswer, so a handler passes questions on until a test gives it another
    // answer.
    std::int32_t answer = 5;
    bool handles = false;

private:
    void note(const char* what) { log_.push_back(name_ + ":" + what); }
    std::string name_;
    Log& log_;
};

// B has no handler, so the combination has to skip it and work with those of A and C, in that
// order.
TEST(TrafficCombinationTest, InputGoesToTheHandlersOfTheChildrenThatHaveOne) {
    Log log;
    FakeSource a("A", log), b("B", log), c("C", log);
    FakeHandler ha("a", log), hc("c", log);
    // Both handlers are attached before the combination is built, as it collects them at that
    // moment.
    a.handler = &ha;
    c.handler = &hc;
    TrafficCombination combination({&a, &b, &c}, false);
    TrafficInputHandler* handlers = combination.inputHandler();
    ASSERT_NE(handlers, nullptr);
    // The same object must come back on each request, since callers may keep the pointer.
    EXPECT_EQ(combination.inputHandler(), handlers);

    // First a has no answer and c gives 2. Once a answers 0, the search ends there and c is not
    // asked, which shows that 0 counts as an answer.
    hc.answer = 2;
    EXPECT_EQ(handlers->query(0, 0, 0), 2);
    ha.answer = 0;
    EXPECT_EQ(handlers->query(0, 0, 0), 0);
    handlers->notify(1, 2, 3);
    EXPECT_EQ(joined(log), "a:query c:query a:query a:notify c:notify");

    log.clear();
    // Nobody handles the first event, so both handlers see it. The second passes a and is taken by
    // c, and the third is taken by a, so c does not appear for it.
    EXPECT_FALSE(handlers->onEvent1(1, 2));
    hc.handles = true;
    EXPECT_TRUE(handlers->onEvent13(1, 2));
    ha.handles = true;
    EXPECT_TRUE(handlers->onEvent1(1, 2));
    handlers->onEvent2(1, 2);  // not passed on
    EXPECT_EQ(joined(log), "a:onEvent1 c:onEvent1 a:onEvent13 c:onEvent13 a:onEvent1");

    // Without children it answers nothing and handles nothing.
    TrafficCombination empty({}, false);
    // The handler object exists even for an empty child list, so callers need no null check on a
    // combination.
    EXPECT_EQ(empty.inputHandler()->query(1, 2, 3), TrafficSource::kNoAnswer);
    EXPECT_FALSE(empty.inputHandler()->onEvent6(1, 2));
}

// The cases fit two layouts, told apart by the top bit. With it clear, the low 26 bits are the
// local id: 0x04000007 is map 1, element 7. With it set, the low 24 bits are the local id and the
// map number is the top byte minus 96: 0x81 is 129, which gives map 33. The rows with 31 and 32
// sit on either side of the change.
TEST(ElementIdTest, SplitsIntoMapNumberAndLocalId) {
    struct Case {
        std::uint32_t id;
        std::int32_t mapNumber;
        std::uint32_t localId;
    };
    const Case cases[] = {
        {0x00000005u, 0, 5},  {0x04000007u, 1, 7},  {0x7FFFFFFFu, 31, 0x03FFFFFFu},
        {0x80000000u, 32, 0}, {0x81000002u, 33, 2}, {0xFFFFFFFEu, 159, 0x00FFFFFEu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        // No case expects -1, so a decoder that leaves the output untouched fails the check.
        std::int32_t mapNumber = -1;
        EXPECT_EQ(RoutingGraph::decodeElementId(c.id, mapNumber), c.localId);
        EXPECT_EQ(mapNumber, c.mapNumber);
    }
}

// ---- the set, over fake traffic services ----

class FakeJamStore final : public JamStore {
    class Table final : public JamTable {
    public:
        Table(std::int32_t map, Log& log) : map_(map), log_(log) {}
        void setValue(std::uint32_t localId, std::uint8_t value) override {
            // The value is a byte, but to_string takes it as an integer, so it is logged as a
            // number and not as a character.
            log_.push_back("table " + std::to_string(map_) + " " + std::to_string(localId) + "=" +
                           std::to_string(value));
        }
        void markChanged() override { log_.push_back("table " + std::to_string(map_) + " changed"); }

    private:
        std::int32_t map_;
        Log& log_;
    };

public:
    explicit FakeJamStore(Log& log) : log_(log) {}
    // The store is shared, so this entry marks the moment when its last holder lets go, not when
    // the source is deleted.
    ~FakeJamStore() override { log_.push_back("store:deleted"); }

    std::int32_t query(std::int32_t a, std::int32_t x, std::int32_t, std::int32_t) override {
        log_.push_back("store query " + std::to_string(a));
        // Mixes the user number with a coordinate, so the result proves that both were passed on:
        // 4 and 10 give 14.
        return a + x;
    }
    bool hasData() override { return log_.push_back("store hasData"), data; }
    void refresh() override { log_.push_back("store refresh"); }
    void setReference(const os::Point& around) override {
        log_.push_back("store around " + std::to_string(around.x) + "," + std::to_string(around.y));
    }
    // Logs only whether there is a map, which is enough to tell an open map from a closed one.
    void setMap(OpenedMap* map) override { log_.push_back(map != nullptr ? "store map" : "store no map"); }
    void reload() override { log_.push_back("store reload"); }
    JamTable& table(std::int32_t mapNumber) override {
        // The first request for a map number creates its table and later ones return the same one.
        // The tables sit behind pointers, so references handed out stay valid while others are
        // added.
        auto& slot = tables_[mapNumber];
        if (!slot) slot = std::make_unique<Table>(mapNumber, log_);
        return *slot;
    }

    bool data = false;

private:
    Log& log_;
    std::map<std::int32_t, std::unique_ptr<Table>> tables_;
};

class FakeServices final : public TrafficServices {
public:
    explicit FakeServices(Log& log) : log_(log) {}

    // Hands ownership to the caller and keeps a plain pointer for the tests. That pointer is valid
    // only until the source set is deleted. The kinds number is set because combinations check it
    // before asking for data.
    std::unique_ptr<TrafficSource> createJamsClient(const os::Path& folder) override {
        jamsFolder = os::testing::toUtf8(folder.text());
        auto source = std::make_unique<FakeSource>("online", log_);
        source->answers["kinds"] = TrafficKind::kOnlineJams;
        online = source.get();
        return source;
    }
    std::unique_ptr<TrafficSource> createTmcSource(Module& provider) override {
        tmcProvider = &provider;
        auto source = std::make_unique<FakeSource>("tmc", log_);
        source->answers["kinds"] = TrafficKind::kTmc;
        tmc = source.get();
        return source;
    }
    // Records the arguments as one string, so that a single comparison covers the name and both
    // numbers. The plain pointer to the store stays valid as long as someone shares the store.
    std::shared_ptr<JamStore> openJamStore(const os::String& name, std::int32_t a, std::int32_t b) override {
        storeOpening = "'" + os::testing::toUtf8(name) + "' " + std::to_string(a) + " " + std::to_string(b);
        auto made = std::make_shared<FakeJamStore>(log_);
        store = made.get();
        return made;
    }
    bool gpsOn() override { return gps; }
    bool lastKnownPosition(os::Point& out) override {
        // Leaves out untouched when there is no position, so a point seen in the log cannot come
        // from here by accident.
        if (!hasLast) return false;
        out = os::Point{10, 20};
        return true;
    }
    // Differs from the last known position in both coordinates, so the log tells which of the two
    // was used.
    os::Point mapAnchorPosition() override { return os::Point{-5, 7}; }

    std::string jamsFolder;
    std::string storeOpening;
    Module* tmcProvider = nullptr;
    FakeSource* online = nullptr;
    FakeSource* tmc = nullptr;
    FakeJamStore* store = nullptr;
    bool gps = false;
    bool hasLast = false;

private:
    Log& log_;
};

// Carries no behaviour; the tests only compare its address with the provider the services
// received.
struct FakeTmcModule final : ModuleOf<FakeTmcModule> {};

// The program's settings made afresh over a fake application, so that
// setting changes reach their listeners when the test delivers them; the
// traffic services installed while the test runs.
class TrafficSourceSetTest : public ::testing::Test {
protected:
    // Runs after the members are built, so the fake application already exists when the settings
    // are made. The services must be in place before a test constructs its set, which reads them
    // in its constructor.
    void SetUp() override {
        testing::freshSettings();
        TrafficServices::install(&services);
        ContentFolders::clearCacheFolder();
    }
    // The services are taken out first, because they are a member of the fixture and the global
    // pointer would outlive them. The settings go before the application they were made over, and
    // a set without a store is opened for whatever runs next.
    void TearDown() override {
        TrafficServices::install(nullptr);
        ContentFolders::clearCacheFolder();
        testing::dropSettings();
        application_.reset();
        testing::openSettingsWithoutStore();
    }
    static settings::Settings& settings() { return settings::Settings::instance(); }
    void deliverSettingChanges() { application_->deliver(); }

    os::testing::TempDeviceRoot root_;
    // Before the settings, so that the registry makes its change notices on it.
    std::unique_ptr<os::testing::FakeApplication> application_ =
        std::make_unique<os::testing::FakeApplication>();
    // Order matters here: the services keep a reference to the log, and the map module is built
    // over the opener, so each is declared after what it uses and destroyed before it.
    Log log;
    FakeServices services{log};
    testing::EmptyMapOpener opener;
    CurrentMapModule maps{opener, nullptr};
};

// Checks both ends of a set's life: what it asks of the services when it is built, and the order
// in which the sources go. The inner scopes end the set while the log can still be read.
TEST_F(TrafficSourceSetTest, BuildsItsSourcesThroughTheInstalledServices) {
    {
        TrafficSourceSet set(maps, nullptr);
        EXPECT_EQ(services.storeOpening, "'' 0 0");
        EXPECT_EQ(services.jamsFolder, os::testing::toUtf8(ContentFolders::cacheFolder().text()));
        EXPECT_EQ(services.tmc, nullptr) << "no TMC provider, no TMC source";
        EXPECT_EQ(set.get(TrafficKind::kOnlineJams), services.online);
        EXPECT_EQ(set.get(TrafficKind::kUserJams), set.userJams());
        EXPECT_NE(set.userJams(), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kTmc), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kReserved), nullptr);
        EXPECT_EQ(set.get(TrafficKind::kAll), set.objectFor(TrafficKind::kAll));
        // None of these is exactly one kind or 63. For 55 and 54 there are combinations, but only
        // objectFor() gives them out.
        for (std::int32_t other : {0, 3, 16, 55, 54, -1}) EXPECT_EQ(set.get(other), nullptr) << other;
        EXPECT_TRUE(set.hasFeedSource());
        EXPECT_EQ(set.typeId(), TrafficSourceSet::moduleId());
        (void)set.objectFor(TrafficKind::kAllButUserJams);
        // Drops the entries from the set's life so far, so that only those of its destruction
        // remain.
        log.clear();
    }
    // Combinations first (they touch no source), then the sources 8, 4, 2, 1.
    EXPECT_EQ(log, (Log{"store:deleted", "online:deleted"}));

    FakeTmcModule provider;
    log.clear();
    {
        // With a provider the TMC source exists too, and its deletion has to fall between the
        // store and the online source.
        TrafficSourceSet set(maps, &provider);
        EXPECT_EQ(services.tmcProvider, &provider);
        EXPECT_EQ(set.get(TrafficKind::kTmc), services.tmc);
    }
    EXPECT_EQ(log, (Log{"store:deleted", "tmc:deleted", "online:deleted"}));
}

TEST_F(TrafficSourceSetTest, WithoutServicesItHoldsNoSourceAndStillAnswers) {
    // Takes back what SetUp installed. The set then returns early from its constructor and holds
    // no source at all.
    TrafficServices::install(nullptr);
    TrafficSourceSet set(maps, nullptr);
    EXPECT_FALSE(set.hasFeedSource());
    EXPECT_EQ(set.userJams(), nullptr);
    // An empty combination instead of null lets callers ask without checking first.
    TrafficCombination* all = set.objectFor(TrafficKind::kAll);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(all->children().empty());
}

TEST_F(TrafficSourceSetTest, EachMaskHasOneCombinationOverItsSourcesInKindOrder) {
    FakeTmcModule provider;
    TrafficSourceSet set(maps, &provider);
    TrafficSource* user = set.userJams();
    struct Case {
        std::int32_t mask;
        std::vector<TrafficSource*> children;
    };
    // Children are listed by precedence, not by the value of their bits. Mask 54 has neither bit 1
    // nor bit 8, so only the TMC source remains, and the reserved kind has no source and gives an
    // empty list.
    const Case cases[] = {
        {TrafficKind::kAll, {user, services.online, services.tmc}},
        {TrafficKind::kAllButUserJams, {services.online, services.tmc}},
        {TrafficKind::kAllButOnlineAndUserJams, {services.tmc}},
        {TrafficKind::kUserJams | TrafficKind::kTmc, {user, services.tmc}},
        {TrafficKind::kReserved, {}},
    };
    std::vector<TrafficCombination*> made;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        TrafficCombination* combination = set.objectFor(c.mask);
        ASSERT_NE(combination, nullptr);
        EXPECT_EQ(combination->children(), c.children);
        EXPECT_FALSE(combination->ownsChildren());
        // Asking again must give the same object, and each new mask must give one that differs
        // from those made earlier.
        EXPECT_EQ(set.objectFor(c.mask), combination);
        for (TrafficCombination* earlier : made) EXPECT_NE(earlier, combination);
        made.push_back(combination);
    }

    // A mask that no present source matches: a combination with no children.
    TrafficCombination* none = set.objectFor(TrafficKind::kReserved);
    // Starts non-empty, so that the check after bounds() shows that an empty combination clears
    // it.
    os::Rect r(0, 0, 1, 1);
    EXPECT_EQ(none->status(), 0);
    EXPECT_EQ(none->kinds(), 0);
    EXPECT_FALSE(none->hasData(TrafficKind::kAll));
    EXPECT_TRUE(none->bounds(r));
    EXPECT_EQ(r, os::Rect());
    EXPECT_EQ(none->query(1, 2, 3), TrafficSource::kNoAnswer);
}

// Opens and closes a map twice per case and follows what the online source hears. The settings
// decide the first opening, and the status at the first closing decides the second.
TEST_F(TrafficSourceSetTest, CombinationsStartAndStopTheirSourcesWithTheMap) {
    struct Case {
        const char* name;
        bool showJams;
        bool useJams;
        std::int32_t statusAtClosing;
        // What the online source hears over open, close, open.
        std::string heard;
    };
    const Case cases[] = {
        {"neither setting: nothing starts", false, false, 0, "online:stop"},
        {"ShowJams, busy at closing: starts again", true, false, 4, "online:start online:stop online:start"},
        {"UseJams, idle at closing: stays stopped", false, true, 0, "online:start online:stop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Settings come before the combination, which reads them only while it is built.
        settings().ShowJams.set(c.showJams);
        settings().UseJams.set(c.useJams);
        TrafficSourceSet set(maps, nullptr);
        TrafficCombination* all = set.objectFor(TrafficKind::kAll);
        EXPECT_EQ(all->active(), c.showJams || c.useJams);
        // The source exists only once the set has been made, so its status can be set no earlier.
        services.online->answers["status"] = c.statusAtClosing;
        log.clear();
        ASSERT_TRUE(maps.open(u"atlas", 1, 2));
        maps.close();
        ASSERT_TRUE(maps.open(u"atlas", 1, 2));
        maps.close();
        // Other calls such as status are filtered out. In the idle case the two rounds give start,
        // stop, stop: the closing stops the sources even when the opening did not start them.
        // Dropping the last stop leaves what the case names.
        Log heard;
        for (const std::string& entry : log)
            if (entry == "online:start" || entry == "online:stop") heard.push_back(entry);
        // The second closing stops them once more.
        heard.pop_back();
        EXPECT_EQ(joined(heard), c.heard);
    }
}

TEST_F(TrafficSourceSetTest, AStopClearsActiveAndFailuresAroundTheMapAreSwallowed) {
    settings().ShowJams.set(true);
    TrafficSourceSet set(maps, nullptr);
    TrafficCombination* all = set.objectFor(TrafficKind::kAll);
    // Two combinations over the same online source, each with its own active flag.
    TrafficCombination* routing = set.objectFor(TrafficKind::kAllButUserJams);

    all->stop();
    EXPECT_FALSE(all->active());
    EXPECT_TRUE(routing->active());
    log.clear();
    ASSERT_TRUE(maps.open(u"atlas", 1, 2));
    EXPECT_EQ(joined(log), "online:start") << "only the combination still active starts";

    // Busy at closing: both start with the next map, and a source that
    // cannot start does not keep the map from opening.
    services.online->answers["status"] = 5;
    // Both read status 5 at closing, so even the combination that was stopped by hand becomes
    // active again.
    maps.close();
    EXPECT_TRUE(all->active());
    services.online->startThrows = true;
    log.clear();
    EXPECT_NO_THROW(maps.open(u"atlas", 1, 2));
    EXPECT_NE(maps.map(), nullptr);
    // One entry per combination: each logged its attempt before the throw, and neither failure
    // reached the map module.
    EXPECT_EQ(joined(log), "online:start online:start");

    // An input/output failure while closing leaves the flag as it was.
    services.online->statusThrows = true;
    log.clear();
    // status() throws before stop() is reached, so no stop is logged and both flags stay true.
    EXPECT_NO_THROW(maps.close());
    EXPECT_EQ(maps.map(), nullptr);
    EXPECT_TRUE(routing->active());
    EXPECT_TRUE(all->active());
    EXPECT_TRUE(log.empty()) << "nothing stopped after the failure: " << joined(log);
}

TEST_F(TrafficSourceSetTest, UserJamsSplitElementIdsIntoTheTablesOfTheirMaps) {
    TrafficSourceSet set(maps, nullptr);
    UserJamSource& jams = *set.userJams();
    // Building the set may have written to the log; from here on only table entries count.
    log.clear();
    jams.setJamValue(-1, 1);
    EXPECT_TRUE(log.empty()) << "-1 names no element";
    jams.setJamValue(0x04000007, 1);
    // The larger ids do not fit a positive int32, so they are passed as the negative number with
    // the same bits. The last one, 0xFFFFFFFE, lies next to the refused -1 and must still reach
    // map 159 with local id 16777214.
    jams.setJamValue(static_cast<std::int32_t>(0x81000002u), 3);
    jams.setJamValue(static_cast<std::int32_t>(0xFFFFFFFEu), 1);
    EXPECT_EQ(log, (Log{"table 1 7=1", "table 1 changed", "table 33 2=3", "table 33 changed",
                        "table 159 16777214=1", "table 159 changed"}));
}

TEST_F(TrafficSourceSetTest, UserJamSourceAnswersFromItsStore) {
    // Held by pointer so that the set can be deleted in the middle of the test, while a child is
    // still in use.
    auto set = std::make_unique<TrafficSourceSet>(maps, nullptr);
    UserJamSource& jams = *set->userJams();
    const RouteOptions options;
    EXPECT_EQ(jams.kinds(), TrafficKind::kUserJams);
    EXPECT_EQ(jams.query(1, 2, 3), TrafficSource::kNoAnswer);
    EXPECT_TRUE(jams.matchesRouteOptions(options));
    EXPECT_EQ(jams.stateText(), os::String());
    EXPECT_EQ(jams.status(), 0);
    log.clear();
    EXPECT_FALSE(jams.hasData(TrafficKind::kOnlineJams));
    EXPECT_TRUE(log.empty()) << "a mask without user jams does not reach the store";
    services.store->data = true;
    // Mask 63 includes the user-jam bit, so this time the store is asked.
    EXPECT_TRUE(jams.hasData(TrafficKind::kAll));

    EXPECT_EQ(jams.version(), 1);
    log.clear();
    EXPECT_TRUE(jams.refresh());
    EXPECT_EQ(jams.version(), 2);
    EXPECT_EQ(log, (Log{"store refresh"}));

    EXPECT_EQ(jams.createChild(4, true), nullptr);
    std::unique_ptr<TrafficSource> child = jams.createChild(4, false);
    ASSERT_NE(child, nullptr);
    // Moves the source on to version 3 after the child was made with 2, so that the two can be
    // told apart.
    EXPECT_TRUE(jams.refresh());
    log.clear();
    EXPECT_EQ(child->version(), 2) << "the version it was made with";
    EXPECT_EQ(child->query(10, 0, 0), 14);
    EXPECT_EQ(child->kinds(), TrafficKind::kUserJams);
    EXPECT_TRUE(child->hasData(TrafficKind::kUserJams));
    EXPECT_FALSE(child->hasData(TrafficKind::kTmc));
    // One hasData entry for two calls: the TMC mask is turned down before the store is reached.
    EXPECT_EQ(log, (Log{"store query 4", "store hasData"}));

    // A child may outlive the set that made it: it shares the store.
    log.clear();
    set.reset();
    // Searches for the entry instead of comparing the whole log, since deleting the set logs the
    // end of the online source as well.
    EXPECT_EQ(std::find(log.begin(), log.end(), "store:deleted"), log.end())
        << "the store stays while the child holds it";
    // The store still answers with user 4 and coordinate 1, after set and source are gone.
    // Deleting the child then releases the last share.
    EXPECT_EQ(child->query(1, 0, 0), 5);
    child.reset();
    EXPECT_NE(std::find(log.begin(), log.end(), "store:deleted"), log.end());
}

TEST_F(TrafficSourceSetTest, UserJamsReloadAroundThePositionWhenTheMapFileChanges) {
    TrafficSourceSet set(maps, nullptr);
    struct Case {
        const char* name;
        bool gps;
        bool hasLast;
        std::string around;
    };
    const Case cases[] = {
        {"GPS on with a last position", true, true, "store around 10,20"},
        {"GPS on without a position: the map anchor", true, false, "store around -5,7"},
        {"GPS off: the map anchor", false, true, "store around -5,7"},
    };
    // An open map makes the store log "store map" in each case, in contrast to the last step,
    // where it is closed.
    ASSERT_TRUE(maps.open(u"atlas", 1, 2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        services.gps = c.gps;
        services.hasLast = c.hasLast;
        log.clear();
        set.userJams()->reloadAround();
        // The order is part of the check: position and map have to be set before the reload that
        // uses them.
        EXPECT_EQ(log, (Log{c.around, "store map", "store reload"}));
    }

    services.gps = false;
    maps.close();
    log.clear();
    // Setting the value only queues the notice; the reload happens when the fake application
    // delivers it. It must run the same three steps as a direct call, now with no map open.
    settings().MapFileName.set(os::Path(u"\\Maps\\other"));
    deliverSettingChanges();
    EXPECT_EQ(log, (Log{"store around -5,7", "store no map", "store reload"}));
}

}  // namespace
}  // namespace app
