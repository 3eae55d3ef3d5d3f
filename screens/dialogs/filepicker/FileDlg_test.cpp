// The folder choice over an installed picker: what the picker is given, and
// that the caller's folder changes only when a folder was chosen.
#include "screens/dialogs/filepicker/FileDlg.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "base/text/Encoding.h"

namespace screens {
namespace {

// Turns the texts into std::string, so that they can be joined with + and gtest prints them
// readably on a failure.
std::string utf8(const os::String& text) { return os::toUtf8String(text); }

// Scripted picker that writes its arguments into one string and answers as accepts and throws tell
// it. Both folder methods fill in chosen whatever the outcome, so a caller that copied it without
// looking at the result would show up in the tests.
class FolderPicker final : public FilePicker {
public:
    bool open(const os::String&, const FilterRows&, os::String&) override { return false; }
    std::int32_t save(const os::String&, const FilterRows&, os::String&, std::int32_t) override { return -1; }
    bool chooseFolder(const os::String& title, const FilterRows& rows, const os::String& start,
                      const os::String& root, os::String& chosen) override {
        // Recorded before the throw below, so the failing case can check the arguments too.
        seen = utf8(title) + " | " + std::to_string(rows.size()) + " | " + utf8(start) + " | " + utf8(root);
        // A picker may move about before the user cancels.
        chosen = os::String(u"\\Storage Card\\Music");
        if (throws) throw std::runtime_error("picker failed");
        return accepts;
    }
    bool chooseAtlasFolder(const FilterRows& rows, const FilterRows& secondRows,
                           os::String& chosen) override {
        // The incoming value of chosen goes in last, which lets the atlas test see what the path
        // held when the run was handed over.
        seen = "atlas | " + std::to_string(rows.size()) + " | " + std::to_string(secondRows.size()) + " | " +
               utf8(chosen);
        chosen = os::String(u"\\Storage Card\\Maps");
        return accepts;
    }
    bool accepts = false;
    bool throws = false;
    std::string seen;
};

TEST(FileDlgFolderChoice, ThePathChangesOnlyWhenAFolderWasChosen) {
    FilterRows rows;
    rows.push_back(
        std::make_unique<FilterRow>(FilterRow{{u"MP3", nullptr}, os::String(u"*.mp3"), os::String(u"mp3")}));
    const os::String root(u"\\");
    // One run: how the picker is set up, then the expected result (chosen) and the expected path
    // after the call.
    struct Case {
        const char* name;
        bool installed;
        bool accepts;
        bool throws;
        bool chosen;
        const char* path;
    };
    // Every run starts from \Music, so only the chosen row may end with another path. The failed
    // row accepts as well, yet the picker throws before it can return that, and the path must
    // stay.
    const Case cases[] = {
        {"no picker", false, false, false, false, "\\Music"},
        {"cancelled", true, false, false, false, "\\Music"},
        {"chosen", true, true, false, true, "\\Storage Card\\Music"},
        {"failed", true, true, true, false, "\\Music"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FolderPicker picker;
        picker.accepts = c.accepts;
        picker.throws = c.throws;
        // The picker is a local of this pass and install() does not take ownership, so it is
        // removed again at the end of the pass, before it is destroyed.
        FileDlg::install(c.installed ? &picker : nullptr);
        os::String path(u"\\Music");
        bool chosen = false;
        // When the call throws, chosen keeps its false, which is what the failed row expects.
        if (c.throws)
            EXPECT_THROW(FileDlg::pickFolder(u"Media files", rows, path, root), std::runtime_error);
        else
            chosen = FileDlg::pickFolder(u"Media files", rows, path, root);
        EXPECT_EQ(chosen, c.chosen);
        EXPECT_EQ(utf8(path), c.path);
        if (c.installed) {
            EXPECT_EQ(picker.seen, "Media files | 1 | \\Music | \\");
        }
        FileDlg::install(nullptr);
    }
}

// The atlas creation variant hands an installed picker the run, with the
// caller's path emptied first.
TEST(FileDlgFolderChoice, TheAtlasFolderGoesThroughAnInstalledPicker) {
    FilterRows rows;
    rows.push_back(
        std::make_unique<FilterRow>(FilterRow{{nullptr, nullptr}, os::String(u"*.ym7"), os::String()}));
    FilterRows second;
    for (bool accepts : {false, true}) {
        SCOPED_TRACE(accepts ? "chosen" : "cancelled");
        FolderPicker picker;
        picker.accepts = accepts;
        FileDlg::install(&picker);
        os::String path(u"\\Old");
        EXPECT_EQ(FileDlg::runCreateAtlas(rows, second, path), accepts);
        // One row, no second rows, and nothing after the last separator: \Old was gone before the
        // picker was asked.
        EXPECT_EQ(picker.seen, "atlas | 1 | 0 | ");
        if (accepts) {
            EXPECT_EQ(utf8(path), "\\Storage Card\\Maps");
        }
        FileDlg::install(nullptr);
    }
}

}  // namespace
}  // namespace screens
