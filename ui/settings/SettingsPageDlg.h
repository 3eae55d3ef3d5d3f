// The settings page: a modal dialog with Back and Map whose body is a
// scrolling column of rows, each bound to settings it writes at once (no
// apply step; nothing is undone when the page closes) and follows while the
// page is open.  A page derives from SettingsPageDlg, creates each row with
// no parent, fills it, hands it to addRow (which frames it on the content),
// places blocks on content() directly, and ends its constructor with
// orderFocus.  "Back" closes with answer 0, "Map" with answer 2 on the way to
// the map screen; the keys of the right-button group answer 1.
//
// Application thread only.
#pragma once

#include <cstdint>
#include <utility>

#include "base/settingsfile/Setting.h"
#include "base/text/Translate.h"
#include "ui/dialogs/StdDlg.h"
#include "ui/layouts/GridLayout.h"

namespace os {
class SettingsRegistry;
}

namespace ui {

class LabeledRow;
class ScrollView;

class SettingsPageDlg : public OkCancelDlg {
public:
    // The caption is shown translated in its context (none on the program's pages).
    explicit SettingsPageDlg(const os::TrText& caption);
    ~SettingsPageDlg() override;

    ScrollView* scrollView() const;
    // The column the rows are framed on; a page may set a block as the
    // scroll view's content in its place.
    Widget* content() const;
    // Frames row in a section frame on the content, after the rows before
    // it.  A null row (one that could not be made) is left out: null back.
    LabeledRow* addRow(Widget* row);
    // Moves the rows, each option of an option row and each control of a
    // block to consecutive places of the focus chain in page order, the
    // Back and Map buttons after them.  The next free place.
    std::int32_t orderFocus();
};

// Rows whose visibility or state depends on settings: the block listens to
// those keys and, on each change, has refresh re-read them and show, hide or
// change its rows, then lays itself and its ancestors out again.
class SettingsBlock : public GridLayout, public os::SettingListener {
public:
    SettingsBlock(Widget* parent, std::int32_t columnSpacing, std::int32_t rowSpacing);
    // Stops listening to every key.
    ~SettingsBlock() override;

    void listenTo(os::Setting& setting);
    void settingsChanged(const os::List<os::Setting*>& settings) override;
    // Re-reads the settings the rows depend on; nothing here.
    virtual void refresh();
    // Puts each control of the block into root's focus chain from position
    // on, in the order they were added; the next free place.
    virtual std::int32_t orderFocus(Widget& root, std::int32_t position);

private:
    os::SettingsRegistry* registry_ = nullptr;
};

// Puts a row's focusable controls into root's focus chain from position on:
// each option of an option list, the bar of a slider row, each control of a
// block, the control inside a frame, the row itself otherwise.  The next
// free place.
std::int32_t orderRowFocus(Widget& root, Widget* row, std::int32_t position);

// Whether an application runs that pages can be run on.
bool canRunSettingsPages();
// Runs the page modally on the running application; back once it is closed.
void runSettingsPageModally(SettingsPageDlg& page);

// Builds the page with args on the stack, runs it modally on the running
// application and answers how it was closed (0 Back, 1 a right-button key, 2
// Map); 0, and no page, without an application.
template <class Page, class... Args>
std::int32_t runSettingsPage(Args&&... args) {
    if (!canRunSettingsPages()) return StdDlg::kRejected;
    Page page(std::forward<Args>(args)...);
    runSettingsPageModally(page);
    return page.answer;
}

}  // namespace ui
