// The dashboard cells of every panel kind and both pages of the field
// chooser, drawn with the default skin and saved as PNGs to be looked at
// (gauge_cells_look.png, gauge_chooser_categories_look.png and
// gauge_chooser_fields_look.png in the look folder).  The tests check what
// was drawn where, not the pixels.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/text/String.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/GoldenPng.h"
#include "graphics/testing/LookPng.h"
#include "screens/gauges/GaugeCell.h"
#include "screens/gauges/GaugeChooser.h"
#include "screens/gauges/GaugeField.h"
#include "screens/gauges/GaugePanel.h"
#include "screens/gauges/GaugeRegistry.h"
#include "skin/testing/DefaultSkinLook.h"
#include "ui/controls/ImageButtons.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

constexpr std::int32_t kLookWidth = 800;
constexpr std::int32_t kLookHeight = 480;
constexpr graphics::Color kLookBlank = 0xFF00FF00u;

class LookSpeedField final : public GaugeField {
public:
    void valueText(os::String& value, os::String& unit, const os::UnitPreferences&) override {
        value = os::String(u"42");
        unit = os::String(u"km/h");
    }
};

class GaugeLook : public skin::testing::DefaultSkinLook {
protected:
    GaugeLook() : DefaultSkinLook(ORVALIS_DEFAULT_SKIN, kLookWidth, kLookHeight) {}
};

// The colour most of the rectangle's pixels have.
graphics::Color commonColour(const graphics::Painter& page, const graphics::Rect& r) {
    std::vector<graphics::Color> seen;
    std::vector<int> counts;
    for (std::int32_t y = r.y0; y < r.y1; ++y)
        for (std::int32_t x = r.x0; x < r.x1; ++x) {
            const graphics::Color c = *page.target->pixel32(x, y);
            std::size_t i = 0;
            while (i < seen.size() && seen[i] != c) ++i;
            if (i == seen.size()) {
                seen.push_back(c);
                counts.push_back(0);
            }
            ++counts[i];
        }
    std::size_t best = 0;
    for (std::size_t i = 1; i < counts.size(); ++i)
        if (counts[i] > counts[best]) best = i;
    return seen.empty() ? 0 : seen[best];
}

TEST_F(GaugeLook, ACellOfEachPanelKind) {
    GaugeRegistry registry;
    registry.setGaugesDrawable(true);
    GaugeRegistry::install(&registry);
    GaugeKind speed(std::make_unique<LookSpeedField>(), GaugeRegistry::kNavigation, os::String(u"speed"),
                    os::String(u"Speed"), os::String(), false, false, GaugeRegistry::kDashboard);
    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
    constexpr std::int32_t kColumns = 4, kCellWidth = 190, kCellHeight = 150, kGap = 10;
    graphics::PainterCanvas canvas(&page);
    std::vector<graphics::Rect> cells;
    for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind) {
        GaugeCell cell(nullptr);
        cell.setField(&speed);
        cell.style = kind;
        cell.layoutKind = 0;
        const std::int32_t x = kGap + (kind % kColumns) * (kCellWidth + kGap);
        const std::int32_t y = kGap + (kind / kColumns) * (kCellHeight + kGap);
        cell.setPosition({x, y});
        cell.setSize({kCellWidth, kCellHeight});
        cell.paint(canvas);
        cells.push_back(cell.bounds());
    }
    GaugeRegistry::install(nullptr);
    graphics::testing::saveForLooking(page, "gauge_cells_look");
    // Box filtered, as the whole screens are: a frame, a caption or a value
    // moved shows; a glyph's edge pixel does not.
    EXPECT_EQ(graphics::testing::compareScreenWithGolden(page, __FILE__, "gauge_cells", 6, 0), "");

    std::set<graphics::Color> bodies;
    for (std::int32_t kind = 0; kind < GaugePanel::kKindCount; ++kind) {
        SCOPED_TRACE("kind " + std::to_string(kind));
        const graphics::Rect& r = cells[static_cast<std::size_t>(kind)];
        // Only the frames' rounded corners let the page through.
        EXPECT_GT(pixelsOtherThan(page, r, kLookBlank), r.width() * r.height() * 99 / 100) << "framed";
        // The lower half of the cell is body: the value is drawn over it.
        const graphics::Rect lower(r.x0, r.y0 + r.height() / 2, r.x1, r.y1);
        const graphics::Color body = commonColour(page, lower);
        EXPECT_LT(pixelsOtherThan(page, lower, body), lower.width() * lower.height())
            << "a value on the body";
        bodies.insert(body);
    }
    // The plain colours, the sky of the weather strip and the selected look.
    EXPECT_GE(bodies.size(), 7u);
}

TEST_F(GaugeLook, TheChoosersCategoriesAndFields) {
    // The trip computer's fields with their texts, the others as empty slots.
    GaugeFactories factories;
    const struct Texts {
        const char16_t* key;
        const char16_t* caption;
        const char16_t* description;
    } texts[] = {
        {u"avespeed_moving", u"Average speed", u"Average speed while moving"},
        {u"avespeed_overall", u"Average speed overall", u"Average speed of the whole trip"},
        {u"tripodometer", u"Trip odometer", u"Distance driven since the last reset"},
        {u"triptime_measured", u"Trip time", u"Time since the last reset"},
    };
    for (const Texts& t : texts)
        ASSERT_TRUE(factories.add(os::String(t.key), [t] {
            GaugeSource source;
            source.field = std::make_unique<LookSpeedField>();
            source.caption = {t.caption, nullptr};
            source.description = {t.description, nullptr};
            return source;
        }));
    GaugeRegistry registry;
    registry.create(factories);
    GaugeKind* current = registry.findField(os::String(u"tripodometer"));
    ASSERT_NE(current, nullptr);
    GaugeChooser chooser(registry, current, GaugeRegistry::kDashboard);
    chooser.setScreenSize(kLookWidth, kLookHeight);
    chooser.show();

    for (const char* name : {"gauge_chooser_categories_look", "gauge_chooser_fields_look"}) {
        SCOPED_TRACE(name);
        graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
        page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kLookBlank);
        chooser.paint(page);
        graphics::testing::saveForLooking(page, name);
        const std::string golden(name, std::string(name).size() - std::string("_look").size());
        EXPECT_EQ(graphics::testing::compareScreenWithGolden(page, __FILE__, golden, 6, 0), "");
        const ui::ListView* list = chooser.listView();
        ASSERT_GT(list->height(), 0);
        EXPECT_GT(pixelsOtherThan(page, list->bounds(), kLookBlank), 0);
        EXPECT_GT(pixelsOtherThan(page, chooser.leftButton()->bounds(), kLookBlank), 0);
        EXPECT_GT(pixelsOtherThan(page, chooser.rightButton()->bounds(), kLookBlank), 0);
        if (chooser.page() == GaugeChooser::kCategoryPage)
            chooser.openCategory(chooser.categories().selectedRow());
    }
    EXPECT_EQ(chooser.page(), GaugeChooser::kFieldPage);
}

}  // namespace
}  // namespace screens
