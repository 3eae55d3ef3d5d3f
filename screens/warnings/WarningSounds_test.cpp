// The warning sounds through the presenter's gate into a recording sound
// module: the beep levels along the alert span, the tones and spoken
// announcements with their second call, the mutes and dismissals, and a
// beep that ends on another thread while the user brings the alerts back.
#include "screens/warnings/WarningSounds.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <thread>
#include <vector>

#include "app/testing/FreshSettings.h"
#include "base/system/Geo.h"
#include "screens/testing/WarningsPresenterDoubles.h"
#include "screens/warnings/WarningsPresenter.h"
#include "settings/Settings.h"

namespace screens {
namespace {

using testing::listOf;
using testing::RecordedWarningSound;
using testing::ScriptedWarning;

// Well away from (0, 0), which the announcer takes for an unknown position.
constexpr os::Point kCamera{5000000, 2000000};

// A point that many whole metres east of the camera.
os::Point eastOfCamera(float metres) {
    // Measures how many metres one map unit is at the camera's latitude, so the tests need no
    // projection constants of their own. The point is rounded to a whole unit and can miss the
    // asked distance slightly.
    const float perUnit = os::geo::distance(kCamera, os::Point{kCamera.x + 100000, kCamera.y}) / 100000.0f;
    return os::Point{kCamera.x + static_cast<std::int32_t>(std::lround(metres / perUnit)), kCamera.y};
}

std::int32_t metresToCamera(const os::Point& vehicle) {
    // Cuts the fraction just as the announcer does. Expected distances are taken from here and not
    // from the metres asked for, so rounding in eastOfCamera cannot make a test fail.
    return static_cast<std::int32_t>(os::geo::distance(kCamera, vehicle));
}

// Beeps and announcements land in one recording; this picks out one kind and keeps the order in
// which they were sent.
std::vector<RecordedWarningSound> ofKind(const std::vector<RecordedWarningSound>& sounds, std::int32_t kind) {
    std::vector<RecordedWarningSound> out;
    for (const RecordedWarningSound& s : sounds)
        if (s.kind == kind) out.push_back(s);
    return out;
}

// Runs the real players inside a real presenter, with a scripted model as input and a sound
// recorder as output. The default camera is of type 0, which is both a speed type and a camera, so
// it can cause tones as well as beeps.
class WarningSoundsTest : public ::testing::Test {
protected:
    WarningSoundsTest() {
        app::testing::freshSettings();
        // Tones are the default here; the tests of spoken messages set 0 themselves.
        s().WarnsSoundType.set(1);
        auto owned = std::make_unique<testing::ScriptedWarningsModel>();
        // A borrowed pointer, taken before ownership moves to the presenter. It must not be used
        // once the presenter has been reset.
        model = owned.get();
        presenter = std::make_unique<WarningsPresenter>(std::move(owned), &environment);
        camera = ScriptedWarning::make(1, 0);
        camera->setPosition(kCamera);
        camera->setSpeedLimit(60);
    }
    ~WarningSoundsTest() override {
        // The presenter goes first, so the settings still exist while it is torn down.
        presenter.reset();
        app::testing::dropSettings();
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    testing::WarningSoundRecorder& sounds() { return environment.sounds; }

    // The camera d metres ahead along the road and in a straight line.
    void cameraAt(float d, float span = 400.0f) {
        // Both inputs have to move together: the beep level comes from the distance ahead, while
        // the announcer measures between the two map positions. For a camera already passed, d is
        // negative and the vehicle is put on the camera itself.
        camera->placeAt(d, span);
        environment.vehicle = eastOfCamera(std::max(d, 0.0f));
        model->advance(10.0f);
    }
    void showCamera() { model->show(listOf({camera}), listOf({camera})); }

    testing::ScriptedPresenterEnvironment environment;
    testing::ScriptedWarningsModel* model = nullptr;
    std::unique_ptr<WarningsPresenter> presenter;
    os::RefPtr<ScriptedWarning> camera;
};

TEST(WarningBeepLevelTest, QuarterOfTheAlertSpan) {
    struct Case {
        float ahead;
        float span;
        std::int32_t level;
    };
    // The pairs 301/300 and 201/200 sit on either side of a quarter: at 301 m the driven share is
    // 99/400, still the first quarter, and at 300 m it is 100/400, the second. At 100 m three
    // quarters are driven, which is already the most urgent level.
    const Case cases[] = {
        {500.0f, 400.0f, 3},  // not yet in the span
        {400.0f, 400.0f, 3}, {301.0f, 400.0f, 3}, {300.0f, 400.0f, 2},
        {201.0f, 400.0f, 2}, {200.0f, 400.0f, 1}, {100.0f, 400.0f, 0},
        {1.0f, 400.0f, 0},   {0.0f, 400.0f, 0},   {-5.0f, 400.0f, 0},  // passed
        {50.0f, 50.0f, 3},                                             // the span starts here
        {50.0f, 0.0f, 3},                                              // no span at all
    };
    for (const Case& c : cases) {
        auto warning = ScriptedWarning::make(1, 0);
        warning->placeAt(c.ahead, c.span);
        EXPECT_EQ(WarningBeepPlayer::levelOf(*warning), c.level) << c.ahead << " of " << c.span;
    }
}

TEST(WarningBeepRequestTest, KindPriorityChainAndADroppedRequest) {
    testing::ScriptedWarningsModel model;
    testing::ScriptedPresenterEnvironment environment;
    // Declared before the requests so that it is destroyed after them: the one that never became a
    // sound still writes its drop mark into the player.
    WarningBeepPlayer player(model, environment);
    BeepRequest first(2, &player);
    BeepRequest queued(1, &player);
    EXPECT_EQ(first.kind, app::kBeepSound);
    EXPECT_EQ(first.priority, 3u);
    // Two beeps of different levels neither merge nor push each other out.
    EXPECT_FALSE(first.absorb(queued));
    EXPECT_FALSE(first.supersedes(queued));
    app::SoundFile* chain = first.makeChain();
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(chain->name, os::String(u"warning_beep_far_high"));
    EXPECT_EQ(chain->kind, app::kBeepSound);
    EXPECT_EQ(chain->next, nullptr);
    // Deleting the sound calls finished on the player. That player was never updated, so it is
    // inactive and sends no further beep.
    app::SoundFile::deleteChain(chain);
}

TEST_F(WarningSoundsTest, BeepsGrowMoreUrgentByQuarterAtOverspeed) {
    camera->setOverspeed(3);
    showCamera();
    std::vector<os::String> beeps;
    // Nine steps, from 400 down to 0, since the one after 0 would be -50. With a 400 m span each
    // level lasts two steps, and the 0 step adds a third close beep.
    for (float d = 400.0f; d >= -20.0f; d -= 50.0f) {
        cameraAt(d);
        // Each beep plays out before the next update.
        const std::vector<RecordedWarningSound> queued = ofKind(sounds().sounds(), app::kBeepSound);
        // Exactly one new beep per update: none is missing and none is doubled.
        ASSERT_EQ(queued.size(), beeps.size() + 1) << d;
        beeps.push_back(queued.back().name);
        // Playing a beep to its end destroys it and clears pending_. Without this the next update
        // would send nothing and the level there would go unseen.
        while (sounds().playNext()) {
        }
    }
    const std::vector<os::String> expected = {
        u"warning_beep_high",       u"warning_beep_high",       u"warning_beep_far_high",
        u"warning_beep_far_high",   u"warning_beep_near_high",  u"warning_beep_near_high",
        u"warning_beep_close_high", u"warning_beep_close_high", u"warning_beep_close_high",
    };
    EXPECT_EQ(beeps, expected);

    // Passed and gone: the beeps are stopped.
    model->show({}, {});
    // The players now get a null warning, which the beep player turns into a single request to
    // stop.
    model->advance(10.0f);
    EXPECT_EQ(sounds().stops(), std::vector<std::int32_t>{app::kBeepSound});
}

TEST_F(WarningSoundsTest, ABeepIsSentOnlyOnceThePreviousOneEnded) {
    camera->setOverspeed(2);
    showCamera();
    cameraAt(390.0f);
    // Finds the first beep still pending and adds none.
    cameraAt(380.0f);
    EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 1u);
    EXPECT_TRUE(presenter->beepPlayer().isPending());
    // Cut short by another sound: sent again at once, without an update.
    ASSERT_TRUE(sounds().playNext(true));
    // The repeat was sent from within the destruction of the interrupted beep, by finished.
    EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 2u);
    // Plays out the repeated beep as well. An uninterrupted end clears pending_ but sends nothing,
    // so the count stays at 2 until the next update.
    while (sounds().playNext(false)) {
    }
    EXPECT_FALSE(presenter->beepPlayer().isPending());
    EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 2u);
    cameraAt(370.0f);
    EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 3u);
}

TEST_F(WarningSoundsTest, WithinTheLimitATonePlaysTwiceAndNoBeep) {
    camera->setOverspeed(1);
    showCamera();
    // The first tone comes at 800 m. At 600 and 400 m the camera is still beyond 300 m and nothing
    // is said; 280 m brings the second tone, after which 150 and 50 m stay silent.
    for (float d : {800.0f, 600.0f, 400.0f, 280.0f, 150.0f, 50.0f}) cameraAt(d, 1000.0f);
    const std::vector<RecordedWarningSound> sounds = this->sounds().sounds();
    EXPECT_TRUE(ofKind(sounds, app::kBeepSound).empty());
    const std::vector<RecordedWarningSound> tones = ofKind(sounds, app::kWarningSound);
    ASSERT_EQ(tones.size(), 2u);
    for (const RecordedWarningSound& tone : tones) {
        EXPECT_FALSE(tone.message.has_value());
        EXPECT_EQ(tone.toneValue, app::WarningToneItem::kCameraSpeed);
    }
    EXPECT_FALSE(this->sounds().forced());
}

TEST_F(WarningSoundsTest, ToneValuesByType) {
    struct Case {
        std::int32_t type;
        std::int32_t value;
    };
    // Types 0, 1 and 43 are speed types, 2 and 17 are other cameras, and 18, 25 and 42 are
    // neither, which gives the fallback value.
    const Case cases[] = {{0, 1}, {1, 1}, {43, 1}, {2, 2}, {17, 2}, {18, 3}, {25, 3}, {42, 3}};
    std::uint32_t key = 10;
    for (const Case& c : cases) {
        sounds().forget();
        // A new key for each case, because the announcer stays silent for an id it has already
        // announced from nearby.
        auto warning = ScriptedWarning::make(++key, c.type);
        warning->setPosition(kCamera);
        warning->placeAt(100.0f, 300.0f);
        environment.vehicle = eastOfCamera(100.0f);
        model->show(listOf({warning}), listOf({warning}));
        model->advance(10.0f);
        const std::vector<RecordedWarningSound> tones = ofKind(sounds().sounds(), app::kWarningSound);
        ASSERT_EQ(tones.size(), 1u) << c.type;
        EXPECT_EQ(tones[0].toneValue, c.value) << c.type;
    }
}

TEST_F(WarningSoundsTest, SpokenFormSaysTheDistanceLeftAfterTheMessage) {
    s().WarnsSoundType.set(0);
    camera->setOverspeed(3);
    // 72 km/h over the 5 km/h allowance for 1.5 s: 30 m.
    environment.speed = 77.0f;
    environment.durationMs = 1500;
    showCamera();
    std::vector<std::int32_t> said;
    for (float d : {800.0f, 500.0f, 280.0f, 150.0f}) {
        cameraAt(d, 1000.0f);
        // Notes the whole metres at each step, so that the spoken distance can be compared
        // exactly.
        said.push_back(metresToCamera(environment.vehicle));
    }
    const std::vector<RecordedWarningSound> sounds = this->sounds().sounds();
    // With the spoken form there are no beeps, even at the overspeed that makes them in the tone
    // tests.
    EXPECT_TRUE(ofKind(sounds, app::kBeepSound).empty());
    const std::vector<RecordedWarningSound> spoken = ofKind(sounds, app::kWarningSound);
    // From far away, then once more within 300 m, then no more.
    ASSERT_EQ(spoken.size(), 2u);
    // Indexes 0 and 2 are the steps at 800 and 280 m; the one at 500 m is silent, being still
    // beyond 300 m.
    const std::int32_t at[] = {said[0], said[2]};
    for (std::size_t i = 0; i < 2; ++i) {
        ASSERT_TRUE(spoken[i].message.has_value());
        const app::VoiceMessage& m = *spoken[i].message;
        EXPECT_EQ(m.kind, app::VoiceMessage::kWarning);
        EXPECT_EQ(m.type, app::VoiceMessage::kNormal);
        EXPECT_EQ(m.warningType, app::VoiceMessage::kSpeedControl);
        EXPECT_EQ(m.speed, 60);
        // The 30 m are (77 - 5) / 3.6 * 1.5, the way driven while the message plays.
        EXPECT_EQ(m.distance, at[i] - 30);
    }
}

TEST_F(WarningSoundsTest, SpokenTypesAndAMessageLongerThanTheWay) {
    s().WarnsSoundType.set(0);
    // 30 m/s for 10 s: the message would end beyond the camera.
    environment.speed = 113.0f;
    environment.durationMs = 10000;
    struct Case {
        std::int32_t type;
        std::uint32_t bit;
        std::int32_t speed;
    };
    // Each warning below has a limit of 50, yet just types 0 and 1 pass it on; the others must say
    // 0. The negative type shows that an unknown value ends as an other warning.
    const Case cases[] = {
        {0, app::VoiceMessage::kSpeedControl, 50},
        {1, app::VoiceMessage::kSpeedControl, 50},
        {20, app::VoiceMessage::kPedestrianCrossing, 0},
        {21, app::VoiceMessage::kBadCrossing, 0},
        {22, app::VoiceMessage::kBadTurn, 0},
        {25, app::VoiceMessage::kSleepingPoliceman, 0},
        {8, app::VoiceMessage::kOtherWarning, 0},
        {-3, app::VoiceMessage::kOtherWarning, 0},
    };
    std::uint32_t key = 30;
    for (const Case& c : cases) {
        sounds().forget();
        auto warning = ScriptedWarning::make(++key, c.type);
        warning->setPosition(kCamera);
        warning->setSpeedLimit(50);
        // The way covered is (113 - 5) / 3.6 * 10 = 300 m, more than these 250 m, so each message
        // must take the short form.
        warning->placeAt(250.0f, 300.0f);
        environment.vehicle = eastOfCamera(250.0f);
        model->show(listOf({warning}), listOf({warning}));
        model->advance(10.0f);
        const std::vector<RecordedWarningSound> spoken = ofKind(sounds().sounds(), app::kWarningSound);
        ASSERT_EQ(spoken.size(), 1u) << c.type;
        ASSERT_TRUE(spoken[0].message.has_value()) << c.type;
        EXPECT_EQ(spoken[0].message->warningType, c.bit) << c.type;
        EXPECT_EQ(spoken[0].message->speed, c.speed) << c.type;
        EXPECT_EQ(spoken[0].message->type, app::VoiceMessage::kShort) << c.type;
        // The short form keeps the full distance, with nothing taken off for the time it plays.
        EXPECT_EQ(spoken[0].message->distance, metresToCamera(environment.vehicle)) << c.type;
    }
}

TEST_F(WarningSoundsTest, NothingIsAnnouncedWithoutAKnownPosition) {
    showCamera();
    camera->placeAt(200.0f, 400.0f);
    // The warning has its record and a distance ahead, so the unknown position alone is what keeps
    // it silent.
    environment.vehicle = os::Point{0, 0};
    model->advance(10.0f);
    EXPECT_TRUE(sounds().sounds().empty());
}

TEST_F(WarningSoundsTest, DismissedAlertsStopFurtherSounds) {
    camera->setOverspeed(3);
    showCamera();
    // Beyond 300 m, so the announcer still owes a second announcement when the alerts are
    // dismissed.
    cameraAt(900.0f, 1000.0f);
    ASSERT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 1u);
    const std::size_t before = sounds().sounds().size();
    presenter->dismissAll();
    // The beep already queued still plays; nothing follows it.
    EXPECT_EQ(sounds().queued(), before);
    // Emptying the queue clears pending_. The silence that follows is then due to the dismissal
    // and not to a beep that is still out.
    while (sounds().playNext()) {
    }
    for (float d : {600.0f, 280.0f, 100.0f}) {
        cameraAt(d, 1000.0f);
        while (sounds().playNext()) {
        }
    }
    EXPECT_EQ(sounds().sounds().size(), before);

    // Brought back: the beeps resume at once; the second announcement was
    // made (and dropped) while the alerts were dismissed.
    presenter->restore();
    // One beep from before the dismissal and one sent by restore itself, without the model
    // advancing.
    EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 2u);
    EXPECT_EQ(ofKind(sounds().sounds(), app::kWarningSound).size(), 1u);
}

TEST_F(WarningSoundsTest, MutesTable) {
    struct Case {
        const char* what;
        bool speedcamMute;
        bool soundMute;
    };
    const Case cases[] = {
        {"warning sounds muted: neither player reacts", true, false},
        {"all sound muted: the gate drops every request", false, true},
    };
    std::uint32_t key = 50;
    for (const Case& c : cases) {
        sounds().forget();
        s().SpeedCamSoundMute.set(c.speedcamMute);
        s().SoundMute.set(c.soundMute);
        // A fresh id for each row, so the announcer treats the camera as new.
        camera = ScriptedWarning::make(++key, 0);
        camera->setPosition(kCamera);
        camera->setOverspeed(3);
        showCamera();
        cameraAt(300.0f);
        cameraAt(200.0f);
        EXPECT_TRUE(sounds().sounds().empty()) << c.what;
        // Tells the two mutes apart: the first stops update before it sets any state, while under
        // the second the player goes on beeping and its requests are dropped on the way.
        EXPECT_EQ(presenter->beepPlayer().isActive(), !c.speedcamMute) << c.what;
        // Unmuted, the next update beeps: a dropped beep does not block the
        // ones after it.
        s().SpeedCamSoundMute.set(false);
        s().SoundMute.set(false);
        // In the second row the earlier requests were dropped. This update sees the mark, clears
        // pending_ and can send a beep again.
        cameraAt(100.0f);
        EXPECT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 1u) << c.what;
        sounds().clearQueue();
        // Ends the row with no active warning, which puts both players back to their starting
        // state for the next one.
        model->show({}, {});
        model->advance(10.0f);
    }
}

TEST_F(WarningSoundsTest, PlacesAndRoutePointsAreNotSounded) {
    for (std::int32_t category :
         {warnings::kFuelCategory, warnings::kFoodCategory, warnings::kRoutePointCategory}) {
        sounds().forget();
        auto place = ScriptedWarning::make(70 + static_cast<std::uint32_t>(category), 0);
        // Without a record the announcer returns early and the beep player takes its stopping
        // branch, whatever the type is.
        place->dropRecord(category);
        place->placeAt(100.0f, 300.0f);
        environment.vehicle = eastOfCamera(100.0f);
        model->show(listOf({place}), listOf({place}));
        model->advance(10.0f);
        EXPECT_TRUE(sounds().sounds().empty()) << category;
        // The beep player is told to stop its kind, nothing more.
        EXPECT_EQ(sounds().stops(), std::vector<std::int32_t>{app::kBeepSound}) << category;
        EXPECT_FALSE(presenter->beepPlayer().isActive()) << category;
    }
}

TEST_F(WarningSoundsTest, TheEndOfThePresenterStopsItsBeeps) {
    camera->setOverspeed(3);
    showCamera();
    cameraAt(350.0f);
    ASSERT_EQ(ofKind(sounds().sounds(), app::kBeepSound).size(), 1u);
    // Clears what was recorded but leaves the queue alone, so the checks below see just what the
    // teardown does.
    sounds().forget();
    presenter.reset();
    EXPECT_EQ(sounds().stops(), std::vector<std::int32_t>{app::kBeepSound});
    // The tone stays; no beep is left to report to a player that is gone.
    EXPECT_EQ(sounds().queued(), 1u);
    while (sounds().playNext(true)) {
    }
    // Interrupting the tone that was left brought no new request.
    EXPECT_TRUE(sounds().sounds().empty());
}

TEST_F(WarningSoundsTest, ARestoreWhileBeepsEndOnThePlayerThreadDoesNotDeadlock) {
    camera->setOverspeed(3);
    showCamera();
    cameraAt(350.0f);
    // The one item besides the beep is the tone of the first announcement. Both are queued before
    // the second thread starts.
    ASSERT_EQ(sounds().queued(), ofKind(sounds().sounds(), app::kBeepSound).size() + 1);
    constexpr int kRounds = 2000;
    // The player thread: every beep is cut short, and so asks for the next
    // through the beep player's mutex and then the presenter's.
    std::thread player([this] {
        // Counts attempts, not beeps played, so the loop ends even when the queue is empty for
        // long stretches.
        for (int i = 0; i < kRounds; ++i)
            if (!sounds().playNext(true)) std::this_thread::yield();
    });
    // The application thread: restore holds the presenter's mutex and the
    // players refresh with their own.
    for (int i = 0; i < kRounds; ++i) {
        presenter->restore();
        // Dismissing in every other round lets the reports from the player thread meet both
        // states: requests that are let through and requests that are dropped.
        if (i % 2 == 0) presenter->dismissAll();
        model->advance(1.0f);
    }
    // Joined before the results are read. A deadlock would show as a test that hangs, not as a
    // failed check.
    player.join();
    presenter->restore();
    EXPECT_TRUE(presenter->hasVisibleAlerts());
    // More than the first beep was sent, so beeps did keep coming while the two threads ran
    // against each other.
    EXPECT_GT(ofKind(sounds().sounds(), app::kBeepSound).size(), 1u);
}

}  // namespace
}  // namespace screens
