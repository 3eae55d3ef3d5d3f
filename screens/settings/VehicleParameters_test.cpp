// The truck limits: the five rows' choices in metric and imperial units
// (hundredths of a foot stored as truncated centimetres, "More than " storing
// ten times its value), the built-in trucks' limits, the list following the
// vehicle and turning an edited built-in truck into the user's own, a stored
// value between two choices shown without being rewritten, and the Vehicle
// limits page with and without vehicle-limit data in the maps.
#include "screens/settings/VehicleParameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/route/Vehicles.h"
#include "base/testing/Printers.h"
#include "screens/testing/RoutePageFixture.h"
#include "ui/controls/LabeledRow.h"
#include "ui/layouts/TextLabel.h"

namespace screens {
namespace {

using os::testing::toUtf8;
using P = VehicleParameterRow;

// The expected texts below show feet for both nautical and statute, while weights stay in tonnes
// whichever unit is set.
constexpr std::int32_t kMetric = 0;
constexpr std::int32_t kNautical = 1;
constexpr std::int32_t kStatute = 2;

class VehicleParametersTest : public testing::RoutePageFixture {
protected:
    // Ties a row's parameter to the setting it edits. The default branch serves kLength, so a
    // parameter added to the enum would silently read the length until it gets its own case.
    os::IntSetting& limit(std::int32_t parameter) {
        switch (parameter) {
        case P::kTotalWeight:
            return s().VehicleTotalWeight;
        case P::kAxleWeight:
            return s().VehicleAxleWeight;
        case P::kWidth:
            return s().VehicleWidth;
        case P::kHeight:
            return s().VehicleHeight;
        default:
            return s().VehicleLength;
        }
    }
    // Takes the limits in row order, width and height before length. app::vehicleLimits() hands
    // them out with length before width, so values can't be copied across by position.
    void storeLimits(std::uint32_t total, std::uint32_t axle, std::uint32_t width, std::uint32_t height,
                     std::uint32_t length) {
        s().VehicleTotalWeight.set(total);
        s().VehicleAxleWeight.set(axle);
        s().VehicleWidth.set(width);
        s().VehicleHeight.set(height);
        s().VehicleLength.set(length);
    }
    // The rows' texts in row order.
    static std::vector<std::string> shown(const VehicleParameterList& list) {
        std::vector<std::string> out;
        for (std::int32_t p = 0; p < P::kParameters; ++p) out.push_back(toUtf8(list.row(p)->currentText()));
        return out;
    }
    // Same order as shown(), so index p means the same limit in both vectors and in
    // VehicleParameterRow::Parameter.
    std::vector<std::uint32_t> stored() {
        std::vector<std::uint32_t> out;
        for (std::int32_t p = 0; p < P::kParameters; ++p) out.push_back(limit(p).get());
        return out;
    }
};

TEST_F(VehicleParametersTest, TheRowsOfferTheirValuesInTheDistanceUnit) {
    const struct Choice {
        std::uint32_t index;
        const char* text;
        std::int32_t stored;
    } none = {0, "Not set", 0};
    // Feet are stored as hundredths times 0.3048, cut to whole centimetres: 650 gives 198.12,
    // stored as 198, and 820 gives 249.936, stored as 249. For the last choice the factor ten
    // comes before the cut: 1650 * 10 * 0.3048 is 5029.2, stored as 5029, where cutting first
    // would give 5020.
    const struct Case {
        const char* what;
        std::int32_t unit;
        std::int32_t parameter;
        std::uint32_t count;
        std::vector<Choice> choices;
    } cases[] = {
        {"weights in tonnes",
         kMetric,
         P::kTotalWeight,
         22,
         {none, {1, "1.00 t", 1000}, {14, "12.00 t", 12000}, {21, "More than 40.00 t", 400000}}},
        {"axle weights are the same in any unit",
         kStatute,
         P::kAxleWeight,
         22,
         {none, {9, "8.00 t", 8000}, {21, "More than 40.00 t", 400000}}},
        {"metric widths", kMetric, P::kWidth, 12, {none, {3, "2.50 m", 250}, {11, "More than 6.00 m", 6000}}},
        {"metric heights",
         kMetric,
         P::kHeight,
         14,
         {none, {9, "3.50 m", 350}, {13, "More than 5.00 m", 5000}}},
        {"metric lengths",
         kMetric,
         P::kLength,
         16,
         {none, {12, "18.75 m", 1875}, {15, "More than 25.00 m", 25000}}},
        {"statute widths: 650 hundredths of a foot are 198.12 cm",
         kStatute,
         P::kWidth,
         15,
         {none, {1, "6.50 ft", 198}, {5, "8.20 ft", 249}, {14, "More than 20.00 ft", 6096}}},
        {"statute heights",
         kStatute,
         P::kHeight,
         15,
         {none, {9, "11.50 ft", 350}, {14, "More than 16.50 ft", 5029}}},
        {"statute lengths",
         kStatute,
         P::kLength,
         16,
         {none, {6, "24.60 ft", 749}, {15, "More than 82.00 ft", 24993}}},
        {"nautical units show feet too", kNautical, P::kWidth, 15, {none, {5, "8.20 ft", 249}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Must come before the row is built, because a row picks its units in its constructor and
        // keeps that list of choices.
        s().OptionDistanceUnit.set(c.unit);
        auto* row = new VehicleParameterRow(nullptr, c.parameter);
        // Ownership is held through outer(), not through row, and ends with each case.
        const std::unique_ptr<ui::Widget> frame(row->outer());
        // An assertion rather than an expectation: the indexes below reach up to count - 1, and a
        // shorter list must not be read past its end.
        ASSERT_EQ(row->choiceCount(), c.count);
        for (const Choice& choice : c.choices) {
            SCOPED_TRACE(choice.index);
            EXPECT_EQ(toUtf8(row->choiceAt(choice.index).text), choice.text);
            EXPECT_EQ(row->choiceAt(choice.index).value, choice.stored);
        }
    }
}

TEST_F(VehicleParametersTest, TheBuiltInTrucksLimitsMatchTheRowsInEveryUnit) {
    // These are the limits expected back for vehicle 10, whose limits are the stored settings.
    // They come back unconverted under kStatute too, with 245 staying 245.
    storeLimits(5000, 3000, 245, 310, 700);
    // The built-in trucks' dimensions depend on the unit, so that each equals a value the rows
    // offer there. Vehicle 7 is 250 wide in metric but 249 in feet, the stored value of "8.20 ft";
    // with 250 the row would move on to the next choice.
    const struct Case {
        std::int32_t unit;
        std::int32_t vehicle;
        bool has;
        std::int32_t total, axle, length, width, height;
        bool builtIn;
    } cases[] = {
        {kMetric, 7, true, 12000, 8000, 750, 250, 350, true},
        {kStatute, 7, true, 12000, 8000, 749, 249, 350, true},
        {kNautical, 8, true, 3500, 2500, 550, 230, 219, true},
        {kMetric, 9, true, 20000, 10000, 1875, 255, 400, true},
        {kStatute, 9, true, 20000, 10000, 1874, 254, 399, true},
        {kStatute, 10, true, 5000, 3000, 700, 245, 310, false},
        {kMetric, 0, false, -1, -1, -1, -1, -1, false},
        {kMetric, 1, false, -1, -1, -1, -1, -1, false},
        {kMetric, 2, false, -1, -1, -1, -1, -1, false},
        {kMetric, 6, false, -1, -1, -1, -1, -1, false},
        {kMetric, 11, false, -1, -1, -1, -1, -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.vehicle) + " in unit " + std::to_string(c.unit));
        s().OptionDistanceUnit.set(c.unit);
        // The -1 start values are what the vehicles without limits expect back, which shows that a
        // false return leaves the outputs untouched.
        std::int32_t total = -1, axle = -1, length = -1, width = -1, height = -1;
        // Starts as the opposite of the expected answer, so a call that never wrote the flag would
        // fail the check below.
        bool builtIn = !c.builtIn;
        EXPECT_EQ(app::vehicleLimits(c.vehicle, total, axle, length, width, height, &builtIn), c.has);
        EXPECT_EQ((std::vector<std::int32_t>{total, axle, length, width, height}),
                  (std::vector<std::int32_t>{c.total, c.axle, c.length, c.width, c.height}));
        if (c.has) {
            EXPECT_EQ(builtIn, c.builtIn);
        }
    }
}

// The shown texts and stored numbers must describe the same choice. For vehicle 9 in feet, 835
// hundredths are 254.5 cm, 1310 are 399.3 and 6150 are 1874.5, which gives the stored 254, 399 and
// 1874.
TEST_F(VehicleParametersTest, ChoosingABuiltInTruckShowsAndStoresItsLimitsAndKeepsTheTruck) {
    const struct Case {
        const char* what;
        std::int32_t unit;
        std::uint32_t vehicle;
        std::vector<std::string> shown;
        std::vector<std::uint32_t> stored;
    } cases[] = {
        {"type 7, metric",
         kMetric,
         7,
         {"12.00 t", "8.00 t", "2.50 m", "3.50 m", "7.50 m"},
         {12000, 8000, 250, 350, 750}},
        {"type 7, statute",
         kStatute,
         7,
         {"12.00 t", "8.00 t", "8.20 ft", "11.50 ft", "24.60 ft"},
         {12000, 8000, 249, 350, 749}},
        {"type 9, nautical",
         kNautical,
         9,
         {"20.00 t", "10.00 t", "8.35 ft", "13.10 ft", "61.50 ft"},
         {20000, 10000, 254, 399, 1874}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s().OptionDistanceUnit.set(c.unit);
        // Starting from a vehicle without limits and from zeroed settings means that the numbers
        // checked later can have come only from the change of vehicle.
        s().RoutingVehicle.set(2);
        storeLimits(0, 0, 0, 0, 0);
        takeCommands();
        VehicleParameterList list(nullptr, &page_, -1);
        EXPECT_TRUE(list.isHidden()) << "a car has no limits";

        // Cleared after the list is built, so that the counts below cover just the two changes of
        // vehicle.
        page_.relayouts = 0;
        writeElsewhere(s().RoutingVehicle, c.vehicle);
        takeCommands();
        EXPECT_FALSE(list.isHidden());
        EXPECT_EQ(page_.relayouts, 1) << "shown, so the page is laid out again";
        EXPECT_EQ(shown(list), c.shown);
        EXPECT_EQ(stored(), c.stored);
        // Storing the truck's limits changes the same settings that a user's edit does, yet it
        // must not be taken for an edit and turn the truck into vehicle 10.
        EXPECT_EQ(s().RoutingVehicle.get(), c.vehicle);

        {
            // A list opened over the truck shows the same, writing nothing.
            const std::uint32_t before = saves();
            // The second list shares page_ with the first. The count of 2 expected further down
            // leaves no room for a relayout from building or destroying this one, since its hidden
            // state doesn't change.
            VehicleParameterList again(nullptr, &page_, -1);
            takeCommands();
            EXPECT_EQ(shown(again), c.shown);
            EXPECT_EQ(saves(), before);
        }

        writeElsewhere(s().RoutingVehicle, 0u);
        takeCommands();
        EXPECT_TRUE(list.isHidden());
        EXPECT_EQ(page_.relayouts, 2);
    }
}

// Runs once per limit, so that an edit to any of the five rows is seen to switch the vehicle.
TEST_F(VehicleParametersTest, EditingABuiltInTrucksLimitMakesItTheUsersOwnTruck) {
    for (std::int32_t p = 0; p < P::kParameters; ++p) {
        SCOPED_TRACE(p);
        // Needed in each pass, because the edit in the pass before left the vehicle at 10.
        s().RoutingVehicle.set(8);
        takeCommands();
        VehicleParameterList list(nullptr, &page_, -1);
        takeCommands();
        // Building the list over the truck must not switch it by itself; otherwise the check for
        // 10 after the edit would prove nothing.
        ASSERT_EQ(s().RoutingVehicle.get(), 8u);
        const std::vector<std::uint32_t> before = stored();
        VehicleParameterRow& row = *list.row(p);
        // The last choice stores ten times its listed value, far above this truck's limits, so the
        // selection is a real change for each row.
        row.setCurrent(static_cast<std::int32_t>(row.choiceCount()) - 1);
        takeCommands();
        EXPECT_EQ(s().RoutingVehicle.get(), 10u);
        std::vector<std::uint32_t> expected = before;
        expected[static_cast<std::size_t>(p)] =
            static_cast<std::uint32_t>(row.choiceAt(row.choiceCount() - 1).value);
        EXPECT_EQ(stored(), expected) << "the new limit and the truck's others stay";
        EXPECT_FALSE(list.isHidden());
    }
    // The user's own truck stays what it is.
    s().RoutingVehicle.set(10);
    VehicleParameterList list(nullptr, &page_, -1);
    // Choice 1 of the metric widths stores 200. In feet it would be "6.50 ft" and store 198.
    list.row(P::kWidth)->setCurrent(1);
    takeCommands();
    EXPECT_EQ(s().RoutingVehicle.get(), 10u);
    EXPECT_EQ(s().VehicleWidth.get(), 200u);
}

// A row shows the first choice that is at least the stored value. 11000 moves up to "11.50 t" and
// a height of 250 to "2.60 m". A width of 700 is above 600 but below the last choice's 6000, so it
// shows "More than 6.00 m"; a length of 70000 exceeds even 25000 and falls back to the last
// choice.
TEST_F(VehicleParametersTest, AStoredValueBetweenChoicesIsShownNearWithoutBeingRewritten) {
    s().RoutingVehicle.set(10);
    storeLimits(11000, 0, 700, 250, 70000);
    takeCommands();
    // Read after the setup's own writes have been taken, so that a later difference comes from the
    // list.
    const std::uint32_t before = saves();
    VehicleParameterList list(nullptr, &page_, -1);
    takeCommands();
    EXPECT_EQ(shown(list), (std::vector<std::string>{"11.50 t", "Not set", "More than 6.00 m", "2.60 m",
                                                     "More than 25.00 m"}));
    EXPECT_EQ(stored(), (std::vector<std::uint32_t>{11000, 0, 700, 250, 70000}));
    EXPECT_EQ(saves(), before) << "opening the list wrote nothing";

    // Written elsewhere: shown near as well, and not written back.
    writeElsewhere(s().VehicleWidth, 240u);
    takeCommands();
    EXPECT_EQ(toUtf8(list.row(P::kWidth)->currentText()), "2.50 m");
    EXPECT_EQ(s().VehicleWidth.get(), 240u);
    EXPECT_EQ(saves(), before + 1) << "only the other page's batch";
    EXPECT_EQ(s().RoutingVehicle.get(), 10u);
}

TEST_F(VehicleParametersTest, TheVehicleLimitsPageNeedsMapsWithVehicleLimitData) {
    // A list that followed this vehicle would be hidden, as a car has no limits. The limits stored
    // next are all exact metric choices, so the texts expected below match them without moving up.
    s().RoutingVehicle.set(2);
    storeLimits(3500, 0, 230, 0, 0);
    {
        // The page decides in its constructor whether to create the list, so each map needs a page
        // of its own.
        VehicleLimitsPageDlg page;
        EXPECT_EQ(page.parameterList(), nullptr) << "no map";
    }
    // 0xFB has each of the low eight bits set except 0x04, and 0x04 below is that bit alone.
    // Together they show that no other bit brings the list up.
    useMap(0xFB);
    {
        VehicleLimitsPageDlg page;
        EXPECT_EQ(page.parameterList(), nullptr) << "maps without vehicle-limit data";
    }
    useMap(0x04);
    VehicleLimitsPageDlg page;
    ASSERT_NE(page.parameterList(), nullptr);
    EXPECT_FALSE(page.parameterList()->isHidden()) << "the user's own limits, whatever the vehicle";
    EXPECT_EQ(shown(*page.parameterList()),
              (std::vector<std::string>{"3.50 t", "Not set", "2.30 m", "Not set", "Not set"}));
    // The expected focus order: the rows by parameter number, then the left button and the right
    // one.
    const ui::Widget* order[] = {page.parameterList()->row(0),
                                 page.parameterList()->row(1),
                                 page.parameterList()->row(2),
                                 page.parameterList()->row(3),
                                 page.parameterList()->row(4),
                                 page.leftButton,
                                 page.rightButton};
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(std::size(order)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.root()->focusListAt(i), order[i]);
    }
}

}  // namespace
}  // namespace screens
