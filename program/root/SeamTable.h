// The process-global seams that stay: each is a place where code of a lower
// area must call an implementation of a higher one and cannot be handed a
// reference, and the running program fills every one of them.  README.md's
// seams table lists the same rows (scripts/check_seam_table.py keeps the
// two equal), and a run of the whole program checks that each is filled
// once the map window is up.
#pragma once

#include <span>

namespace program {

struct SeamRow {
    // As the code names it.
    const char* seam;
    const char* header;
    const char* implementedBy;
    const char* installedBy;
    // Asks the seam itself whether something is installed right now.
    bool (*filled)();
    // The navigator's end takes it out again; the others stay for the
    // rest of the process.
    bool emptiedAtEnd;
};

// In the order of the areas that declare them, lowest first.
std::span<const SeamRow> seamTable();

}  // namespace program
