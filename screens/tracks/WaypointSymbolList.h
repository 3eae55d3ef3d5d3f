// The list of waypoint symbols the waypoint screens choose from: the symbol
// groups, folding and unfolding, each with its symbols, and first the ten
// symbols picked most recently, which the program keeps in the setting
// "SelectWayPointDialog" across runs.
//
// Application thread only.
#pragma once

#include <array>
#include <cstdint>

#include "base/text/String.h"
#include "graphics/skin/ImageSpec.h"
#include "ui/lists/ArrayListAdapter.h"

namespace screens {

// The ten most recent symbols, most recent first; kNoSymbol marks an empty
// slot.  One store serves every list of a run.
class RecentWaypointSymbols {
public:
    static constexpr std::uint16_t kNoSymbol = 0xFFFF;
    static constexpr std::size_t kSlots = 10;

    // The store of the run: read from the setting on first use.
    static RecentWaypointSymbols& instance();

    // Reads the setting's text: each symbol as its number + 1 and a blank,
    // most recent first; numbers out of range, repeated or past ten slots
    // are skipped.
    void load(const os::String& text);
    // The text the setting keeps; empty with no recent symbol.
    os::String text() const;
    // Puts a symbol first, the oldest dropping out; false when the symbol
    // was among the recent ones already (the order then stays).
    bool add(std::uint16_t symbol);
    // How many slots hold a symbol.
    std::int32_t count() const;
    std::uint16_t at(std::size_t slot) const { return slots_[slot]; }

    // Forgets the run's store, for a test that plays a new run.
    static void resetForTesting();

private:
    std::array<std::uint16_t, kSlots> slots_{kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol,
                                             kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol, kNoSymbol};
};

class WaypointSymbolListAdapter : public ui::ArrayListAdapter {
public:
    // The skin font of the rows.
    static constexpr std::int32_t kRowFont = 57;
    // The groups: 0 is the recent one.
    static constexpr std::int32_t kGroupCount = 12;

    // Loads the recent symbols the first time in a run and builds the tree.
    WaypointSymbolListAdapter();
    // Keeps the recent symbols in the setting.
    ~WaypointSymbolListAdapter() override;

    // The symbol of a row (0-based); -1 for a group row or no row.
    std::int32_t rowSymbol(std::int32_t row) const;
    // The group a row belongs to; -1 for no row.
    std::int32_t rowGroup(std::int32_t row) const;
    // Records the row's symbol as picked: the recent group appears when it
    // was absent and lists it first.
    void addRecent(std::int32_t row);

    // A group's translated name and its symbols in order (the recent group's
    // are the recent slots).
    static os::String groupName(std::int32_t group);
    static std::int32_t groupSize(std::int32_t group);
    static std::uint16_t groupSymbol(std::int32_t group, std::int32_t index);

    const graphics::ImageSpec* leadingImage() override;
    const graphics::ImageSpec* checkImage(bool pressed) override;
    const graphics::ImageSpec* rowFrame(bool pressed) override;
    // The symbol's own picture ("wp<n>"); none for a group row.
    const graphics::ImageSpec* icon() override;
    const graphics::ImageSpec* trailingImage() override { return nullptr; }
    const graphics::ImageSpec* innerFrame() override { return nullptr; }
    void drawText(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;

private:
    static std::int32_t nodeId(std::int32_t group, std::int32_t symbol) {
        return group | ((symbol + 1) << 16);
    }
    void addGroup(std::int32_t group, std::size_t at);
    // The recent group's children renumbered from the slots.
    void renumberRecent();

    graphics::ImageSpec icon_;
};

}  // namespace screens
