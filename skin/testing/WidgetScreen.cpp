/*
 * Builds a tree of widgets with fixed texts and returns it behind one owning pointer, along with
 * plain pointers to the check buttons and dialog buttons inside it. The background holds a padding
 * box, which holds a column with the title, the grid, an empty slot and the button row. The rows
 * of the grid come from a constant table. The size is given to the background once the tree is
 * complete, and the widgets are counted after that.
 */
#include "skin/testing/WidgetScreen.h"

#include "graphics/skin/NamedImages.h"
#include "graphics/skin/SkinServices.h"
#include "ui/controls/ImageButtons.h"
#include "ui/core/Widget.h"
#include "ui/layouts/BoxLayout.h"
#include "ui/layouts/GridLayout.h"
#include "ui/layouts/ImageWidgets.h"
#include "ui/layouts/TextLabel.h"

namespace skin::testing {

namespace {

using ui::Widget;

// Skin font indices.
constexpr std::int32_t kFont = 4;
constexpr std::int32_t kTitleFont = 50;
constexpr std::int32_t kButtonFont = 53;
constexpr std::int32_t kCaptionFont = 57;
constexpr std::int32_t kValueFont = 58;
// An index into the skin's colours, not a colour: makeWidgetScreen looks it up in the current skin
// services.
constexpr std::int32_t kTextColour = 2;

// Counts the widget itself and then each subtree below it, so a leaf gives 1 and a parent of two
// leaves gives 3. It relies on childAt returning a widget for every index below childCount().
std::uint32_t countWidgets(const Widget& w) {
    std::uint32_t n = 1;
    for (std::uint32_t i = 0; i < w.childCount(); ++i) n += countWidgets(*w.childAt(i));
    return n;
}

struct Check {
    const char16_t* caption;
    // Handed to the CheckButton constructor unchanged. The table alternates between 0 and 1 from
    // row to row, so both styles show up.
    std::int32_t style;
    bool checked;
};

struct Row {
    const char16_t* caption;
    const char16_t* value;
    // Two per row, in grid columns 2 and 3. The inner loop of makeWidgetScreen and the note's span
    // of 4 columns depend on this number.
    Check checks[2];
};

// Table order is also the order of WidgetScreen::checkButtons: check i of row r has index 2 * r +
// i, so "Night mode" (row 4, check 0) is number 8.
const Row kRows[] = {
    {u"Route type", u"Fastest", {{u"Avoid tolls", 0, true}, {u"Avoid ferries", 0, false}}},
    {u"Vehicle", u"Car", {{u"Motorways", 1, true}, {u"Unpaved roads", 1, false}}},
    {u"Language", u"English (UK)", {{u"Voice prompts", 0, false}, {u"Street names", 0, true}}},
    {u"Units", u"Kilometres", {{u"Speed limits", 1, true}, {u"Lane guidance", 1, true}}},
    {u"Map colours", u"Automatic", {{u"Night mode", 0, false}, {u"3D buildings", 0, true}}},
    {u"Volume", u"70 %", {{u"Camera alerts", 1, false}, {u"Traffic", 1, false}}},
    {u"Time zone", u"UTC+01:00", {{u"Auto zoom", 0, true}, {u"Compass", 0, false}}},
    {u"Storage", u"Memory card", {{u"Track log", 1, false}, {u"Demo mode", 1, true}}},
};

// A label as dialogs build them: as tall as its text, and as wide unless it
// fills its width.
ui::TextLabel* label(const char16_t* text, std::int32_t flags, std::int32_t font, graphics::Color colour,
                     bool singleLine) {
    auto* l = new ui::TextLabel(nullptr, text, 0, flags, font, colour, singleLine);
    // Both auto flags are set before layout() runs, so the label's first layout already works with
    // them.
    l->autoHeight = 1;
    l->autoWidth = (flags & Widget::kFillWidth) ? 0 : 1;
    l->layout();
    return l;
}

}  // namespace

WidgetScreen makeWidgetScreen(std::int32_t width, std::int32_t height) {
    WidgetScreen screen;
    const graphics::Color text = graphics::SkinServices::current()->colour(kTextColour);

    auto* background = new ui::DialogBackground(nullptr, 0);
    // The screen takes the background at once, so it is deleted if a later step throws.
    screen.root.reset(background);
    auto* padding = new ui::PaddingBox(background, 10, 8);
    padding->setFlags(Widget::kFillBoth);
    auto* column = new ui::VBox(padding, 8, Widget::kFillBoth);

    column->addWidget(label(u"Route planning", Widget::kAlignLeft | Widget::kFillWidth, kTitleFont, text,
                            true),
                      0);

    auto* grid = new ui::GridLayout(nullptr, 12, 6, Widget::kFillWidth);
    // Stays 1 while the cells go in and returns to 0 before the grid joins the column; the two
    // assignments belong together.
    grid->frozen = 1;
    // Ends at 8, the first row below the table, which is where the note goes.
    std::uint32_t row = 0;
    for (const Row& r : kRows) {
        grid->addWidget(label(r.caption, Widget::kAlignLeft, kCaptionFont, text, true), 0, row);
        grid->addWidget(label(r.value, Widget::kAlignRight, kValueFont, text, true), 1, row);
        for (std::uint32_t i = 0; i < 2; ++i) {
            const Check& c = r.checks[i];
            auto* check = new ui::CheckButton(nullptr, c.caption, c.style, kFont);
            check->setChecked(c.checked ? 1 : 0);
            grid->addWidget(check, 2 + i, row);
            screen.checkButtons.push_back(check);
        }
        ++row;
    }
    // A note across the grid, long enough to wrap at the width it gets.
    grid->addWidget(
        label(u"Changes apply to the next route you plan; the route on the map keeps its settings "
              u"until it is planned again. Avoided roads are still used where no other way leads "
              u"to the destination.",
              Widget::kAlignLeft | Widget::kFillWidth, kValueFont, text, false),
        0, row, 4);
    grid->frozen = 0;
    column->addWidget(grid, 0);
    column->addWidget(nullptr, 0);  // the buttons sit at the bottom

    auto* buttons = new ui::HBox(nullptr, 8, Widget::kFillWidth);
    const char16_t* const captions[] = {u"Back", u"Defaults", u"Save"};
    for (const char16_t* caption : captions) {
        auto* button = new ui::ImageButton(nullptr, caption, graphics::img::kSmDialogButton,
                                           &graphics::img::kSmDialogButtonP, kButtonFont);
        button->setFlags(Widget::kFillWidth);
        buttons->addWidget(button, 0);
        screen.buttons.push_back(button);
    }
    // Index 1 is "Defaults", because the vector follows the order of captions. Reordering them
    // changes which button is disabled.
    screen.buttons[1]->setDisabled(true);
    column->addWidget(buttons, 0);

    background->setPosition({0, 0});
    background->setSize({width, height});
    // Taken when nothing more is to be added; widgets hung into the tree later are not in this
    // number.
    screen.widgetCount = countWidgets(*background);
    return screen;
}

}  // namespace skin::testing
