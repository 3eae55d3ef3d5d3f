// A look at the details dialog in the default skin: a cafe with its phone,
// web page, stars and review score, with a route to add it to; and a street
// (details_poi.png, details_poi_landscape.png, details_street.png).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/route/RouteRecords.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/objects/ObjectDetailsDlg.h"
#include "settings/Settings.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ScrollView.h"

namespace screens {
namespace {

// Stands in for the program behind the dialog with fixed answers, so that the pictures depend on
// nothing outside the test. Only the route flag and the category list vary. A test declares it
// before the dialog, which therefore goes away first.
class LookServices final : public ObjectDetailsServices {
public:
    bool routeRequest(std::int32_t, const app::RoutePlanPoint&, const ObjectCard*) override { return false; }
    os::Point mapCenter() override { return {0, 0}; }
    void setMapCenter(const os::Point&) override {}
    void setPendingPoint(const app::RoutePlanPoint&) override {}
    bool hasRoute() override { return route; }
    bool isPlanning() override { return false; }
    bool isCalculating() override { return false; }
    // With no position known, the page measures nothing itself and falls back on the squared
    // distance stored in the card.
    bool currentPosition(os::Point&) override { return false; }
    std::vector<os::String> categoryNames(const ObjectCard&) override { return categories; }
    // A clear lowest bit makes the page show its coordinates block, as long as the card does not
    // bring a map code of its own.
    std::uint32_t mapCodeAt(const os::Point&) override { return 0; }
    // Level 0 gives the call button its normal and pressed pictures; level 2 would leave the
    // button out.
    std::int32_t phoneSupportLevel() override { return 0; }
    bool route = false;
    std::vector<os::String> categories;
};

// The name does three jobs: it names the saved picture, names the test case, and picks the street
// branch in the test body. Renaming "details_street" in one place only would turn that case into a
// cafe.
struct LookCase {
    const char* name;
    std::int32_t width;
    std::int32_t height;
};

class ObjectDetailsLook : public skin::testing::DefaultSkinLook,
                          public ::testing::WithParamInterface<LookCase> {
protected:
    ObjectDetailsLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, GetParam().width, GetParam().height) {}
    void SetUp() override {
        DefaultSkinLook::SetUp();
        settings::Settings::instance().FirstPropertiesOpening.set(false);
        // Without this, a page whose card has no online text could still get an online view, and
        // the picture would differ.
        settings::Settings::instance().ShowOnlinePOI.set(false);
    }

    // Draws the dialog over a green screen, saves it and checks that every
    // button it names is drawn inside the screen.
    void look(PoiDetailsDlg& dialog, const std::vector<ui::Widget*>& drawn) {
        const LookCase& c = GetParam();
        dialog.create();
        dialog.setScreenSize(c.width, c.height);
        dialog.show();
        // Nothing but this green counts as undrawn: a button passes when at least one pixel in its
        // bounds has another colour.
        const graphics::Color blank = 0xFF00FF00u;
        graphics::Painter screen(graphics::Argb32, c.width, c.height);
        screen.fillRect(graphics::Rect(0, 0, c.width, c.height), blank);
        dialog.paint(screen);
        graphics::testing::saveForLooking(screen, c.name);
        for (ui::Widget* widget : drawn) {
            // A fatal check ends only this helper, not the test that called it, so statements
            // after look() still run.
            ASSERT_NE(widget, nullptr);
            const ui::Rect r = widget->bounds();
            EXPECT_GT(r.x1, r.x0);
            EXPECT_GE(r.x0, 0);
            EXPECT_LE(r.x1, c.width) << "inside the screen";
            // The page may be taller than the screen, above all in landscape with its 480 rows. A
            // widget reaching below the lower edge is checked for its width and sides only, not
            // for pixels.
            if (r.y1 <= c.height) {
                EXPECT_GT(pixelsOtherThan(screen, r, blank), 0) << "drawn";
            }
        }
    }
};

ObjectCard lookCafe() {
    ObjectCard card;
    card.name = os::String(u"Cafe Lindner");
    card.address = os::String(u"Hauptstrasse 5, Bergdorf");
    card.position = {79934109, 313174680};
    // Squared map units: the root is 23000, and at about 0.01866 metres per unit the page shows a
    // distance of 429 metres.
    card.squaredDistance = 23000LL * 23000LL;
    card.typeCode = 0x2f01;
    // The pairs all deduce to two char16_t pointers, which lets the braces form one list to loop
    // over; a value of another type would not compile.
    for (const auto& [key, value] :
         {std::pair{u"PHONE_ID", u"030 1234567, 030 7654321"}, std::pair{u"FAX_ID", u"030 1234568"},
          std::pair{u"WEBPAGE_ID", u"https://cafe-lindner.example.org"},
          std::pair{u"EMAIL_ID", u"mail@cafe-lindner.example.org"},
          std::pair{u"DESCRIPTION_ID", u"Cakes and coffee since 1920, a terrace over the market square."},
          std::pair{u"STARS_RATING_ID", u"4"}, std::pair{u"REVIEW_RATING_ID", u"8.6"},
          std::pair{u"REVIEW_VOICES_ID", u"125"}})
        card.properties.set(os::String(key), os::String(value));
    return card;
}

TEST_P(ObjectDetailsLook, APointOfInterestAndAStreet) {
    LookServices services;
    services.categories = {os::String(u"Cafe"), os::String(u"Bakery")};
    if (std::string(GetParam().name) == "details_street") {
        ObjectCard street;
        street.name = os::String(u"Hauptstrasse");
        street.address = os::String(u"Bergdorf");
        street.kind = 1;
        street.typeCode = 0x0006;
        street.position = {79934109, 313174680};
        services.categories.clear();
        PoiDetailsDlg dialog({street}, street.position, 0, services);
        look(dialog, {dialog.goButton(), dialog.setStartButton(), dialog.rightButton(), dialog.leftButton()});
        // The street card has no properties, so the contacts part builds no phone block and the
        // pointer stays null.
        EXPECT_EQ(dialog.callButton(), nullptr);
        return;
    }
    services.route = true;
    // A second card under another name gives the dialog two pages, for the previous and next
    // buttons checked below.
    ObjectCard other = lookCafe();
    other.name = os::String(u"Baeckerei Kranz");
    PoiDetailsDlg dialog({lookCafe(), other}, {0, 0}, 0, services);
    look(dialog,
         {dialog.goButton(), dialog.setStartButton(), dialog.routeThroughButton(), dialog.setFinishButton(),
          dialog.prevButton(), dialog.nextButton(), dialog.rightButton(), dialog.leftButton()});
}

INSTANTIATE_TEST_SUITE_P(Screens, ObjectDetailsLook,
                         ::testing::Values(LookCase{"details_poi", 480, 800},
                                           LookCase{"details_poi_landscape", 800, 480},
                                           LookCase{"details_street", 480, 800}),
                         [](const ::testing::TestParamInfo<LookCase>& info) {
                             // The framework accepts only letters, digits and underscores here,
                             // and each name must be unique within the suite.
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace screens
