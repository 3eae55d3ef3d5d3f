// The file picker over a registry of file formats: choosing an existing file
// of any registered format, or a file name and the one format to write it in.
// The registry is never changed; an empty one makes both choosers return at
// once without showing the picker.  Beside them, the street-and-house line of
// a found object, which the search form shows.
//
// Application thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"
#include "base/text/Translate.h"
#include "screens/dialogs/filepicker/FileDlg.h"

namespace os {
class FileType;
class FormatList;
}  // namespace os

namespace map {
class ComposedText;
struct ObjectInfo;
}  // namespace map

namespace screens {

// The program's own vector, so that a list that cannot grow says so by its
// result rather than by an exception the walk would have to catch.
using FormatPointers = os::Vector<const os::FileType*>;

// Appends every format of the registry, in registration order; true when
// the registry has one at least.  A format the list has no room for is left
// out and the walk goes on: the user is still offered what did fit.
bool collectFormats(const os::FormatList& registry, FormatPointers& formats);

void addFilterRow(screens::FilterRows& rows, const os::TrText& name, const os::String& mask,
                  const os::String& extension);

// "All formats" (an empty mask, and the masks of the formats that have one
// joined by ";" as its extension), then one row for each of those formats;
// a format listed twice is offered once.
void addOpenFilterRows(screens::FilterRows& rows, const FormatPointers& formats);

// One row per format in list order, every format included: row i is format i.
void addSaveFilterRows(screens::FilterRows& rows, const FormatPointers& formats);

// True when the user chose a file; path (also the start) then holds it.
bool chooseFileToOpen(const os::String& key, os::String& path, const os::FormatList& registry);

// The format the user chose to write path in; null when cancelled or when
// the registry is empty.  The picker starts at preselected's row (the first
// without one, one past the last when it is not registered).
const os::FileType* chooseFileToSave(const os::String& key, os::String& path, const os::FormatList& registry,
                                     const os::FileType* preselected);

// The street and the house number (the name, when it carries the number) in
// the user's address order.
void formatStreetAndHouse(const map::ObjectInfo& item, map::ComposedText& out);

}  // namespace screens
