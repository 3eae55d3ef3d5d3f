// The Voice page over fake voice services: sound is muted while it is open,
// a tapped installed pack becomes current and plays the forced route-end
// sample while the buttons wait, a tapped pack that is not installed (or
// has an update) is downloaded after the question, a declined or failed
// download returns to the pack of before, "Cancel" returns to the pack of
// the opening, and each row draws the picture of its place and state.
#include "screens/voice/VoicePage.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/core/StatusList.h"
#include "base/system/Functor.h"
#include "graphics/skin/ImageSpec.h"
#include "screens/testing/FakeVoiceServices.h"
#include "screens/testing/PageFixture.h"
#include "settings/Settings.h"
#include "ui/controls/ImageButtons.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// Keeps the low byte of each character, which is enough for the plain ASCII texts compared here.
std::string pageText(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

struct PageBoxes {
    static inline std::int32_t answer = 1;
    static inline std::vector<std::string> questions;
    static inline std::vector<std::string> messages;

    static std::int32_t ask(const ui::UnseenQuestion& question) {
        questions.push_back(pageText(question.text));
        return answer;
    }
    static bool tell(const os::String&, const os::String& text) {
        messages.push_back(pageText(text));
        return true;
    }
};

// Runs a step inside the page's modal run.
class PageStep final : public os::Functor {
public:
    // The step must be assigned before the message arrives, as calling an empty std::function
    // throws.
    void invoke(std::int32_t, std::intptr_t) override { step(); }
    std::function<void()> step;
};

class VoicePageTest : public testing::PageFixture {
protected:
    VoicePageTest() {
        PageBoxes::answer = 1;
        PageBoxes::questions.clear();
        PageBoxes::messages.clear();
        ui::setUnseenQuestions(&PageBoxes::ask);
        ui::setUnseenMessages(&PageBoxes::tell);
        // The packs cover each row state: Anna and Ben are installed, Cleo is not, and Dora is
        // installed with an update waiting. Tests refer to them by index, 0 to 3, so their order
        // matters.
        services_.packs = {{u"Anna", true, false, 1000},
                           {u"Ben", true, false, 1000},
                           {u"Cleo", false, false, 4096},
                           {u"Dora", true, true, 2048}};
        services_.current = 0;
    }
    ~VoicePageTest() override {
        // The hooks are global, so they are removed here to keep them from reaching tests that do
        // not use this fixture.
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
    }

    settings::Settings& s() { return settings::Settings::instance(); }
    // Null when no status is shown, which the tests use to check that a finished download has
    // removed its entry.
    const app::StatusEntry* pageStatus() { return const_cast<app::StatusList&>(app_.statusList()).newest(); }
    // Each comparison adds 0 or 1, so the sum is the number of pack-change messages among the
    // commands taken.
    std::int32_t count57() {
        std::int32_t n = 0;
        for (const auto& command : takeCommands())
            n += command.first == VoicePackDownload::kPacksChangedMessage;
        return n;
    }

    testing::FakeVoiceServices services_;
};

TEST_F(VoicePageTest, SoundIsMutedWhileThePageIsOpen) {
    const struct Case {
        const char* what;
        bool mutedBefore;
        std::int32_t togglesOpen, togglesClosed;
        std::vector<std::int32_t> stops;
    } cases[] = {
        {"sound on: muted, and on again after", false, 1, 2, {}},
        {"sound off: queued sounds stop, and it stays off", true, 0, 0, {-1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both cases share one fake, so its counters start afresh for each; the refresh counter is
        // left alone and checked after the loop.
        services_.muteToggles = 0;
        services_.stops.clear();
        s().SoundMute.set(c.mutedBefore);
        {
            // The page lives in its own block so that its destructor has run before the checks
            // below. With sound on, opening toggles once and closing once more, hence 1 and then
            // 2.
            VoicePageDlg page(services_, 0);
            EXPECT_TRUE(s().SoundMute.get());
            EXPECT_EQ(services_.muteToggles, c.togglesOpen);
            EXPECT_EQ(services_.stops, c.stops);
        }
        EXPECT_EQ(s().SoundMute.get(), c.mutedBefore);
        EXPECT_EQ(services_.muteToggles, c.togglesClosed);
    }
    // One refresh for each of the two pages opened by the loop.
    EXPECT_EQ(services_.listRefreshes, 2);
}

TEST_F(VoicePageTest, ATappedInstalledPackPlaysTheForcedSampleWhileTheButtonsWait) {
    VoicePageDlg page(services_, 0);
    EXPECT_EQ(page.currentRow(), 0);
    EXPECT_FALSE(page.busy());
    // Set after the page is built; otherwise the constructor would already start the wait and the
    // tap below would be ignored.
    services_.playing = true;
    page.tapRow(1);
    EXPECT_EQ(services_.currentPack(), 1);
    EXPECT_EQ(page.currentRow(), 1);
    ASSERT_EQ(services_.sounds.size(), 1u);
    EXPECT_EQ(services_.sounds[0].kind, app::kRouteSound);
    EXPECT_EQ(services_.sounds[0].value, app::RouteSoundItem::kEnd);
    EXPECT_TRUE(services_.sounds[0].forced);
    EXPECT_TRUE(page.busy());
    EXPECT_TRUE(page.okButton()->isDisabled());
    EXPECT_TRUE(page.cancelButton()->isDisabled());
    EXPECT_EQ(timers_.period(page.busyTimer()), VoicePageDlg::kBusyPeriod);

    // Taps wait for the sample.
    page.tapRow(0);
    EXPECT_EQ(services_.currentPack(), 1);
    EXPECT_EQ(services_.sounds.size(), 1u);
    // A tick that still finds sound playing leaves the wait as it is.
    timers_.advance(VoicePageDlg::kBusyPeriod);
    EXPECT_TRUE(page.busy());

    services_.playing = false;
    timers_.advance(VoicePageDlg::kBusyPeriod);
    EXPECT_FALSE(page.busy());
    EXPECT_FALSE(page.okButton()->isDisabled());
    EXPECT_FALSE(page.cancelButton()->isDisabled());
    // The id must be back at -1, or the next sample would start no wait; the tap that follows
    // shows that rows respond again.
    EXPECT_EQ(page.busyTimer(), -1);
    page.tapRow(0);
    EXPECT_EQ(services_.currentPack(), 0);
    EXPECT_EQ(services_.sounds.size(), 2u);
}

// Here the wait comes from the constructor, for a sound the page did not queue itself, so the list
// of queued sounds stays empty.
TEST_F(VoicePageTest, APageOpenedWhileSoundPlaysWaitsForIt) {
    services_.playing = true;
    VoicePageDlg page(services_, 0);
    EXPECT_TRUE(page.busy());
    EXPECT_TRUE(page.okButton()->isDisabled());
    EXPECT_TRUE(services_.sounds.empty());
}

TEST_F(VoicePageTest, ADeclinedDownloadKeepsThePackOfBeforeAndHighlightsTheTappedRow) {
    services_.current = 1;
    VoicePageDlg page(services_, 1);
    // The question is answered within tapRow, so the outcome can be checked right after the tap.
    // Cleo's 4096 bytes appear in the text as 4 KB.
    PageBoxes::answer = 0;
    page.tapRow(2);
    ASSERT_EQ(PageBoxes::questions.size(), 1u);
    EXPECT_EQ(PageBoxes::questions[0], "Do you want to download and install voice pack \"Cleo\" (4 KB)?");
    EXPECT_EQ(services_.currentPack(), 1);
    // The highlight and the current pack differ on purpose here: row 2 was tapped, but pack 1 is
    // still the one in use.
    EXPECT_EQ(page.currentRow(), 2);
    EXPECT_TRUE(services_.taskRequests.empty());
    EXPECT_TRUE(services_.sounds.empty());
}

TEST_F(VoicePageTest, AnAcceptedDownloadInstallsSelectsAndPlaysThePack) {
    VoicePageDlg page(services_, 0);
    page.tapRow(2);
    ASSERT_EQ(services_.taskRequests.size(), 1u);
    // The request carries the pack's index and the message id through which the task's end is
    // reported; the test posts that id itself below.
    EXPECT_EQ(services_.taskRequests[0], std::make_pair(2, page.download().messageId()));
    ASSERT_NE(pageStatus(), nullptr);
    services_.task->state = VoicePackTask::kDownloading;
    // The status text follows the task's state on a progress tick, so time has to pass before the
    // new text is there.
    timers_.advance(VoicePackDownload::kProgressPeriod);
    EXPECT_EQ(pageText(pageStatus()->text), "Downloading voice pack 'Cleo'...");

    // The result is filled in before the message is posted, because handling the message reads the
    // task's outcome.
    services_.task->result = u"Cleo";
    app_.postMessage(page.download().messageId(), 0);
    EXPECT_EQ(count57(), 1);
    EXPECT_EQ(services_.currentPack(), 2);
    EXPECT_EQ(page.currentRow(), 2);
    ASSERT_EQ(services_.sounds.size(), 1u);
    EXPECT_EQ(services_.sounds[0].value, app::RouteSoundItem::kEnd);
    // Busy although the fake plays nothing: the wait starts with the sample, and no tick has come
    // yet to end it.
    EXPECT_TRUE(page.busy());
    EXPECT_EQ(page.model().stateOf(2), VoiceRowRenderer::kInstalled);
}

TEST_F(VoicePageTest, AFailedDownloadReturnsToThePackOfBefore) {
    VoicePageDlg page(services_, 0);
    page.tapRow(2);
    services_.task->failed = true;
    services_.task->error = u"Server error";
    app_.postMessage(page.download().messageId(), 0);
    // A failure leaves the pack list unchanged, so no pack-change message is sent.
    EXPECT_EQ(count57(), 0);
    EXPECT_EQ(PageBoxes::messages,
              std::vector<std::string>{"Error installing voice pack \"Cleo\":\nServer error"});
    EXPECT_EQ(services_.currentPack(), 0);
    EXPECT_EQ(page.currentRow(), 2);
    EXPECT_TRUE(services_.sounds.empty());
    EXPECT_EQ(pageStatus(), nullptr);

    // The update of the current pack lets it go first; its failure brings it back.
    services_.current = 3;
    // Dora is current and has an update, so the tap stores 3 as the previous pack and then selects
    // -1. The failure below must lead back from -1 to 3.
    page.tapRow(3);
    EXPECT_EQ(services_.currentPack(), -1);
    services_.task->failed = true;
    app_.postMessage(page.download().messageId(), 0);
    takeCommands();
    EXPECT_EQ(services_.currentPack(), 3);
    // The list of messages is not cleared between the two failures, so the second one makes two.
    EXPECT_EQ(PageBoxes::messages.size(), 2u);
}

TEST_F(VoicePageTest, AnUpdatableRowOffersItsUpdate) {
    services_.current = 3;
    VoicePageDlg page(services_, 3);
    PageBoxes::answer = 0;
    page.tapRow(3);
    ASSERT_EQ(PageBoxes::questions.size(), 1u);
    EXPECT_EQ(PageBoxes::questions[0],
              "Voice pack \"Dora\" can be updated (2 KB to download). Do you want to update it?");
    // The current pack was let go for the update; No brings it back.
    ASSERT_GE(services_.selects.size(), 2u);
    EXPECT_EQ(services_.selects[0], -1);
    EXPECT_EQ(services_.currentPack(), 3);

    // The same offer, now accepted and reached by activation instead of a tap. The current pack
    // stays at -1 while the download is under way.
    PageBoxes::answer = 1;
    page.activateRow(3);
    ASSERT_EQ(services_.taskRequests.size(), 1u);
    EXPECT_EQ(services_.taskRequests[0].first, 3);
    EXPECT_EQ(services_.currentPack(), -1);
    // Activating an installed pack without update does nothing.
    page.activateRow(1);
    EXPECT_EQ(services_.currentPack(), -1);
    EXPECT_TRUE(services_.sounds.empty());
}

TEST_F(VoicePageTest, MessageFiftySevenFindsThePacksAgainUnderTheirNewIndexes) {
    services_.current = 1;
    VoicePageDlg page(services_, 1);
    // Given after the page is built, so the constructor's own reload still sees the old list. Ben
    // then moves from index 1 to 0, and the highlight, the current pack and the opening's index
    // must all follow him.
    services_.reloadedPacks = {{u"Ben", true, false, 1000},
                               {u"Zed", false, false, 10},
                               {u"Anna", true, false, 1}};
    EXPECT_TRUE(page.onCommand(VoicePackDownload::kPacksChangedMessage, 0));
    EXPECT_EQ(services_.currentPack(), 0);
    EXPECT_EQ(page.currentRow(), 0);
    EXPECT_EQ(page.selectedIndex(), 0);
    // An unrelated id goes on to the base dialog, which does not handle it.
    EXPECT_FALSE(page.onCommand(12345, 0));
}

TEST_F(VoicePageTest, CancelBringsBackThePackOfTheOpeningAndOkKeepsTheTappedOne) {
    const struct Case {
        const char* what;
        bool ok;
        std::int32_t current;
    } cases[] = {{"Cancel", false, 0}, {"Ok", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        services_.current = 0;
        services_.playing = false;
        PageStep step;
        // openVoicePage does not return until the page closes, so the tap and the click have to
        // run from a message handled inside the modal run. The page is found there as the top
        // window.
        step.step = [&] {
            auto* page = dynamic_cast<VoicePageDlg*>(app_.topWindow());
            ASSERT_NE(page, nullptr);
            page->tapRow(1);
            EXPECT_EQ(services_.currentPack(), 1);
            // The sample has played.
            timers_.advance(VoicePageDlg::kBusyPeriod);
            clickOn(*page, c.ok ? page->okButton() : page->cancelButton());
            page->closed = true;
        };
        const std::int32_t id = app_.registerMessage(&step);
        // Posted before the page opens, so that the modal run finds the message waiting.
        app_.postMessage(id, 0);
        openVoicePage(services_);
        std::int32_t unbind = id;
        app_.unregisterMessage(unbind);
        // Cancel goes back to index 0, held since the opening; Ok takes the highlighted row, 1.
        EXPECT_EQ(services_.currentPack(), c.current);
        EXPECT_FALSE(s().SoundMute.get());
    }
}

std::u16string imageName(const graphics::ImageSpec& image) { return image.named.name; }

TEST_F(VoicePageTest, AListWithOnePackDrawsItsRowWithTheSingleRowPictures) {
    // The list is cut down before the page is built, so that the page sees one pack from the
    // start.
    services_.packs.resize(1);
    VoicePageDlg page(services_, 0);
    VoicePackListModel& model = page.model();
    // currentImage works on the row the model is positioned on, so the test places it on row 0 by
    // hand and ends the iteration at the close.
    model.setCurrent(0);
    // The current row shows highlighted; another one plain.
    EXPECT_EQ(imageName(model.currentImage()), u"np_list_single_item_play_sound_p.png");
    // With no row selected, row 0 loses its highlight: the index falls from 3 x 9 + 0 + 1 = 28 to
    // 27, the plain picture.
    model.setSelectedRow(-1);
    EXPECT_EQ(imageName(model.currentImage()), u"np_list_single_item_play_sound.png");
    // The pack's state is asked again at each call, so the change shows at once: 27 + 3 = 30, the
    // download picture.
    services_.packs[0].installed = false;
    EXPECT_EQ(imageName(model.currentImage()), u"np_list_single_item_download_sound.png");
    model.endIteration();
}

TEST(VoiceRowPictures, EachRowTakesThePictureOfItsPlaceStateAndLook) {
    // The table's order as the skin names it.
    EXPECT_EQ(imageName(VoiceRowRenderer::image(0, 0, 0)), u"np_list_first_item_play_sound.png");
    EXPECT_EQ(imageName(VoiceRowRenderer::image(0, 0, 1)), u"np_list_first_item_play_sound_p.png");
    EXPECT_EQ(imageName(VoiceRowRenderer::image(0, 0, 2)), u"np_list_first_item_play_sound_d.png");
    EXPECT_EQ(imageName(VoiceRowRenderer::image(0, 3, 0)), u"np_list_first_item_download_sound.png");
    // The highest valid combination, 3 x 9 + 6 + 2 = 35, must reach the table's last entry.
    EXPECT_EQ(imageName(VoiceRowRenderer::image(3, 6, 2)), u"np_list_single_item_update_sound_d.png");

    // The cases cover each position, including a count of zero, which is drawn like a single row.
    // Row 1 of 3, updatable and pressed, is a middle row: 2 x 9 + 6 + 1 = 25.
    const struct Case {
        std::int32_t row, rows, state;
        bool pressed, busy;
        const char16_t* name;
    } cases[] = {
        {0, 1, VoiceRowRenderer::kInstalled, false, false, u"np_list_single_item_play_sound.png"},
        {0, 0, VoiceRowRenderer::kInstalled, false, false, u"np_list_single_item_play_sound.png"},
        {0, 3, VoiceRowRenderer::kNotInstalled, false, false, u"np_list_first_item_download_sound.png"},
        {1, 3, VoiceRowRenderer::kUpdatable, true, false, u"np_list_item_update_sound_p.png"},
        {2, 3, VoiceRowRenderer::kInstalled, false, true, u"np_list_last_item_play_sound_d.png"},
        // Pressed wins over busy.
        {2, 3, VoiceRowRenderer::kNotInstalled, true, true, u"np_list_last_item_download_sound_p.png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(imageName(VoiceRowRenderer::rowImage(c.row, c.rows, c.state, c.pressed, c.busy)),
                  std::u16string(c.name))
            << c.row << " of " << c.rows;
}

}  // namespace
}  // namespace screens
