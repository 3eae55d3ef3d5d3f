// The list of alternatives over a scripted planner: how many buttons show
// while the planner calculates and once it is ready, the texts and feature
// icons of each button, the faces and shadows of a selection, the boxes of
// the two orientations, and a click that names the alternative picked.
#include "screens/dialogs/route/RouteAlternativeList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/collections/Vector.h"
#include "base/text/Units.h"
#include "graphics/skin/NamedImages.h"
#include "screens/testing/ScriptedRoutePlanning.h"
#include "ui/core/UIEvent.h"
#include "ui/layouts/BoxLayout.h"

namespace screens {
namespace {

namespace img = graphics::img;
using testing::ScriptedRoutePlanning;

// Copies by pointer and length, so that a text can be compared with a u"" literal and two texts
// with each other by content.
std::u16string listText(const os::String& s) { return std::u16string(s.c_str(), s.length()); }

// The first member stays null: these tests script an alternative only by its length in metres, its
// time in seconds and its feature bits.
ScriptedRoutePlanning::Alternative listAlternative(std::int32_t length, std::int32_t seconds,
                                                   std::uint32_t features = 0) {
    return {nullptr, length, seconds, features};
}

// The expected number visible is min(limit, alternatives + 1) in a state other than ready and
// min(limit, alternatives) once ready. With a limit of 3, two alternatives show three buttons
// while calculating and two when ready; three alternatives while calculating stay at three, not
// four.
TEST(AlternativeList, ButtonsShowOneMoreWhileCalculatingAndNeverMoreThanTheLimit) {
    const struct Case {
        const char* what;
        std::int32_t limit;
        std::int32_t state;
        std::size_t alternatives;
        std::int32_t buttons;
        std::int32_t visible;
    } cases[] = {
        {"calculating the first", 3, RoutePlanning::kCalculating, 0, 3, 1},
        {"calculating the second", 3, RoutePlanning::kCalculating, 1, 3, 2},
        {"calculating the third", 3, RoutePlanning::kCalculating, 2, 3, 3},
        {"three while calculating again", 3, RoutePlanning::kCalculating, 3, 3, 3},
        {"ready with two", 3, RoutePlanning::kReady, 2, 3, 2},
        {"ready with none", 3, RoutePlanning::kReady, 0, 3, 0},
        {"no road routing: one button", 1, RoutePlanning::kCalculating, 0, 1, 1},
        {"no road routing, ready", 1, RoutePlanning::kReady, 1, 1, 1},
        {"failed counts as not ready", 3, RoutePlanning::kFailed, 1, 3, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRoutePlanning planning;
        planning.limit = c.limit;
        planning.state = c.state;
        // The limit has to be set before this line, because the buttons are made from it at
        // construction. The alternatives are added afterwards on purpose: they count only when
        // updateVisibility() asks the planner.
        AlternativeListWidget list(nullptr, planning);
        for (std::size_t i = 0; i < c.alternatives; ++i)
            planning.alternatives.push_back(listAlternative(1000, 60));
        list.updateVisibility();
        EXPECT_EQ(list.buttonCount(), c.buttons);
        EXPECT_EQ(list.visibleCount(), c.visible);
        // The count alone would also pass with the wrong buttons showing; this demands that the
        // visible ones are the first c.visible of the row.
        for (std::int32_t i = 0; i < list.buttonCount(); ++i) {
            EXPECT_EQ(list.button(i)->isHidden(), i >= c.visible) << "button " << i;
        }
    }
}

// The bits are combined in varying order, while the icons must come out in the fixed drawing
// order. With all four features set the ferry, last in that order, is the one dropped; with toll
// road and ferry alone it is drawn second.
TEST(AlternativeList, FeatureIconsGoVignetteTollUnpavedFerryAndAtMostThree) {
    const std::uint32_t toll = RoutePlanning::kTollRoad, ferry = RoutePlanning::kFerry,
                        unpaved = RoutePlanning::kUnpavedRoad, vignette = RoutePlanning::kVignette;
    const struct Case {
        std::uint32_t features;
        std::vector<const graphics::ImageSpec*> icons;
    } cases[] = {
        {0, {}},
        {toll | ferry | unpaved | vignette, {&img::kRouteVignette, &img::kRoutePayment, &img::kRouteUnpaved}},
        {toll | ferry, {&img::kRoutePayment, &img::kRouteFerry}},
        {ferry | vignette, {&img::kRouteVignette, &img::kRouteFerry}},
        {unpaved | ferry | toll, {&img::kRoutePayment, &img::kRouteUnpaved, &img::kRouteFerry}},
        {ferry, {&img::kRouteFerry}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.features);
        ScriptedRoutePlanning planning;
        planning.alternatives.push_back(listAlternative(5000, 300, c.features));
        AlternativeListWidget list(nullptr, planning);
        // The feature flags are read from the route here, when the button is shown, so the icons
        // can be checked only after this call.
        list.updateVisibility();
        EXPECT_EQ(list.button(0)->featureIcons(), c.icons);
        // The button still being calculated has no route and no icons.
        EXPECT_TRUE(list.button(1)->featureIcons().empty());
    }
}

// The first two lengths and times cover the ordinary case and the unknown one; the third is long
// enough to need the larger distance format.
TEST(AlternativeList, TextsAreTheRoundedLengthAndTheTimeOrDashes) {
    ScriptedRoutePlanning planning;
    planning.alternatives = {listAlternative(987, 3720), listAlternative(0, -5), listAlternative(12345, 59)};
    AlternativeListWidget list(nullptr, planning);
    // The expected parts come from the same os::Units call with the same seconds, so the test does
    // not depend on how a duration is split or how its units are worded.
    const auto expectTime = [](const AlternativeTexts& t, std::uint32_t seconds) {
        os::Vector<os::String> values, units;
        os::Units::durationParts(values, units, seconds);
        // The loop below indexes both sides, so the sizes must agree first. A failed ASSERT leaves
        // only this lambda; the rest of the test goes on.
        ASSERT_EQ(t.timeValues.size(), values.size());
        for (std::uint32_t i = 0; i < values.size(); ++i) {
            EXPECT_EQ(listText(t.timeValues[i]), listText(values[i]));
            EXPECT_EQ(listText(t.timeUnits[i]), listText(units[i]));
        }
    };
    // 987 m is shown as 980 m: to the nearest 20 metres.
    AlternativeTexts first = list.button(0)->texts();
    EXPECT_EQ(listText(first.distanceValue), u"980");
    EXPECT_EQ(listText(first.distanceUnit), u"m");
    expectTime(first, 3720);
    // A length of 0 shows "-"; a negative time counts as none at all.
    AlternativeTexts second = list.button(1)->texts();
    EXPECT_EQ(listText(second.distanceValue), u"-");
    EXPECT_EQ(listText(second.distanceUnit), u"");
    // A time of -5 s must give the same parts as 0 s, while the length of the same alternative is
    // a dash: the two lines are judged separately.
    expectTime(second, 0);
    AlternativeTexts third = list.button(2)->texts();
    os::String value, unit;
    // 12345 m lies 5 m above 12340 and 15 m below 12360, so rounding to 20 m gives 12340 before
    // the distance is formatted.
    os::Units::distancePartsAlt(value, unit, 12340.0f, os::SettingsUnitPreferences());
    EXPECT_EQ(listText(third.distanceValue), listText(value));
    // Past the planner's alternatives every line is a dash.
    planning.alternatives.resize(1);
    // No updateVisibility() comes between the resize and this call: texts() reads the planner at
    // the moment it is asked, so button 1 loses its alternative at once.
    const AlternativeTexts none = list.button(1)->texts();
    EXPECT_EQ(listText(none.distanceValue), u"-");
    // An unknown time is one value with one empty unit, not an empty vector; the size is asserted
    // because element 0 is read next.
    ASSERT_EQ(none.timeValues.size(), 1u);
    EXPECT_EQ(listText(none.timeValues[0]), u"-");
    EXPECT_EQ(listText(none.timeUnits[0]), u"");
}

// Each row lists the decorations by button index. The button after the selected one leads with
// kArButtonShad1 and the one before it trails with kArButtonShad2. The selected button and button
// 0 lead with nothing, and what remains leads with the separator, as button 2 does when button 0
// is selected.
TEST(AlternativeList, TheSelectionHasItsFaceAndItsNeighboursTheShadows) {
    ScriptedRoutePlanning planning;
    planning.alternatives = {listAlternative(1000, 60), listAlternative(1200, 70), listAlternative(1500, 80)};
    AlternativeListWidget list(nullptr, planning);
    list.setOrientation(AlternativeButton::kVertical);
    const struct Case {
        std::int32_t selected;
        const graphics::ImageSpec* leading[3];
        const graphics::ImageSpec* trailing[3];
    } cases[] = {
        // The middle one: the first casts its shadow below, the third above.
        {1, {nullptr, nullptr, &img::kArButtonShad1}, {&img::kArButtonShad2, nullptr, nullptr}},
        {0, {nullptr, &img::kArButtonShad1, &img::kArButtonSep}, {nullptr, nullptr, nullptr}},
        {2, {nullptr, &img::kArButtonSep, nullptr}, {nullptr, &img::kArButtonShad2, nullptr}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selected);
        // One list goes through the selections 1, 0 and 2, so each round also proves that the
        // marks of the previous selection are gone.
        list.select(c.selected);
        for (std::int32_t i = 0; i < 3; ++i) {
            AlternativeButton& b = *list.button(i);
            EXPECT_EQ(b.selected(), i == c.selected) << i;
            EXPECT_TRUE(
                graphics::ImageSpec::equals(b.image(), i == c.selected ? img::kArButtonS : img::kArButton))
                << i;
            EXPECT_EQ(b.leadingDecoration(), c.leading[i]) << i;
            EXPECT_EQ(b.trailingDecoration(), c.trailing[i]) << i;
        }
    }
}

// The steps repeat both 0 and 1, so setting the state a button already has must leave its face as
// it is. The pressed face is checked after every step, since changing the normal one must not lose
// it.
TEST(AlternativeList, SelectingAButtonSwapsOnlyItsNormalFace) {
    ScriptedRoutePlanning planning;
    AlternativeListWidget list(nullptr, planning);
    AlternativeButton& b = *list.button(0);
    const struct Step {
        std::uint8_t selected;
        const graphics::ImageSpec* face;
    } steps[] = {{1, &img::kArButtonS},
                 {0, &img::kArButton},
                 {0, &img::kArButton},
                 {1, &img::kArButtonS},
                 {1, &img::kArButtonS}};
    for (const Step& step : steps) {
        b.setSelected(step.selected);
        EXPECT_EQ(b.selected(), step.selected != 0);
        EXPECT_TRUE(graphics::ImageSpec::equals(b.image(), *step.face)) << static_cast<int>(step.selected);
        ASSERT_NE(b.pressedImage(), nullptr);
        EXPECT_TRUE(graphics::ImageSpec::equals(*b.pressedImage(), img::kArButtonP));
    }
}

TEST(AlternativeList, EachOrientationHasItsBoxAndTheButtonsTheirFlags) {
    ScriptedRoutePlanning planning;
    AlternativeListWidget list(nullptr, planning);
    // With no alternatives yet this leaves button 0 visible and button 1 hidden, which gives the
    // next lines one button of each kind to compare.
    list.updateVisibility();
    list.setOrientation(AlternativeButton::kVertical);
    ui::Widget* vertical = list.box();
    ASSERT_NE(dynamic_cast<ui::VBox*>(vertical), nullptr);
    EXPECT_EQ(list.getFlags(), AlternativeButton::kVerticalFlags);
    EXPECT_EQ(list.button(0)->getFlags(), AlternativeButton::kVerticalFlags);
    EXPECT_EQ(list.button(1)->getFlags(), AlternativeButton::kHiddenFlags) << "hidden";
    // The same orientation again keeps the box.
    list.setOrientation(AlternativeButton::kVertical);
    // Compares the address: the same orientation must not build a second box and move the buttons
    // again.
    EXPECT_EQ(list.box(), vertical);
    list.setOrientation(AlternativeButton::kHorizontal);
    ASSERT_NE(dynamic_cast<ui::HBox*>(list.box()), nullptr);
    EXPECT_EQ(list.getFlags(), AlternativeButton::kHorizontalFlags);
    EXPECT_EQ(list.button(0)->getFlags(), AlternativeButton::kHorizontalFlags);
    // Covers the hidden buttons as well: all of them must have moved to the new box, or one shown
    // later would be missing from the row.
    for (std::int32_t i = 0; i < list.buttonCount(); ++i) {
        EXPECT_EQ(list.button(i)->parent(), list.box()) << i;
        EXPECT_EQ(list.button(i)->orientation(), AlternativeButton::kHorizontal);
    }
    // One alternative makes button 1 visible as the next one to be calculated. It was hidden when
    // the orientation changed, so its flags must go from the hidden value to the horizontal one
    // when it is shown.
    planning.alternatives = {listAlternative(1000, 60)};
    list.updateVisibility();
    EXPECT_EQ(list.button(1)->getFlags(), AlternativeButton::kHorizontalFlags) << "shown again";
}

TEST(AlternativeList, AClickOnAButtonNamesItsAlternative) {
    ScriptedRoutePlanning planning;
    planning.alternatives = {listAlternative(1000, 60), listAlternative(1200, 70)};
    AlternativeListWidget list(nullptr, planning);
    list.setOrientation(AlternativeButton::kHorizontal);
    list.updateVisibility();
    // Index 2 has no alternative behind it, since the planner holds two. The list still names it;
    // turning it down is left to the screen's select().
    for (std::int32_t i : {1, 0, 2}) {
        SCOPED_TRACE(i);
        ui::UIEvent click(ui::UIEvent::kClick);
        click.target = list.button(i);
        list.handleEvent(click);
        const AlternativePickedCommand* picked = nullptr;
        // The handler leaves its commands in the event, so the click is searched for the one with
        // the right id before the cast.
        for (ui::Command* command : click.commands)
            if (command->id == AlternativePickedCommand::kId)
                picked = dynamic_cast<const AlternativePickedCommand*>(command);
        ASSERT_NE(picked, nullptr);
        EXPECT_EQ(picked->index, i);
        // The command carries its sender's address as an integer, and the dialog tells its widgets
        // apart by sender. The cast to ui::Widget comes first so that the same base pointer is
        // compared.
        EXPECT_EQ(picked->value, reinterpret_cast<std::intptr_t>(static_cast<const ui::Widget*>(&list)));
    }
}

}  // namespace
}  // namespace screens
