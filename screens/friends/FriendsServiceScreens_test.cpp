// The friends service's boxes as the screens show them, read through the
// message boxes' hooks for a run nobody sees: the broken session's error,
// the refused login's friends box without "Register", and the unknown
// login error's prompt, whose "Retry" is the only yes.
#include "screens/friends/FriendsServiceScreens.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/Printers.h"
#include "screens/testing/PageFixture.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

using os::testing::toUtf8;

struct Boxes {
    static inline std::int32_t answer = 1;
    static inline std::vector<std::string> seen;

    static std::int32_t ask(const ui::UnseenQuestion& question) {
        seen.push_back("ask " + toUtf8(question.text) + " [" + toUtf8(question.yes) + "|" +
                       toUtf8(question.no) + "]");
        return answer;
    }
    static bool tell(const os::String&, const os::String& text) {
        seen.push_back("tell " + toUtf8(text));
        return true;
    }
};

class FriendsServiceScreensTest : public testing::PageFixture {
protected:
    FriendsServiceScreensTest() {
        Boxes::seen.clear();
        ui::setUnseenQuestions(&Boxes::ask);
        ui::setUnseenMessages(&Boxes::tell);
    }
    ~FriendsServiceScreensTest() override {
        ui::setUnseenQuestions(nullptr);
        ui::setUnseenMessages(nullptr);
    }

    services::FriendsServiceUi& ui_ = FriendsServiceScreens::instance();
};

TEST_F(FriendsServiceScreensTest, EachBoxTellsItsTextAsItStands) {
    // A percent sign in a server's text is not a format.
    ui_.showError(u"Orvalis.Friends connection has been broken: 100% lost");
    EXPECT_FALSE(ui_.showFriendsError(u"Authentication failed: wrong login/password", false));
    EXPECT_EQ(Boxes::seen,
              (std::vector<std::string>{"tell Orvalis.Friends connection has been broken: 100% lost",
                                        "tell Authentication failed: wrong login/password"}));
}

TEST_F(FriendsServiceScreensTest, TheRetryPromptAnswersTrueOnlyForRetry) {
    const struct {
        std::int32_t answer;
        bool retry;
    } cases[] = {{1, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Boxes::seen.clear();
        Boxes::answer = c.answer;
        EXPECT_EQ(ui_.askRetry(u"Unexpected authentication error occured (code 99)"), c.retry);
        EXPECT_EQ(Boxes::seen, std::vector<std::string>{
                                   "ask Unexpected authentication error occured (code 99) [Retry|Cancel]"});
    }
}

}  // namespace
}  // namespace screens
