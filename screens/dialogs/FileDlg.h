// The file picker of the settings pages and the import and export commands:
// the caller hands it a key (under which the picker may remember where the
// user was), the filter rows to offer and a start path, and gets back the
// chosen path.  The picker itself is installed by whoever builds it; while
// none is installed nothing can be chosen, so every run answers "cancelled".
//
// Application thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "base/text/String.h"
#include "base/text/Translate.h"

namespace screens {

// One filter of the picker: what it is called, the mask that selects its
// files and the extension a saved file gets.
struct FilterRow {
    os::TrText name{nullptr, nullptr};
    os::String mask;
    os::String extension;
};

// The rows of one run, owned by the caller's list.
using FilterRows = std::vector<std::unique_ptr<FilterRow>>;

class FilePicker {
public:
    virtual ~FilePicker() = default;
    // Lets the user choose an existing file; true with path holding it.
    virtual bool open(const os::String& key, const FilterRows& rows, os::String& path) = 0;
    // Lets the user choose a file name and a row, starting at preselected
    // (which may be one past the last row); the chosen row with path holding
    // the name, -1 when cancelled.
    virtual std::int32_t save(const os::String& key, const FilterRows& rows, os::String& path,
                              std::int32_t preselected) = 0;
    // Lets the user choose a folder under root, starting in start, among
    // folders that hold files of the rows; true with chosen holding it.  A
    // picker without a folder choice chooses nothing.
    virtual bool chooseFolder(const os::String& /*title*/, const FilterRows& /*rows*/,
                              const os::String& /*start*/, const os::String& /*root*/,
                              os::String& /*chosen*/) {
        return false;
    }
};

class FileDlg {
public:
    // Not owned; null removes it.
    static void install(FilePicker* picker);
    static FilePicker* installed();

    // True when a file was chosen; path then holds it and is otherwise left.
    static bool run(const os::String& key, const FilterRows& rows, os::String& path);
    // The row chosen for saving, -1 when cancelled.
    static std::int32_t runSave(const os::String& key, const FilterRows& rows, os::String& path,
                                std::int32_t preselected);
    // A folder under root, with the caption title (translated here); path
    // is the start folder and, when a folder was chosen, the result.
    static bool pickFolder(const char16_t* title, const FilterRows& rows, os::String& path,
                           const os::String& root);
};

}  // namespace screens
