/*
 * Passes each request for a path to the one installed picker and hands its answer back. The picker
 * writes to a copy of the caller's path, which is copied back only on success, so a picker that
 * writes and then fails changes nothing for the caller.
 */
#include "screens/dialogs/FileDlg.h"

namespace screens {

namespace {

FilePicker* g_picker = nullptr;

}  // namespace

void FileDlg::install(FilePicker* picker) { g_picker = picker; }

FilePicker* FileDlg::installed() { return g_picker; }

bool FileDlg::run(const os::String& key, const FilterRows& rows, os::String& path) {
    if (g_picker == nullptr) return false;
    os::String chosen = path;
    if (!g_picker->open(key, rows, chosen)) return false;
    path = chosen;
    return true;
}

std::int32_t FileDlg::runSave(const os::String& key, const FilterRows& rows, os::String& path,
                              std::int32_t preselected) {
    if (g_picker == nullptr) return -1;
    os::String chosen = path;
    const std::int32_t row = g_picker->save(key, rows, chosen, preselected);
    // The picker may start one past the last row, so its answer is checked too: with three rows, 0
    // to 2 count and 3 becomes -1, with path left alone.
    if (row < 0 || static_cast<std::size_t>(row) >= rows.size()) return -1;
    path = chosen;
    return row;
}

bool FileDlg::pickFolder(const char16_t* title, const FilterRows& rows, os::String& path,
                         const os::String& root) {
    if (g_picker == nullptr) return false;
    // The picker works on its own copy, so a cancelled or failed choice
    // leaves the caller's folder as it was.
    os::String chosen = path;
    if (!g_picker->chooseFolder(os::tr(title), rows, path, root, chosen)) return false;
    path = chosen;
    return true;
}

}  // namespace screens
