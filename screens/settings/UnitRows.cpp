/*
 * Binds one choice list to each unit setting and stacks the lists in a block. Each concrete row
 * supplies just a caption, its choices and a setting; the UnitRow constructors do the rest. The
 * block then places the rows through addUnitsBlockRow, which keeps the grid and the list of rows
 * in step.
 */
#include "screens/settings/UnitRows.h"

#include "base/settingsfile/SettingsRegistry.h"
#include "base/text/Translate.h"
#include "settings/Settings.h"

namespace screens {

namespace {

settings::Settings& unitSettings() { return settings::Settings::instance(); }

}  // namespace

UnitRow::UnitRow(const char16_t* caption, const std::vector<Choice>& choices, os::EnumSetting& setting)
    : ChoiceRow(nullptr, {caption, nullptr}, false) {
    // The choices go in before the binding, so a stored value has a list in which it can be found.
    addChoices(choices);
    bindSetting(new ui::ValueSettingBinding<os::EnumSetting>(setting));
}

UnitRow::UnitRow(const char16_t* caption, const std::vector<Choice>& choices, os::IntSetting& setting)
    : ChoiceRow(nullptr, {caption, nullptr}, false) {
    addChoices(choices);
    bindSetting(new ui::ValueSettingBinding<os::IntSetting>(setting));
}

void UnitRow::addChoices(const std::vector<Choice>& choices) {
    // The text is translated here, when the row is made, while the value passes through unchanged
    // and is what gets stored.
    for (const Choice& choice : choices) addChoice(os::tr(choice.text), choice.value);
}

// These values start at 1, unlike those of the other rows, so the position in the list must not be
// stored in their place.
CoordinateFormatRow::CoordinateFormatRow()
    : UnitRow(u"Coordinates", {{u"ddd.ddddd\u00b0", 1}, {u"ddd\u00b0mm.mmm'", 2}, {u"ddd\u00b0mm'ss.s\"", 3}},
              unitSettings().OptionPositionFormat) {}

AzimuthFormatRow::AzimuthFormatRow()
    : UnitRow(u"Azimuth", {{u"Degrees", 0}, {u"Cardinal direction", 1}}, unitSettings().OptionAzimuthFormat) {
}

AddressFormatRow::AddressFormatRow()
    : UnitRow(u"Address format", {{u"Number, street", 0}, {u"Street, number", 1}},
              unitSettings().OptionPA_StreetAddressFormat) {}

DistanceUnitRow::DistanceUnitRow()
    : UnitRow(u"Length, speed",
              {{u"Metric (meters, km, km/h)", 0},
               {u"Nautical (feet, nautical miles, knots)", 1},
               {u"Statute (feet, miles, mph)", 2}},
              unitSettings().OptionDistanceUnit) {}

// The unit system numbers feet 0 and meters 1.
ElevationUnitRow::ElevationUnitRow()
    : UnitRow(u"Elevation/altitude, depth", {{u"Meters", 1}, {u"Feet", 0}},
              unitSettings().OptionElevationUnit) {}

// Listed as people look for them; the unit system numbers acres 2 and
// hectares 3.
AreaUnitRow::AreaUnitRow()
    : UnitRow(u"Area",
              {{u"Square Meters, Square Kilometers", 0},
               {u"Square Feet, Square Miles", 1},
               {u"Hectares", 3},
               {u"Acres", 2}},
              unitSettings().OptionAreaUnit) {}

UnitsBlock::UnitsBlock(ui::Widget* parent) : SettingsBlock(parent, 0, 0) {
    addUnitsBlockRow(*this, new DistanceUnitRow());
    addUnitsBlockRow(*this, new CoordinateFormatRow());
    addUnitsBlockRow(*this, new AddressFormatRow());
    addUnitsBlockRow(*this, new AzimuthFormatRow());
    addUnitsBlockRow(*this, new ElevationUnitRow());
    addUnitsBlockRow(*this, new AreaUnitRow());
}

// The number of rows already listed is the next grid row: 0 for the first, 5 for the sixth.
void addUnitsBlockRow(UnitsBlock& block, UnitRow* row) {
    if (row == nullptr) return;
    if (!block.addWidget(row->outer(), 0, static_cast<std::uint32_t>(block.rows_.size()))) {
        // A row the grid refused has no parent to delete it, so it is deleted here through its
        // outermost widget. It is not listed either, so the next row takes the same grid place and
        // no gap appears.
        delete row->outer();
        return;
    }
    block.rows_.push_back(row);
}

}  // namespace screens
