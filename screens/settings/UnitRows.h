// The rows that choose how coordinates, bearings, addresses, lengths and
// speeds, heights and areas are written, and the block of the Regional
// settings page that holds them.  Each row stores the unit system's own
// value of its choice, which is not always the choice's place in the list
// ("Feet" is 0, "Acres" 2).
//
// Application thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "ui/layouts/GridLayout.h"
#include "ui/settings/PageRows.h"
#include "ui/settings/SettingsPageDlg.h"

namespace screens {

// A captioned choice row over one unit setting.
class UnitRow : public ui::ChoiceRow {
public:
    struct Choice {
        const char16_t* text;
        std::int32_t value;
    };

protected:
    UnitRow(const char16_t* caption, const std::vector<Choice>& choices, os::EnumSetting& setting);
    UnitRow(const char16_t* caption, const std::vector<Choice>& choices, os::IntSetting& setting);

private:
    void addChoices(const std::vector<Choice>& choices);
};

class CoordinateFormatRow final : public UnitRow {
public:
    CoordinateFormatRow();
};

class AzimuthFormatRow final : public UnitRow {
public:
    AzimuthFormatRow();
};

class AddressFormatRow final : public UnitRow {
public:
    AddressFormatRow();
};

class DistanceUnitRow final : public UnitRow {
public:
    DistanceUnitRow();
};

class ElevationUnitRow final : public UnitRow {
public:
    ElevationUnitRow();
};

class AreaUnitRow final : public UnitRow {
public:
    AreaUnitRow();
};

// The six unit rows, one a grid row, in the order the page shows them.
class UnitsBlock final : public ui::SettingsBlock {
public:
    static constexpr std::int32_t kRowCount = 6;

    explicit UnitsBlock(ui::Widget* parent);

    const std::vector<UnitRow*>& rows() const { return rows_; }

private:
    friend void addUnitsBlockRow(UnitsBlock& block, UnitRow* row);
    // Not owned: the grid's children.
    std::vector<UnitRow*> rows_;
};

// Places row in column 0 of the block's next grid row and lists it.  A null
// row (one that could not be made) is left out.
void addUnitsBlockRow(UnitsBlock& block, UnitRow* row);

}  // namespace screens
