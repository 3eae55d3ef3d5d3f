// The record behind the file type and item lists of the pickers: a display
// name that is translated when shown, and two strings (for a file type the
// mask and the default extension).
#pragma once

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "base/text/Translate.h"

namespace ui {

class RecordWithTwoStrings {
public:
    RecordWithTwoStrings() = default;
    RecordWithTwoStrings(const os::TrText& recordName, const os::String& firstText,
                         const os::String& secondText)
        : name(recordName), first(firstText), second(secondText) {}
    RecordWithTwoStrings(const RecordWithTwoStrings& other) = default;
    // The name pair goes over as one, with both strings.
    RecordWithTwoStrings& operator=(const RecordWithTwoStrings& other);
    virtual ~RecordWithTwoStrings();

    // Both pointers null: no name.
    os::TrText name{nullptr, nullptr};
    os::String first;
    os::String second;
};

using RecordList = os::Vector<RecordWithTwoStrings>;

// Appends {no name, mask, empty}.  False (and the list unchanged) when the
// list cannot grow.
bool appendMask(RecordList& records, const os::String& mask);

}  // namespace ui
