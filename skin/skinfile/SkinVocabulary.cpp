/*
 * Builds the word tables of the skin file language as global strings during static initialisation.
 * Each table is found by position alone, so the order of its entries is part of its meaning and
 * must agree with the ids and the Section enum in the header.
 */
#include "skin/skinfile/SkinVocabulary.h"

#include "base/system/StaticInit.h"

namespace skin {

namespace {
// The string pool must exist before the first word below is built.
[[maybe_unused]] const bool gServicesReady = (os::ensureBaseServices(), true);
}  // namespace

const os::String kSignatureWords[3] = {os::String(u"Orvalis"), os::String(u"Skin"), os::String(u"Version")};
const os::String kTrueWord(u"true");
const os::String kFalseWord(u"false");

// Must stay in step with Section: "fonts" stands at 1, the value of Section::Fonts. A new section
// needs its word, its enumerator and a higher kSectionCount together.
const os::String kSectionNames[kSectionCount] = {
    os::String(u"general"),
    os::String(u"fonts"),
    os::String(u"colors"),
    os::String(u"pens"),
    os::String(u"polygons"),
    os::String(u"polylines"),
    os::String(u"points"),
    os::String(u"events"),
    os::String(u"warns"),
    os::String(u"brand_points"),
    os::String(u"points_stars_rating"),
    os::String(u"interface_icons"),
    os::String(u"interface_brand_points"),
    os::String(u"images3d"),
    os::String(u"glfogs"),
    os::String(u"gl3dbuildingsopacities"),
};

// The last three entries are ids 12 to 14, which the header names as having their own range;
// inserting a word before them would shift those ids.
const os::String kGeneralIntegerNames[kGeneralIntegerCount] = {
    os::String(u"LogPixel"),
    os::String(u"MapProgressBarHeight"),
    os::String(u"MainMenuItemsColumnsCount"),
    os::String(u"MenuItemsColumnsCount"),
    os::String(u"GLFloorHeight"),
    os::String(u"GLRoadHeight"),
    os::String(u"HorizontalMargin"),
    os::String(u"BottomMargin"),
    os::String(u"TripCompSmallGaugeRowCount"),
    os::String(u"TripCompSmallGaugeColCount"),
    os::String(u"TripCompBigGaugeRowCount"),
    os::String(u"TripCompBigGaugeColCount"),
    os::String(u"OutlineWidth"),
    os::String(u"GLInvisibleRouteOpacity"),
    os::String(u"GLPassedRouteOpacity"),
};

// Numbered apart from the integers: 0 is the main menu's row count, 1 the other menus'.
const os::String kGeneralRealNames[kGeneralRealCount] = {
    os::String(u"MainMenuItemsRowsCount"),
    os::String(u"MenuItemsRowsCount"),
};

// Id 2: the keyboard draws no background of its own.
const os::String kGeneralFlagNames[kGeneralFlagCount] = {
    os::String(u"ShowKeyboardHints"),
    os::String(u"DlgBtnOldStyle"),
    os::String(u"FlatKeyboardStyle"),
    os::String(u"WeatherForecastForbidden"),
};

}  // namespace skin
