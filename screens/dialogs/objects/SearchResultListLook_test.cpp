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

constexpr std::int32_t kLookWidth = 480;
constexpr std::int32_t kLookHeight = 320;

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

TEST_F(SearchResultListLook, RowsShowTitleAddressAndDistance) {
    settings::Settings::instance().OptionPA_StreetAddressFormat.set(1);
    settings::Settings::instance().MapLanguage.set(1031);
    testing::FakeTypeTexts types;
    types.names[{0, 0x2B00}] = os::String(u"Hotel");
    types.names[{0, 0x2800}] = os::String(u"House");
    testing::FakeResultListMap results;

    LookAdapter adapter;
    adapter.records.push_back(lookPlace(u"Gasthof Krone", u"Hauptstraße", u"12", u"Altstadt", 240, 0x2B00));
    map::ObjectInfo mill = lookPlace(u"Old Mill", u"Mühlweg", u"3", u"Neudorf", 1800, 0x2B00);
    mill.names.add(1031, os::String(u"Alte Mühle"));
    adapter.records.push_back(mill);
    adapter.records.push_back(lookPlace(u"", u"Ring", u"4", u"Altstadt", 75, 0x2800));
    adapter.records.push_back(lookPlace(u"Seeblick", u"", u"", u"", 12500, 0x2B00));

    ui::Widget root(nullptr, 0);
    root.setSize(ui::Size{kLookWidth, kLookHeight});
    auto* list = new ui::ListView(&root, &adapter, false, false);
    list->setSize(ui::Size{kLookWidth, kLookHeight});
    list->layout();

    graphics::Painter page(graphics::Argb32, kLookWidth, kLookHeight);
    const graphics::Color blank = 0xFF00FF00u;
    page.fillRect(graphics::Rect(0, 0, kLookWidth, kLookHeight), blank);
    graphics::PainterCanvas canvas(&page);
    root.render(canvas);
    graphics::testing::saveForLooking(page, "search_result_list_look");

    ASSERT_GE(list->heightsBelow().size(), adapter.records.size());
    std::int32_t y = list->y();
    for (std::size_t i = 0; i < adapter.records.size(); ++i) {
        const std::int32_t h = list->heightsBelow()[i];
        ASSERT_GT(h, 0) << "row " << i;
        EXPECT_GE(h, ui::skinFontHeight(ui::ListAdapter::kLabelFont) +
                         ui::skinFontHeight(ui::ListAdapter::kDescriptionFont))
            << "row " << i;
        const graphics::Rect row(0, y, kLookWidth, std::min(kLookHeight, y + h));
        EXPECT_GT(pixelsOtherThan(page, row, blank), 0) << "row " << i;
        y += h;
    }
    EXPECT_GE(adapter.rowHeight(), ui::skinFontHeight(ui::ListAdapter::kLabelFont) +
                                       ui::skinFontHeight(ui::ListAdapter::kDistanceFont));
}

}  // namespace
}  // namespace screens
