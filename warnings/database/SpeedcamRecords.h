// What the look-ahead query and the map layer ask of the installed
// speed-camera files: every decoded record inside a rectangle.  The file
// set of the "Speedcams" folders answers over all its databases; tests
// answer over a database or a list of their own.
#pragma once

#include <vector>

#include "base/geometry/Geometry.h"
#include "warnings/database/WarnRecord.h"

namespace warnings {

class SpeedcamRecords {
public:
    virtual ~SpeedcamRecords() = default;
    // Appends the records of every database whose index meets rect, in the
    // order the databases and their indexes give them.
    virtual void queryRect(const os::Rect& rect, std::vector<WarnRecord>& out) = 0;
};

}  // namespace warnings
