// The dialog base of the list screens (the file picker, the key bindings,
// several settings pages): a standard dialog with a title, the dialog
// background and side margins, whose content is built around one list.
#pragma once

#include "base/text/Translate.h"
#include "ui/dialogs/StdDlg.h"

namespace ui {

class ListView;

class ListPageDlg : public StdDlg {
public:
    explicit ListPageDlg(const os::TrText& caption);
    ~ListPageDlg() override;

    // The list the screen is built around.
    virtual ListView* listView() = 0;
};

}  // namespace ui
