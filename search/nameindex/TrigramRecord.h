// One trigram of a name-search section as the index builder keeps it while
// it merges sections.  The reader fills only the characters; the rest is the
// builder's bookkeeping.
#pragma once

#include <cstdint>

namespace search {

// The builder's pending postings of one trigram; defined by the builder.
struct PendingPostings;

struct TrigramRecord {
    char16_t c1 = 0;
    char16_t c2 = 0;
    char16_t c3 = 0;
    PendingPostings* pending = nullptr;
    // Postings of this trigram already written to the spill file.
    std::uint32_t spilledCount = 0;
    // Spill-file position of the newest spilled chunk; 0 while none.
    std::uint32_t spillPosition = 0;
    // -1 until a posting or an anchor uses the trigram.
    std::int32_t number = -1;
};

}  // namespace search
