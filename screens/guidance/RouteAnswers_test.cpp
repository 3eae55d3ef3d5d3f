// The screens' answers to guidance's results: the long-route question in
// the words the user reads, its Yes and No, and the error box of a stored
// route whose file the route store reported damaged.
#include "screens/guidance/RouteAnswers.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/route/RouteDescription.h"
#include "app/testing/FreshSettings.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/testing/TempDeviceRoot.h"
#include "guidance/manager/RouteStore.h"
#include "ui/dialogs/DialogHooks.h"
#include "ui/dialogs/msgbox/MsgBoxFunctions.h"

namespace screens {
namespace {

// The texts both recorders were handed, oldest first. They share one list, so an empty list proves
// that neither a question nor an error box appeared.
std::vector<std::u16string> gShown;
// The reply recordQuestion gives next; a test sets it before it asks.
bool gAnswer = false;

// Stands in for the user: keeps the question's text and answers at once, 1 for Yes and 0 for No,
// so no window is needed.
std::int32_t recordQuestion(const ui::UnseenQuestion& question) {
    gShown.emplace_back(question.text.c_str(), question.text.length());
    return gAnswer ? 1 : 0;
}

// Drops the first string, which tellDamagedRouteStore passes empty, and keeps the message alone.
void recordErrorBox(const os::String&, const os::String& text) {
    gShown.emplace_back(text.c_str(), text.length());
}

class RouteAnswersTest : public ::testing::Test {
protected:
    // gShown outlives each fixture, so texts left by an earlier test have to go before this one
    // compares the whole list.
    RouteAnswersTest() {
        app::testing::freshSettings();
        gShown.clear();
    }
    // The recorders were installed through global setters, so they would go on catching boxes in
    // later tests if they were not taken out here.
    ~RouteAnswersTest() override {
        ui::setUnseenQuestions(nullptr);
        ui::setErrorBox(nullptr);
        app::testing::dropSettings();
    }

    os::testing::TempDeviceRoot root_;
};

TEST_F(RouteAnswersTest, TheLongRouteQuestionNamesBothVehiclesAndYesSwitchesToTheCar) {
    LongRouteQuestion question;
    ui::setUnseenQuestions(&recordQuestion);
    struct Case {
        std::int32_t vehicleKind;
        bool answer;
        const char16_t* shown;
    };
    const Case cases[] = {
        {1, true,
         u"The route is too long for a \"Bicycle\".\nPress \"Yes\" to change the vehicle setting to a "
         u"\"Car/Motorcycle\".\nPress \"No\" to refuse the route."},
        {1, false,
         u"The route is too long for a \"Bicycle\".\nPress \"Yes\" to change the vehicle setting to a "
         u"\"Car/Motorcycle\".\nPress \"No\" to refuse the route."},
        {0, false,
         u"The route is too long for a \"Pedestrian\".\nPress \"Yes\" to change the vehicle setting to a "
         u"\"Car/Motorcycle\".\nPress \"No\" to refuse the route."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vehicleKind);
        // Emptied for each case, so that the comparison below also proves the question was asked
        // exactly once.
        gShown.clear();
        gAnswer = c.answer;
        // Only the vehicle's kind is set; the car named in the expected texts comes from the
        // default of carKind.
        guidance::LongRoute route;
        route.vehicleKind = c.vehicleKind;
        EXPECT_EQ(question.switchToCar(route), c.answer);
        EXPECT_EQ(gShown, std::vector<std::u16string>{c.shown});
    }
    // No question box (no application runs one): the route is refused.
    ui::setUnseenQuestions(nullptr);
    EXPECT_FALSE(question.switchToCar(guidance::LongRoute{}));
}

// The store reports a damaged file; the screens name it in the error box.
TEST_F(RouteAnswersTest, ADamagedStoredRouteIsToldInTheErrorBox) {
    ui::setErrorBox(&recordErrorBox);
    root_.writeFile("DataRoute.bin", "CRC2R5");
    os::Cache::instance().purge();
    guidance::RouteStore store(os::Path(u"\\DataRoute.bin"));
    app::RouteDescription read;
    const guidance::RouteStoreLoad loaded = store.load(read);
    EXPECT_EQ(loaded, guidance::RouteStoreLoad::kDamaged);
    EXPECT_TRUE(gShown.empty()) << "the store itself shows nothing";
    // EXPECT_EQ lets the test run on after a mismatch, so the condition keeps the box for the one
    // result it belongs to.
    if (loaded == guidance::RouteStoreLoad::kDamaged) tellDamagedRouteStore(store.path());
    EXPECT_EQ(gShown, std::vector<std::u16string>{u"File \\DataRoute.bin (with a route) is damaged."});
}

}  // namespace
}  // namespace screens
