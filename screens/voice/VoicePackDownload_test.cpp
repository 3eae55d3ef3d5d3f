// One voice pack download from the question to its end, over fake voice
// services whose install task the test drives: the questions as the user
// reads them, the status entry's texts and percentages tick by tick, the
// cancel from the status entry, the error box of a failed installation, and
// what a successful one leaves: the pack current and message 57 posted once.
#include "screens/voice/VoicePackDownload.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/core/StatusList.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "settings/SettingsExceptions.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// Cuts each character to one byte, which is enough for the plain ASCII texts compared here.
std::string narrowText(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

// The questions nobody sees answer as the test says, and every box shown is
// kept.
struct Boxes {
    // Static because the hooks are plain function pointers and carry no object. The values would
    // survive from one test to the next, so the fixture's constructor resets them. An answer of 1
    // is yes and 0 is no.
    static inline std::int32_t answer = 1;
    static inline std::vector<std::string> questions;
    static inline std::vector<std::string> messages;

    static std::int32_t ask(const ui::UnseenQuestion& question) {
        questions.push_back(narrowText(question.text));
        return answer;
    }
    static bool tell(const os::String&, const os::String& text) {
        messages.push_back(narrowText(text));
        return true;
    }
};

// Keeps all calls in one list, so a comparison with it checks the order and also that nothing else
// was called.
class RecordingListener final : public VoicePackDownloadListener {
public:
    void cancelled() override { calls.push_back("cancelled"); }
    void failed() override { calls.push_back("failed"); }
    void installed() override { calls.push_back("installed"); }
    std::vector<std::string> calls;
};

class VoicePackDownloadTest : public testing::PageFixture {
protected:
    VoicePackDownloadTest() {
        Boxes::answer = 1;
        Boxes::questions.clear();
        Boxes::messages.clear();
        ui::setUnseenQuestions(&Boxes::ask);
        ui::setUnseenMessages(&Boxes::tell);
        // Anna is installed and current. Ben, at index 1, is not installed and has 2048 bytes to
        // download, which the questions show as 2 KB.
        services_.packs = {{u"Anna", true, false, 1000}, {u"Ben", false, false, 2048}};
        services_.current = 0;
    }
    // The hooks are global, so they are taken out before another test can run into them.
    ~VoicePackDownloadTest() override {
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
    }

    // The newest status entry, or nullptr when none is open. It is asked for anew at each check,
    // since an entry is gone once the download has ended it.
    const app::StatusEntry* status() { return const_cast<app::StatusList&>(app_.statusList()).newest(); }
    // Takes the commands out of the queue and counts those with this id. A second call therefore
    // sees only what was posted in between, and a test that needs two counts has to collect them
    // in one go.
    std::int32_t posted(std::int32_t id) {
        std::int32_t n = 0;
        for (const auto& command : takeCommands()) n += command.first == id ? 1 : 0;
        return n;
    }
    // The task ends: its completion message arrives.
    void finish(VoicePackDownload& download) { app_.postMessage(download.messageId(), 0); }

    testing::FakeVoiceServices services_;
    RecordingListener listener_;
};

// A declined question ends with cancelled() before a status entry is opened or a task requested.
// The same object is then used for three attempts in a row, so a no must leave it ready for the
// next one.
TEST_F(VoicePackDownloadTest, TheQuestionNamesThePackAndItsSizeAndNoStartsNothing) {
    VoicePackDownload download(services_, listener_);
    Boxes::answer = 0;
    EXPECT_FALSE(download.start(1, true));
    ASSERT_EQ(Boxes::questions.size(), 1u);
    EXPECT_EQ(Boxes::questions[0], "Do you want to download and install voice pack \"Ben\" (2 KB)?");
    EXPECT_EQ(listener_.calls, std::vector<std::string>{"cancelled"});
    EXPECT_TRUE(services_.taskRequests.empty());
    EXPECT_EQ(status(), nullptr);

    Boxes::answer = 0;
    EXPECT_FALSE(download.offerUpdate(1));
    ASSERT_EQ(Boxes::questions.size(), 2u);
    EXPECT_EQ(Boxes::questions[1],
              "Voice pack \"Ben\" can be updated (2 KB to download). Do you want to update it?");
    EXPECT_EQ(listener_.calls, (std::vector<std::string>{"cancelled", "cancelled"}));

    // Yes to the update starts at once, without the download question.
    Boxes::answer = 1;
    EXPECT_TRUE(download.offerUpdate(1));
    // The third question is the update question itself. offerUpdate() calls start() with ask off,
    // so a fourth one would mean that the user was asked twice.
    EXPECT_EQ(Boxes::questions.size(), 3u);
    ASSERT_EQ(services_.taskRequests.size(), 1u);
    EXPECT_EQ(services_.taskRequests[0].first, 1);
}

TEST_F(VoicePackDownloadTest, TheStatusEntryFollowsTheTaskTickByTick) {
    VoicePackDownload download(services_, listener_);
    ASSERT_TRUE(download.start(1, true));
    ASSERT_EQ(services_.taskRequests.size(), 1u);
    // The task is given the id that the download registered. With another id its completion
    // message would never reach onMessage().
    EXPECT_EQ(services_.taskRequests[0].second, download.messageId());
    EXPECT_NE(download.messageId(), 0);
    ASSERT_NE(status(), nullptr);
    EXPECT_EQ(narrowText(status()->caption), "Starting installation...");
    EXPECT_EQ(narrowText(status()->text), "");
    EXPECT_EQ(timers_.period(download.timerId()), VoicePackDownload::kProgressPeriod);

    // Each row is what the task reports at one tick, with the text and percentage the entry must
    // then show. 50 of 200 gives 25, and 199 of 200 gives 99.5, cut to 99, so 100 appears only
    // when all bytes are there. The rows with an unchanged state check that the value moves on
    // while the text stays.
    const struct Tick {
        std::int32_t state;
        std::uint32_t done, total;
        const char* text;
        std::int32_t value;
    } ticks[] = {
        {VoicePackTask::kConnecting, 0, 0, "Connecting to server...", 0},
        // A size reported as 0 never shows a percentage.
        {VoicePackTask::kDownloading, 300, 0, "Downloading voice pack 'Ben'...", 0},
        {VoicePackTask::kDownloading, 50, 200, "Downloading voice pack 'Ben'...", 25},
        {VoicePackTask::kDownloading, 199, 200, "Downloading voice pack 'Ben'...", 99},
        {VoicePackTask::kInstalling, 200, 200, "Installing voice pack 'Ben'...", 100},
    };
    for (const Tick& t : ticks) {
        SCOPED_TRACE(t.text);
        services_.task->state = t.state;
        services_.task->done = t.done;
        services_.task->total = t.total;
        // One period is one tick. The entry is read only after the commands that the tick may have
        // queued were taken.
        timers_.advance(VoicePackDownload::kProgressPeriod);
        takeCommands();
        ASSERT_NE(status(), nullptr);
        EXPECT_EQ(narrowText(status()->text), t.text);
        EXPECT_EQ(status()->value, t.value);
    }
    EXPECT_TRUE(listener_.calls.empty());
}

TEST_F(VoicePackDownloadTest, ASuccessfulInstallationMakesThePackCurrentAndTellsTheScreensOnce) {
    VoicePackDownload download(services_, listener_);
    // Started without a question, as after an update was accepted, so no question may have been
    // recorded.
    ASSERT_TRUE(download.start(1, false));
    EXPECT_TRUE(Boxes::questions.empty());
    services_.task->state = VoicePackTask::kInstalling;
    // A name that differs from the pack's own, which shows that setInstalled() receives the task's
    // result and not packName_.
    services_.task->result = u"Ben-2";
    timers_.advance(VoicePackDownload::kProgressPeriod);
    finish(download);
    // The queue is taken here, before the listener and the services are checked, so the completion
    // message has been handled by then. The count of 1 also covers the message that onMessage()
    // posts itself.
    EXPECT_EQ(posted(VoicePackDownload::kPacksChangedMessage), 1);

    EXPECT_EQ(listener_.calls, std::vector<std::string>{"installed"});
    ASSERT_EQ(services_.installedResults.size(), 1u);
    EXPECT_EQ(services_.installedResults[0], std::make_pair(1, std::u16string(u"Ben-2")));
    EXPECT_EQ(services_.currentPack(), 1);
    // The test shares the fake task's state, so it can still read deleted after the download has
    // destroyed the task.
    EXPECT_TRUE(services_.task->deleted);
    EXPECT_EQ(status(), nullptr);
    EXPECT_TRUE(Boxes::messages.empty());
    // The timer finds no task and stops.
    timers_.advance(VoicePackDownload::kProgressPeriod);
    EXPECT_FALSE(timers_.running(download.timerId()));
    // The id must be back at -1, or the next start() would believe that a timer is still running
    // and its progress would never be polled.
    EXPECT_EQ(download.timerId(), -1);
}

TEST_F(VoicePackDownloadTest, AFailedInstallationShowsTheErrorUnderThePackName) {
    VoicePackDownload download(services_, listener_);
    ASSERT_TRUE(download.start(1, true));
    services_.task->failed = true;
    services_.task->error = u"Not enough space";
    finish(download);
    // Open voice screens have nothing to reload after a failure, so the message that makes them do
    // so must not be sent.
    EXPECT_EQ(posted(VoicePackDownload::kPacksChangedMessage), 0);

    EXPECT_EQ(Boxes::messages,
              std::vector<std::string>{"Error installing voice pack \"Ben\":\nNot enough space"});
    EXPECT_EQ(listener_.calls, std::vector<std::string>{"failed"});
    EXPECT_TRUE(services_.installedResults.empty());
    // Anna stays current: a failure returns before the services are told to record or select
    // anything.
    EXPECT_EQ(services_.currentPack(), 0);
    EXPECT_EQ(status(), nullptr);
}

TEST_F(VoicePackDownloadTest, CancelInTheStatusEntryStopsTheTaskOnTheNextTick) {
    VoicePackDownload download(services_, listener_);
    ASSERT_TRUE(download.start(1, true));
    // Cancel is tried in the installing state, so it has to work there and not only while bytes
    // are being loaded.
    services_.task->state = VoicePackTask::kInstalling;
    timers_.advance(VoicePackDownload::kProgressPeriod);
    ASSERT_NE(status(), nullptr);
    // Cancelling only sets a flag shared with the download. Nothing happens until the next tick
    // reads it, so the task is still alive and the listener silent right after this line.
    status()->flags->cancel();
    EXPECT_FALSE(services_.task->deleted);
    EXPECT_TRUE(listener_.calls.empty());

    timers_.advance(VoicePackDownload::kProgressPeriod);
    EXPECT_TRUE(services_.task->deleted);
    EXPECT_EQ(listener_.calls, std::vector<std::string>{"cancelled"});
    EXPECT_EQ(status(), nullptr);
    // A completion message that still arrives finds nothing to do.
    finish(download);
    EXPECT_EQ(posted(VoicePackDownload::kPacksChangedMessage), 0);
    // Still the single cancelled() from the tick: the late message must not add installed() or
    // failed() to it.
    EXPECT_EQ(listener_.calls.size(), 1u);
    EXPECT_TRUE(services_.installedResults.empty());
}

TEST_F(VoicePackDownloadTest, ATaskThatCannotStartLeavesNoStatusAndTellsNoListener) {
    services_.refuseTasks = true;
    VoicePackDownload download(services_, listener_);
    EXPECT_FALSE(download.start(1, true));
    // The task was asked for and refused. By then the status entry was already open, so start()
    // has to close it again, and it returns before the timer is started.
    EXPECT_EQ(services_.taskRequests.size(), 1u);
    EXPECT_EQ(status(), nullptr);
    EXPECT_TRUE(listener_.calls.empty());
    EXPECT_EQ(download.timerId(), -1);
}

TEST_F(VoicePackDownloadTest, TheDestructorStopsARunningTask) {
    // A second owner of the fake's state, declared outside the block so that deleted can be read
    // once the download is gone.
    std::shared_ptr<testing::FakeTaskState> task;
    {
        VoicePackDownload download(services_, listener_);
        ASSERT_TRUE(download.start(1, false));
        task = services_.task;
        // The download's timer is the only one here, so the count of 0 after the block shows that
        // the destructor stopped it.
        EXPECT_EQ(timers_.count(), 1u);
    }
    EXPECT_TRUE(task->deleted);
    EXPECT_EQ(timers_.count(), 0u);
    // Destroying the owner's download is not a cancel by the user, so no call reaches the
    // listener.
    EXPECT_TRUE(listener_.calls.empty());
}

TEST_F(VoicePackDownloadTest, TheBindingSelectsThroughTheListAndRefusesWhatItCannotSelect) {
    VoicePackBinding binding(services_);
    EXPECT_EQ(binding.get(), 0);
    try {
        // Ben is not installed yet, so the services refuse and set() throws. Without the FAIL() a
        // set() that quietly did nothing would pass this part.
        binding.set(1);
        FAIL() << "a pack that is not installed was selected";
    } catch (const settings::SetSettingException& e) {
        EXPECT_EQ(narrowText(e.messageText()), "Can't set VoicePack setting");
    }
    EXPECT_EQ(binding.get(), 0);
    // With the pack marked as installed the same call goes through, so the refusal came from the
    // pack's state and not from its index.
    services_.packs[1].installed = true;
    binding.set(1);
    EXPECT_EQ(binding.get(), 1);
}

}  // namespace
}  // namespace screens
