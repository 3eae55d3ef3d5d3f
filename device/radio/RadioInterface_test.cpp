/*
 * Drives RadioInterface over a fake radio layer: the tests script answers or send notifications,
 * ask the getters, then check the values, the number of requests and what the listeners heard. The
 * request count is what tells an answer from memory apart from a fresh query. Tests whose answers
 * arrive wait up to kPatient, and those that expect none use kImpatient so that a wait ends
 * quickly. The last test checks normalizePhoneNumber, which needs no radio.
 */
#include "device/radio/RadioInterface.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "base/system/Clock.h"
#include "device/testing/FakeRadioLayer.h"

namespace device {
namespace {

using testing::cellTowerRecord;
using testing::FakeRadioLayer;
using testing::RadioAnswer;
using testing::signalRecord;
using testing::words;

// Long enough that a scripted answer always arrives; short where none comes.
constexpr std::uint32_t kPatient = 10000;
constexpr std::uint32_t kImpatient = 20;

// Keeps the kinds in the order they were told. The vector has no lock and the call may come on the
// layer's thread, so read it only when no such call can still be running.
class RecordingListener final : public RadioListener {
public:
    void onRadioChanged(std::int32_t kind) override { kinds.push_back(kind); }
    std::vector<std::int32_t> kinds;
};

// The third field stays false here; the test that wants an answer with a null data pointer sets it
// to true itself.
RadioAnswer ok(std::vector<std::uint8_t> data) { return {kRadioResultOk, std::move(data), false}; }
RadioAnswer error(std::uint32_t code) { return {kRadioResultError, words({code}), false}; }

// Without a radio the getters fall back to different values: -1 for codes and timing advance, 0
// for the signal strength, false for roaming and call state. Callers must not test them all
// against -1.
TEST(RadioInterface, WithoutRadioEveryAnswerIsEmpty) {
    struct Case {
        const char* name;
        bool present;
        bool initializes;
        int deinitializations;
    };
    const Case cases[] = {{"no library", false, true, 0}, {"refused", true, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadioLayer layer;
        layer.present = c.present;
        layer.initializes = c.initializes;
        layer.missing = {RadioQuery::CellTower, RadioQuery::SignalQuality, RadioQuery::Registration,
                         RadioQuery::LineStatus};
        {
            RadioInterface radio(layer, kImpatient);
            EXPECT_FALSE(radio.isAvailable());
            EXPECT_EQ(radio.getMobileCountryCode(), -1);
            EXPECT_EQ(radio.getMobileNetworkCode(), -1);
            EXPECT_EQ(radio.getLocationAreaCode(), -1);
            EXPECT_EQ(radio.getCellId(), -1);
            EXPECT_EQ(radio.getTimingAdvance(), -1);
            EXPECT_EQ(radio.getSignalStrength(), 0);
            EXPECT_FALSE(radio.isRoaming());
            EXPECT_FALSE(radio.isCallActive());
        }
        // Checked after the inner block, so that calls from the constructor and the destructor
        // both count. A layer that loaded but refused to initialize is still deinitialized once;
        // one that never loaded is left alone.
        EXPECT_EQ(layer.deinitializations, c.deinitializations);
    }
    // The product's radio on Linux.
    RadioInterface& radio = RadioInterface::instance();
    EXPECT_FALSE(radio.isAvailable());
    EXPECT_EQ(radio.getCellId(), -1);
    EXPECT_FALSE(radio.isCallActive());
    EXPECT_EQ(RadioInterface::getPhoneSupportLevel(), 2);
    // The instance is process-wide, so it is closed here rather than left open for the tests that
    // follow.
    RadioInterface::destroy();
}

// One cell tower record serves five getters: the country code sends the request, and the other
// four read the stored record, so the count stays at 1 and the listener hears of one change.
TEST(RadioInterface, CellTowerAnswerIsAskedOnceAndKept) {
    FakeRadioLayer layer;
    RadioInterface radio(layer, kPatient);
    ASSERT_TRUE(radio.isAvailable());
    EXPECT_EQ(layer.classesAsked, 0x00C50000u);
    RecordingListener listener;
    radio.addListener(&listener);
    layer.script(RadioQuery::CellTower,
                 ok(cellTowerRecord(0x1 | 0x2 | 0x4 | 0x8 | 0x2000, 262, 7, 4711, 99, 3)));

    EXPECT_EQ(radio.getMobileCountryCode(), 262);
    EXPECT_EQ(radio.getMobileNetworkCode(), 7);
    EXPECT_EQ(radio.getTimingAdvance(), 3);
    EXPECT_EQ(radio.getLocationAreaCode(), 4711);
    EXPECT_EQ(radio.getCellId(), 99);
    EXPECT_EQ(layer.requests(RadioQuery::CellTower), 1);
    EXPECT_EQ(listener.kinds, std::vector<std::int32_t>{RadioListener::kLocation});

    // An area code alone is not a complete location: the next question asks
    // the cell tower again, and an answer of the wrong size clears what was
    // valid while the record still counts as stored.
    layer.notify(kRadioLocationUpdate, words({4, 815, 0}));
    // The last argument makes the record 100 bytes where kCellTowerSize is 140. The area code 815
    // from the notification does not survive either: the getter answers -1.
    layer.script(RadioQuery::CellTower, ok(cellTowerRecord(0x1 | 0x4, 262, 7, 4711, 99, 3, 100)));
    EXPECT_EQ(radio.getLocationAreaCode(), -1);
    EXPECT_EQ(layer.requests(RadioQuery::CellTower), 2);
    EXPECT_EQ(radio.getMobileCountryCode(), -1);
    EXPECT_EQ(layer.requests(RadioQuery::CellTower), 2);
}

// The two error codes that switch a kind off are the first two cases: three questions then cost
// one request. With another code the kind stays on and three questions cost three. Each pair of
// code and kind gets its own layer and interface, because the switch-off lasts as long as the
// interface.
TEST(RadioInterface, TwoErrorsSwitchAKindOffForGood) {
    struct Case {
        const char* name;
        std::uint32_t code;
        int requestsAfterThree;
    };
    const Case cases[] = {
        {"failed", 0x80004005u, 1},
        {"unsupported", 0x81000705u, 1},
        {"other error", 0x00001234u, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (RadioQuery kind : {RadioQuery::CellTower, RadioQuery::SignalQuality, RadioQuery::Registration,
                                RadioQuery::LineStatus}) {
            SCOPED_TRACE(static_cast<int>(kind));
            FakeRadioLayer layer;
            RadioInterface radio(layer, kImpatient);
            // Three errors are scripted even where one request is expected, so a kind that wrongly
            // kept asking would find an answer and show up in the count.
            for (int i = 0; i < 3; ++i) layer.script(kind, error(c.code));
            for (int i = 0; i < 3; ++i) {
                switch (kind) {
                case RadioQuery::CellTower:
                    EXPECT_EQ(radio.getMobileCountryCode(), -1);
                    break;
                case RadioQuery::SignalQuality:
                    EXPECT_EQ(radio.getSignalStrength(), 0);
                    break;
                case RadioQuery::Registration:
                    EXPECT_FALSE(radio.isRoaming());
                    break;
                case RadioQuery::LineStatus:
                    EXPECT_FALSE(radio.isCallActive());
                    break;
                }
                // Lets the layer's thread finish with this round's answer even if the 20 ms wait
                // ran out first; the next question must already see the kind switched off.
                layer.drain();
            }
            EXPECT_EQ(layer.requests(kind), c.requestsAfterThree);
        }
    }
}

// Four ways for a query to fail, all with the same outcome: strength 0 and no call to the
// listener, since nothing was stored.
TEST(RadioInterface, QueriesFailWhenNoAnswerComes) {
    struct Case {
        const char* name;
        bool refuse;
        bool missing;
        bool nullData;
    };
    const Case cases[] = {
        {"no answer", false, false, false},
        {"not sent", true, false, false},
        {"no entry point", false, true, false},
        {"answer without data", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRadioLayer layer;
        layer.refuseRequests = c.refuse;
        if (c.missing) layer.missing = {RadioQuery::SignalQuality};
        if (c.nullData) layer.script(RadioQuery::SignalQuality, {kRadioResultOk, {}, true});
        auto radio = std::make_unique<RadioInterface>(layer, kImpatient);
        RecordingListener listener;
        radio->addListener(&listener);
        EXPECT_EQ(radio->getSignalStrength(), 0);
        EXPECT_TRUE(listener.kinds.empty());
        // A later good answer is used.
        layer.refuseRequests = false;
        layer.missing.clear();
        layer.drain();
        layer.script(RadioQuery::SignalQuality, ok(signalRecord(0x1, 17)));
        // A new interface starts with no stored answers and all kinds enabled, so nothing from the
        // failed query can influence this one. It waits patiently because this answer does come.
        radio = std::make_unique<RadioInterface>(layer, kPatient);
        EXPECT_EQ(radio->getSignalStrength(), 17);
    }
}

TEST(RadioInterface, AStaleRingIsForgottenAfterFourSeconds) {
    // The manual clock is installed before the interface exists, so the ring's time and the later
    // check read the same ticks. The ring comes at 1000; at 4999 its age is 3999, equal to
    // kRingLifeMs, and it still counts without a request. At 5000 its age is 4000, so the line
    // status is asked and the answer kLineReady ends the call.
    os::ManualTickSource clock(1000);
    os::ScopedTickSource installed(clock);
    FakeRadioLayer layer;
    RadioInterface radio(layer, kPatient);
    RecordingListener listener;
    radio.addListener(&listener);

    layer.notify(kRadioRing, words({0}));
    EXPECT_EQ(listener.kinds, std::vector<std::int32_t>{RadioListener::kLineStatus});
    clock.advance(3999);
    EXPECT_TRUE(radio.isCallActive());
    EXPECT_EQ(layer.requests(RadioQuery::LineStatus), 0);

    clock.advance(1);
    layer.script(RadioQuery::LineStatus, ok(words({RadioInterface::kLineReady})));
    EXPECT_FALSE(radio.isCallActive());
    EXPECT_EQ(layer.requests(RadioQuery::LineStatus), 1);
}

// No answers are scripted for the first part: the getters must be served by what the notifications
// stored, which the sum of 0 requests confirms.
TEST(RadioInterface, NotificationsKeepTheAnswersUpToDate) {
    FakeRadioLayer layer;
    RadioInterface radio(layer, kImpatient);
    RecordingListener listener;
    radio.addListener(&listener);

    layer.notify(kRadioRegistrationChanged, words({5}));
    EXPECT_TRUE(radio.isRoaming());
    layer.notify(kRadioSignalQuality, signalRecord(0x1, 23));
    EXPECT_EQ(radio.getSignalStrength(), 23);
    // The first word marks which values are valid: 12 is 4 for the area code plus 8 for the cell
    // id, so both getters answer from memory. With 4 alone the location would be incomplete and
    // would be asked for again.
    layer.notify(kRadioLocationUpdate, words({12, 31, 41}));
    EXPECT_EQ(radio.getLocationAreaCode(), 31);
    EXPECT_EQ(radio.getCellId(), 41);
    layer.notify(kRadioDisconnect, words({0}));
    EXPECT_FALSE(radio.isCallActive());
    // A data call is no call in progress, but the listeners still hear of it.
    layer.notify(kRadioConnect, words({0, 1, 2, 0}));
    EXPECT_FALSE(radio.isCallActive());
    // Differs from the data call above in the third word alone, 1 instead of 2, and that makes it
    // a call in progress.
    layer.notify(kRadioConnect, words({0, 1, 1, 0}));
    EXPECT_TRUE(radio.isCallActive());
    // Wrong sizes and unknown codes are ignored.
    layer.notify(kRadioSignalQuality, words({32, 1, 99}));
    layer.notify(kRadioLocationUpdate, words({12, 1}));
    layer.notify(0x00040099, words({1}));
    EXPECT_EQ(radio.getSignalStrength(), 23);

    // Six entries for the six accepted notifications, with the data call among the three line
    // status changes; the three ignored ones add nothing.
    const std::vector<std::int32_t> told = {RadioListener::kRegistration, RadioListener::kSignalQuality,
                                            RadioListener::kLocation,     RadioListener::kLineStatus,
                                            RadioListener::kLineStatus,   RadioListener::kLineStatus};
    EXPECT_EQ(listener.kinds, told);
    EXPECT_EQ(layer.requests(RadioQuery::Registration) + layer.requests(RadioQuery::SignalQuality) +
                  layer.requests(RadioQuery::CellTower) + layer.requests(RadioQuery::LineStatus),
              0);

    // A change of the call list asks the line status afresh.
    layer.script(RadioQuery::LineStatus, ok(words({RadioInterface::kLineRinging})));
    // The answer is scripted beforehand because the request has already gone out when notify
    // returns.
    layer.notify(kRadioCallListChanged, words({0}));
    EXPECT_EQ(layer.requests(RadioQuery::LineStatus), 1);
    // The answer comes on the layer's thread, and with it the listener's
    // call.
    layer.drain();
    EXPECT_EQ(listener.kinds.back(), RadioListener::kLineStatus);
    EXPECT_EQ(listener.kinds.size(), told.size() + 1);
}

TEST(RadioInterface, ListenersAreToldOnceEach) {
    FakeRadioLayer layer;
    RadioInterface radio(layer, kImpatient);
    std::vector<std::string> order;
    struct Named final : RadioListener {
        Named(std::vector<std::string>& order, const char* name) : order_(order), name_(name) {}
        void onRadioChanged(std::int32_t) override { order_.push_back(name_); }
        std::vector<std::string>& order_;
        const char* name_;
    };
    Named a(order, "a"), b(order, "b"), c(order, "c");
    radio.addListener(&a);
    radio.addListener(&b);
    radio.addListener(&c);
    // Adding a again moves it behind c, giving b, c, a. Removing b leaves c, a, and removing it a
    // second time changes nothing. A duplicate entry would show as a second "a" in the order.
    radio.addListener(&a);
    radio.removeListener(&b);
    radio.removeListener(&b);
    layer.notify(kRadioDisconnect, words({0}));
    EXPECT_EQ(order, (std::vector<std::string>{"c", "a"}));
}

TEST(NormalizePhoneNumber, KeepsDigitsAndALeadingPlus) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    // A plus survives only at index 0, so the space in " +49" costs the number its plus. The
    // Arabic-Indic digits U+0661 and U+0662 are dropped: only ASCII digits count. The space before
    // 12 also ends the hex escape, which would otherwise swallow the digits.
    const Case cases[] = {
        {u"+1 (555) 010-0199", u"+15550100199"},
        {u"8+800", u"8800"},
        {u"", u""},
        {u"++49", u"+49"},
        {u" +49", u"49"},
        {u"\x0661\x0662 12", u"12"},
    };
    for (const Case& c : cases) {
        const os::String out = normalizePhoneNumber(os::String(c.in));
        EXPECT_TRUE(out == c.out) << std::u16string(c.in).size();
    }
}

}  // namespace
}  // namespace device
