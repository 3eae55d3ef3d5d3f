// The saved form of the history and favourites lists: the payload of the
// CRC-framed "History.%02d.bin" (and of "History.bin" of the first two
// versions).  Every version since the first is read; only the current one
// is written.
#pragma once

#include <cstdint>

#include "search/history/HistoryItem.h"

namespace os {
class InputStream;
class OutputStream;
}  // namespace os

namespace search {

inline constexpr std::uint32_t kHistoryFileVersion = 8;

enum class HistoryRead {
    kComplete,
    // An entry could not be read (unknown class, a count that the data does
    // not hold): its list ends there, the entries before it are kept.
    kCut,
    // Version 0 or above the current one, or an old record size that does
    // not belong to its version: nothing is read.
    kUnreadable,
};

// Appends the entries of the payload (after the tag) to the lists given.
// The first list is always read, its entries dropped without a history
// list; the second only with a favourites list and when the first was read
// whole.  Failures of the stream pass through as os::IOException.
HistoryRead readHistoryPayload(os::InputStream& payload, HistoryList* history, HistoryList* favourites);

// The current version's payload; use counts of the history list are
// written as 0.
void writeHistoryPayload(os::OutputStream& out, const HistoryList& history, const HistoryList& favourites);

}  // namespace search
