// The atlases the user added, remembered in the settings as a numbered list
// of records (Atlases_ym2 records at positions 1 to Atlases_ym2 of AtlasName,
// AtlasPath and AtlasMaps; position 0 is never used).  The atlas of the
// default maps folder heads the list whenever it is loaded for display, and
// is written to the settings the first time it is missing there.
//
// Paths compare as exact text (case matters) in os::Path's normal form.
// Nothing here reports an error: missing items take the settings' defaults
// and records without a name are skipped.  Main thread only.
#pragma once

#include <cstdint>

#include "base/collections/Vector.h"
#include "base/text/String.h"

namespace map {

struct AtlasRecord {
    // For an added folder, the last component of its path.
    os::String name;
    os::String path;
    // How many maps the atlas had when it was last indexed.
    std::int32_t maps = 0;
    // Its position in the settings lists, from 1.
    std::int32_t index = 1;
};

using AtlasRecords = os::Vector<AtlasRecord>;

class AtlasList {
public:
    // Fills the record from the item at position; true when it has a name.
    static bool loadRecord(AtlasRecord& record, std::int32_t position);
    // Writes the record at its index, saving the settings once.
    static void saveRecord(const AtlasRecord& record);
    // The stored records in order.  With withDefault, slot 0 is the atlas of
    // the default maps folder (stored now when it was not), and records of
    // the other content "Maps" folders, which that atlas covers, are left out.
    static void load(AtlasRecords& list, bool withDefault);
    // Whether the list (with the default atlas) holds exactly this path; the
    // record is copied out when one is given.
    static bool find(const os::String& path, AtlasRecord* record = nullptr);
    // Removes the atlas with this path and renumbers the rest.
    static void remove(const os::String& path);
    // Records that the folder at path holds an atlas of maps maps: a known
    // folder gets its count updated, a new one is added at the end.
    static void addOrUpdate(const os::String& path, std::int32_t maps);

    // The text after the last separator of path, the whole path without one.
    static os::String nameOf(const os::String& path);
};

}  // namespace map
