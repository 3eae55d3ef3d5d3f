/*
 * Opens a written speed-camera file with SpeedcamDatabase and gathers every difference as a line
 * of text instead of stopping at the first. The index is searched once over the whole plane and
 * once at each camera's point, then the record is loaded by its offset and handed to compare. The
 * offsets in the layout tie the two sides together, since the index returns them as ids. Finally
 * the ids found are checked the other way round, for records that were not written.
 */
#include "tools/speedcamdb/DemoReadBack.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <exception>
#include <map>
#include <set>

#include "base/geometry/Geometry.h"
#include "base/system/Exception.h"
#include "base/text/Encoding.h"
#include "base/text/String.h"
#include "platform/FileSystem.h"
#include "warnings/database/SpeedcamDatabase.h"
#include "warnings/database/WarnRecord.h"

namespace warnings::speedcamdb {

namespace {

// The warning types of the codes the demo town uses.
const std::map<std::uint32_t, std::int32_t> kTypeOfCode = {
    {codes::kSpeed, 0},         {codes::kAverageSpeed, 1},        {codes::kRedLight, 8},
    {codes::kMobileCamera, 18}, {codes::kPedestrianCrossing, 20}, {codes::kSpeedBump, 25},
    {codes::kNoOvertaking, 31}};

std::string where(std::size_t camera) { return "camera " + std::to_string(camera) + ": "; }

// Needs a point in the position, and in the end if there is one, as both are dereferenced
// unchecked. Points, links and warning types are compared; a further field needs its own check
// here.
void compare(const Camera& c, const WarnRecord& r, std::size_t i, std::vector<std::string>& problems) {
    if (r.x != c.position.point->x || r.y != c.position.point->y)
        problems.push_back(where(i) + "read back at another point");
    if (r.links.size() != c.position.links.size()) problems.push_back(where(i) + "links lost");
    // Stops at the shorter list, so a lost link is reported by the count above and not read past
    // the end.
    for (std::size_t l = 0; l < std::min(r.links.size(), c.position.links.size()); ++l)
        if (r.links[l].linkId != static_cast<std::int32_t>(c.position.links[l].linkId) ||
            r.links[l].value != c.position.links[l].offset.value_or(0))
            problems.push_back(where(i) + "a link reads back otherwise");
    // For the end of a zone the point and the number of links are compared, not each link.
    if (c.end && (r.secondX != c.end->point->x || r.secondY != c.end->point->y ||
                  r.secondLinks.size() != c.end->links.size()))
        problems.push_back(where(i) + "the end of its zone reads back otherwise");
    // Sets over all controllers, so neither the order of the types nor a repeated type counts as a
    // difference.
    std::set<std::int32_t> written, read;
    for (const Controller& k : c.controllers)
        for (std::uint32_t code : k.types) {
            const auto type = kTypeOfCode.find(code);
            if (type == kTypeOfCode.end()) {
                problems.push_back(where(i) + "a type code the check does not know");
            } else {
                written.insert(type->second);
            }
        }
    for (const WarnController& k : r.controllers) read.insert(k.types.begin(), k.types.end());
    if (written != read) problems.push_back(where(i) + "its warning types read back otherwise");
}

}  // namespace

// The layout must come from the writeDatabase call that got these same cameras in this order,
// because recordOffsets[i] is taken as the record of cameras[i].
std::vector<std::string> readBackDatabase(const std::string& hostFolder, const std::string& fileName,
                                          const std::vector<Camera>& cameras, const DatabaseLayout& layout) {
    std::vector<std::string> problems;
    // Has to come before the database is opened, whose path is relative to this root; nothing here
    // sets the root back afterwards.
    platform::setDeviceRoot(hostFolder.c_str());
    try {
        SpeedcamDatabase database(os::String(u"\\") + os::fromUtf8(fileName.data(), fileName.size()));
        if (!database.isOpen() || database.recordStore() == nullptr) return {"the reader does not open it"};
        std::set<std::uint32_t> found;
        database.search(os::Rect{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}, [&](std::uint32_t id) {
            found.insert(id);
            return true;
        });
        for (std::size_t i = 0; i < cameras.size(); ++i) {
            const std::uint32_t offset = layout.recordOffsets[i];
            if (found.count(offset) == 0) problems.push_back(where(i) + "the index does not hold it");
            const MapPoint p = *cameras[i].position.point;
            bool near = false;
            // The rectangle is a single point, and so is the camera's box in the index, so the
            // search must count touching edges as a hit.
            database.search(os::Rect{p.x, p.y, p.x, p.y}, [&](std::uint32_t id) {
                // Gathered with |= because cameras may share a point, and a later id must not undo
                // a match.
                near |= id == offset;
                return true;
            });
            if (!near) problems.push_back(where(i) + "a search at its point misses it");
            WarnRecord record;
            if (!database.recordStore()->load(offset, record)) {
                problems.push_back(where(i) + "its record does not load");
                // There is nothing to compare without a record, but the remaining cameras are
                // still checked.
                continue;
            }
            compare(cameras[i], record, i, problems);
        }
        const std::set<std::uint32_t> written(layout.recordOffsets.begin(), layout.recordOffsets.end());
        for (std::uint32_t id : found)
            if (written.count(id) == 0)
                problems.push_back("the index holds a record nobody wrote at " + std::to_string(id));
    } catch (const os::Exception& e) {
        // A failing reader becomes one more line, and the problems found before it are kept.
        problems.push_back("the reader failed: " + os::toUtf8String(e.messageText()));
    } catch (const std::exception& e) {
        problems.push_back(std::string("the reader failed: ") + e.what());
    }
    return problems;
}

}  // namespace warnings::speedcamdb
