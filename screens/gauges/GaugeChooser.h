// The field chooser: a list page with the categories that hold fields the
// caller may choose (by display mask), and, once a category is opened, its
// fields with their descriptions.  Back steps from the fields to the
// categories and from there out; the map button leaves for the map.
//
// Built on the stack by run, run modally and destroyed when it returns; the
// lists point at the registry's groups and kinds, which outlive it.
// Application thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "screens/gauges/GaugePainting.h"
#include "ui/lists/ListPageDlg.h"

namespace ui {
class ImageButton;
class StackedLayout;
}  // namespace ui

namespace screens {

class GaugeGroup;
class GaugeKind;
class GaugeRegistry;

// The category rows: the group captions, translated.
class GaugeGroupAdapter final : public PtrListAdapter<const GaugeGroup> {
public:
    GaugeGroupAdapter() : PtrListAdapter(false) {}
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
};

// The field rows: each field's caption over its description.
class GaugeKindAdapter final : public PtrListAdapter<GaugeKind> {
public:
    GaugeKindAdapter() : PtrListAdapter(false) {}
    void drawContent(graphics::Canvas* canvas, graphics::Rect& rect, bool measureOnly) override;
};

// What a screen runs to let the user pick a field: GaugeChooser::run, or a
// test's stand-in.  Its arguments are run's.
using GaugePicker = std::function<bool(GaugeKind*& current, bool& closedToMap, std::uint32_t mask)>;

class GaugeChooser : public ui::ListPageDlg {
public:
    // The pages of the stacked body.
    static constexpr std::int32_t kCategoryPage = 0;
    static constexpr std::int32_t kFieldPage = 1;
    // Title button kinds: Back on the left, the map on the right.
    static constexpr std::int32_t kLeftKind = 1;
    static constexpr std::int32_t kRightKind = 1;

    // current may hold null; a pick is written into it.  mask: the bits of
    // GaugeRegistry::kMapScreen or kDashboard the fields must be offered for.
    GaugeChooser(const GaugeRegistry& registry, GaugeKind*& current, std::uint32_t mask);
    ~GaugeChooser() override;

    // Runs the chooser over the installed registry modally.  closedToMap
    // tells whether it was left with the map button; true when a field was
    // picked, which is then in current.  Without a registry nothing runs.
    static bool run(GaugeKind*& current, bool& closedToMap, std::uint32_t mask);

    // The list shown now.
    ui::ListView* listView() override;
    void onWidgetCommand(ui::Widget* widget, ui::Command& command) override;
    // From the fields back to the categories; from the categories out of
    // the chooser without a pick.
    void back() override;

    // Shows the fields of the category row; nothing for a row not listed.
    void openCategory(std::int32_t row);
    // Takes the field of the row and closes; nothing for a row not listed.
    void pickField(std::int32_t row);
    void showCategories();
    // Brings the map up and closes with the map's close code.
    void closeToMap();

    bool picked() const { return picked_ != 0; }
    std::int32_t page() const;
    GaugeGroupAdapter& categories() { return *categories_; }
    GaugeKindAdapter& fields() { return *fields_; }
    ui::ListView* categoryList() const { return categoryList_; }
    ui::ListView* fieldList() const { return fieldList_; }
    ui::ImageButton* leftButton() const { return leftButton_; }
    ui::ImageButton* rightButton() const { return rightButton_; }

private:
    const GaugeRegistry& registry_;
    GaugeKind*& current_;
    std::uint32_t mask_;
    std::unique_ptr<GaugeGroupAdapter> categories_;
    std::unique_ptr<GaugeKindAdapter> fields_;
    ui::StackedLayout* stack_ = nullptr;
    ui::ListView* categoryList_ = nullptr;
    ui::ListView* fieldList_ = nullptr;
    ui::ImageButton* leftButton_ = nullptr;
    ui::ImageButton* rightButton_ = nullptr;
    std::uint8_t picked_ = 0;
};

}  // namespace screens
