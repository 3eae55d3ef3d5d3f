/*
 * Hands the caption to StdDlg with a fixed set of switches.
 */
#include "ui/lists/ListPageDlg.h"

namespace ui {

ListPageDlg::ListPageDlg(const os::TrText& caption) : StdDlg(caption, true, true, true, false) {}

ListPageDlg::~ListPageDlg() = default;

}  // namespace ui
