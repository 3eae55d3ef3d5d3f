// The questions of a run without a display: a person at the terminal
// answers them there (the agreement after its text); a terminal nobody
// types at gets the line that says what the program waits for and which
// setting answers it, and the question stays on the screen.
#include "program/dialogs/HeadlessQuestions.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/testing/HostFakes.h"
#include "base/files/Path.h"
#include "render/testing/DefaultMapSkinLook.h"
#include "screens/agreement/AgreementScreen.h"
#include "settings/Settings.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace program {
namespace {

class HeadlessQuestions : public render::testing::DefaultMapSkinLook {
protected:
    HeadlessQuestions() : DefaultMapSkinLook(ORVALIS_DEFAULT_SKIN, 800, 480) {}
    void SetUp() override {
        DefaultMapSkinLook::SetUp();
        root_.writeFile("License Agreement (en).txt", "Provided as is.");
        settings::Settings::instance().QuitPromptDontAsk.set(false);
        // As the program installs it at each skin load.
        ui::setUnseenQuestions(&answerUnseenQuestion);
        ui::setUnseenMessages(&tellUnseenMessage);
    }
    void TearDown() override {
        setUnseenQuestions({});
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
        DefaultMapSkinLook::TearDown();
    }
    void answerWith(const std::string& typed, bool interactive) {
        in_.str(typed);
        in_.clear();
        setUnseenQuestions({&in_, &out_, &err_, interactive});
    }

    std::istringstream in_;
    std::ostringstream out_;
    std::ostringstream err_;
};

TEST_F(HeadlessQuestions, APersonAtTheTerminalReadsAndAnswersTheAgreement) {
    const struct {
        const char* typed;
        std::int32_t answer;
    } cases[] = {{"a\n", screens::kAgreementAccepted},
                 {"Decline\n", screens::kAgreementDeclined},
                 // The end of the input is no decline: nobody is left
                 // to ask again.
                 {"", kAgreementUnanswered}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        out_.str("");
        answerWith(c.typed, true);
        EXPECT_EQ(askAgreement(), c.answer);
        EXPECT_NE(out_.str().find("Provided as is."), std::string::npos) << out_.str();
        EXPECT_NE(out_.str().find("[Accept/Decline]"), std::string::npos) << out_.str();
        EXPECT_EQ(err_.str(), "");
    }
}

TEST_F(HeadlessQuestions, APersonAtTheTerminalAnswersYesOrNo) {
    const struct {
        const char* typed;
        std::int32_t answer;
    } cases[] = {{"y\n", 1}, {"no\n", 0}, {"", 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        out_.str("");
        answerWith(c.typed, true);
        // No application runs it: the terminal alone answers.
        EXPECT_EQ(ui::askQuit(), c.answer);
        EXPECT_NE(out_.str().find("Are you sure you want to exit? [Yes/No]"), std::string::npos)
            << out_.str();
    }
    // Any other question of the message boxes goes the same way.
    out_.str("");
    answerWith("y\n", true);
    EXPECT_TRUE(ui::askYesNo(u"%ls", os::String(u"Turn off GPS?")));
    EXPECT_NE(out_.str().find("Turn off GPS? [Yes/No]"), std::string::npos) << out_.str();
}

// Nobody at the terminal: the line names what is waited for and the setting
// that answers it, and the question goes on as the screen's (here without
// an application: declined, No).
TEST_F(HeadlessQuestions, WithNobodyAtTheTerminalTheProgramSaysWhatItWaitsFor) {
    answerWith("a\ny\n", false);
    EXPECT_EQ(askAgreement(), screens::kAgreementDeclined);
    EXPECT_EQ(ui::askQuit(), 0);
    const std::string said = err_.str();
    EXPECT_NE(said.find("waiting for the end-user agreement"), std::string::npos) << said;
    EXPECT_NE(said.find("ShowLicense = 0 in "), std::string::npos) << said;
    EXPECT_NE(said.find("waiting for the answer to \"Are you sure you want to exit?\""), std::string::npos)
        << said;
    EXPECT_NE(said.find("QuitPromptDontAsk = 1 in "), std::string::npos) << said;
    EXPECT_EQ(out_.str(), "") << "nobody reads the terminal";
}

TEST_F(HeadlessQuestions, WithADisplayNothingGoesToTheTerminal) {
    setUnseenQuestions({});
    EXPECT_EQ(askOnTerminal(u"Exit application?", u"Yes", u"No", ""), -1);
    EXPECT_FALSE(tellUnseenMessage(u"Orvalis Navigator", u"Maps not found."));
}

// A box that only tells waits for nobody's OK: its text is one line on
// standard error, and the run goes on.
TEST_F(HeadlessQuestions, WithoutADisplayATellingBoxIsSaidOnStandardError) {
    answerWith("", false);
    ui::showWarningBox(u"%ls", os::String(u"Maps not found.\nTry another folder."));
    EXPECT_NE(err_.str().find("orvalis: Orvalis Navigator: Maps not found. Try another folder.\n"),
              std::string::npos)
        << err_.str();
    EXPECT_EQ(out_.str(), "");
}

}  // namespace
}  // namespace program
