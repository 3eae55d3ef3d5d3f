// A list of found objects drawn with the default skin and saved as a PNG to
// be looked at (search_result_list_look.png in the look folder): named
// places with their address lines and distances, an unnamed house shown by
// its type, a place with its name in the map language.  The test checks
// that every row was drawn and is as tall as the fonts ask.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "base/geometry/MapUnits.h"
#include "base/text/PatternMatcher.h"
#include "base/text/SearchPattern.h"
#include "graphics/raster/core/Canvas.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/testing/LookPng.h"
#include "screens/dialogs/objects/SearchResultLists.h"
#include "screens/testing/FakeCardServices.h"
#include "screens/testing/ObjectRecordFakes.h"
#include "screens/testing/SettingsSkinLook.h"
#include "settings/Settings.h"
#include "ui/core/Widget.h"
#include "ui/lists/ListAdapter.h"
#include "ui/lists/ListView.h"

namespace screens {
namespace {

// Sizes both the page and the list, so each row spans the full width and row positions in the list
// are also pixel rows of the page.
constexpr std::int32_t kLookWidth = 480;
constexpr std::int32_t kLookHeight = 320;
constexpr graphics::Color kBlank = 0xFF00FF00u;

// Serves canned records and leaves the texts, distances, drawing and heights to
// SearchResultAdapter, so the tests exercise that shared code.
class LookAdapter final : public SearchResultAdapter {
public:
    std::int32_t count() override { return static_cast<std::int32_t>(records.size()); }
    bool item(std::int32_t row, map::ObjectInfo& out) override {
        if (row < 0 || row >= count()) return false;
        out = records[static_cast<std::size_t>(row)];
        return true;
    }
    std::vector<map::ObjectInfo> records;
};

// Places the object on the x axis with y at 0: the metres are divided by metresPerUnit, and the
// cast drops any fraction of a map unit. position and refPoint get the same point.
map::ObjectInfo lookPlace(const char16_t* name, const char16_t* street, const char16_t* house,
                          const char16_t* place, std::int32_t metres, std::uint16_t type) {
    map::ObjectInfo r;
    r.typeCode = type;
    r.name = os::String(name);
    r.street = os::String(street);
    r.houseNumber = os::String(house);
    r.place = os::String(place);
    r.position = os::Point{static_cast<std::int32_t>(static_cast<float>(metres) / os::geo::metresPerUnit), 0};
    r.refPoint = r.position;
    return r;
}

class SearchResultListLook : public testing::SettingsSkinLook {
protected:
    SearchResultListLook() : SettingsSkinLook(kLookWidth, kLookHeight) {}
};

// Draws the adapter's rows over the whole page and saves them as name.
void drawRows(SearchResultAdapter& adapter, const char* name, graphics::Painter& page, ui::ListView*& shown,
              ui::Widget& root) {
    root.setSize(ui::Size{kLookWidth, kLookHeight});
    // The list is handed back through shown because the tests read its position and its row
    // heights after the drawing.
    shown = new ui::ListView(&root, &adapter, false, false);
    shown->setSize(ui::Size{kLookWidth, kLookHeight});
    shown->layout();
    // Has to come before the render: whatever the list leaves untouched keeps kBlank, and the row
    // check counts the pixels that differ from it.
    page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), kBlank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, name);
}

// The four rows differ in what they can show: a full address, a second name under language 1031
// (the MapLanguage both tests set), no name at all, and a name without any address part.
void fillRows(LookAdapter& adapter) {
    adapter.records.push_back(lookPlace(u"Gasthof Krone", u"Hauptstraße", u"12", u"Altstadt", 240, 0x2B00));
    map::ObjectInfo mill = lookPlace(u"Old Mill", u"Mühlweg", u"3", u"Neudorf", 1800, 0x2B00);
    mill.names.add(1031, os::String(u"Alte Mühle"));
    adapter.records.push_back(mill);
    adapter.records.push_back(lookPlace(u"", u"Ring", u"4", u"Altstadt", 75, 0x2800));
    adapter.records.push_back(lookPlace(u"Seeblick", u"", u"", u"", 12500, 0x2B00));
}

TEST_F(SearchResultListLook, RowsShowTitleAddressAndDistance) {
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    settings::Settings::instance().MapLanguage.set(1031);
    testing::FakeTypeTexts types;
    types.names[{0, 0x2B00}] = os::String(u"Hotel");
    types.names[{0, 0x2800}] = os::String(u"House");
    // Comes before the adapter, since the constructor of SearchResultAdapter asks
    // ResultListMap::current() for its reference point at once.
    testing::FakeResultListMap results;

    LookAdapter adapter;
    fillRows(adapter);
    // Declared after the adapter and so destroyed before it; the list under root was given a
    // pointer to that adapter.
    ui::Widget root(nullptr, 0);
    ui::ListView* list = nullptr;
    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    drawRows(adapter, "search_result_list_look", page, list, root);

    // An ASSERT, not an EXPECT, because the loop below indexes heightsBelow() by record and must
    // not run past its end.
    ASSERT_GE(list->heightsBelow().size(), adapter.records.size());
    std::int32_t y = list->y();
    for (std::size_t i = 0; i < adapter.records.size(); ++i) {
        const std::int32_t h = list->heightsBelow()[i];
        ASSERT_GT(h, 0) << "row " << i;
        // The least a row can need is one title line above one address line.
        EXPECT_GE(h, ui::skinFontHeight(ui::ListAdapter::kLabelFont) +
                         ui::skinFontHeight(ui::ListAdapter::kDescriptionFont))
            << "row " << i;
        // A row reaching below the page is cut at its edge: y = 300 with h = 40 would end at 340
        // and is looked at only down to 320.
        const graphics::Rect row(0, y, kLookWidth, std::min(kLookHeight, y + h));
        EXPECT_GT(pixelsOtherThan(page, row, kBlank), 0) << "row " << i;
        y += h;
    }
    // Checks the adapter's own estimate, apart from the heights the list measured. It adds the
    // title font to the taller of the two lower fonts, so it can't fall below title plus distance.
    EXPECT_GE(adapter.rowHeight(), ui::skinFontHeight(ui::ListAdapter::kLabelFont) +
                                       ui::skinFontHeight(ui::ListAdapter::kDistanceFont));
}

// Draws the same four rows twice, once without and once with a pattern, and compares the two pages
// pixel by pixel. Since the records are equal, a difference can only stem from the pattern.
TEST_F(SearchResultListLook, TheMatchedPartOfATitleIsBold) {
    settings::Settings::instance().MapLanguage.set(1031);
    testing::FakeTypeTexts types;
    types.names[{0, 0x2800}] = os::String(u"House");
    testing::FakeResultListMap results;

    LookAdapter plainRows;
    fillRows(plainRows);
    ui::Widget plainRoot(nullptr, 0);
    ui::ListView* plainList = nullptr;
    graphics::Painter plainPage(graphics::Argb32, kLookWidth, kLookHeight);
    drawRows(plainRows, "search_result_list_plain", plainPage, plainList, plainRoot);

    LookAdapter matched;
    fillRows(matched);
    // "kro" is found in "Gasthof Krone" but in no text of the second row. The adapter keeps just
    // the pointer, so the matcher has to stay alive while the rows are drawn.
    os::PatternMatcher pattern(os::SearchPattern(os::String(u"kro"), true), true, -1);
    matched.setPattern(&pattern);
    ui::Widget root(nullptr, 0);
    ui::ListView* list = nullptr;
    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    drawRows(matched, "search_result_list_pattern_look", page, list, root);

    // Only the first row's title holds the pattern: it alone looks different.
    const std::int32_t first = list->heightsBelow()[0];
    const std::int32_t second = list->heightsBelow()[1];
    // Both rectangles use the heights from the drawing with the pattern. With y = 0 and heights 50
    // and 60 they cover 0 to 50 and 50 to 110, without a gap, so one loop can scan both.
    const graphics::Rect firstRow(0, list->y(), kLookWidth, list->y() + first);
    const graphics::Rect secondRow(0, list->y() + first, kLookWidth, list->y() + first + second);
    std::int32_t firstDiffers = 0, secondDiffers = 0;
    for (std::int32_t yy = firstRow.y0; yy < secondRow.y1; ++yy) {
        for (std::int32_t x = 0; x < kLookWidth; ++x) {
            graphics::Color a = 0, b = 0;
            page.getPixel(a, x, yy);
            plainPage.getPixel(b, x, yy);
            if (a == b) continue;
            // The conditional yields one of the two counters itself, not a copy, so the increment
            // lands in the counter of the row that yy lies in.
            ++(yy < firstRow.y1 ? firstDiffers : secondDiffers);
        }
    }
    EXPECT_GT(firstDiffers, 0);
    // This also needs the first row to be equally tall in both drawings: a bold title that made it
    // taller would shift the second row and change its pixels.
    EXPECT_EQ(secondDiffers, 0);
}

}  // namespace
}  // namespace screens
