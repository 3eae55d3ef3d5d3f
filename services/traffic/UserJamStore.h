// The store of the road sections the user marked as jammed, behind the
// user-jam source: a jam data set in memory only (no folder, nothing saved),
// with a layer per map number that gives a local element id a level byte.
//
// The ids are those of the route's points: a local id is the directed
// element reference (element x 2, + 1 against its stored way) that routing
// asks a map's jam source with, so a value stands for the direction the
// route drove.  A value is a level of the jam data (1 is the slowest level,
// a speed of 4/128); 0 and 255 take the element's jam away, as the route
// manager clears its jams by setting 0.
//
// Values set through a table go into the pending set; routing keeps reading
// the current set until refresh publishes the pending one.  The route
// worker reads while the application thread writes: the reads take the
// current set under the store's first lock and keep it while they use it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>

#include "app/modules/TrafficSource.h"
#include "base/geometry/Geometry.h"
#include "base/threads/Mutex.h"
#include "services/traffic/JamStore.h"

namespace services::traffic {

class JamDataSet;

class UserJamStore final : public app::JamStore {
public:
    UserJamStore();
    ~UserJamStore() override;
    UserJamStore(const UserJamStore&) = delete;
    UserJamStore& operator=(const UserJamStore&) = delete;

    // The class of the directed reference element of the map in the current
    // set; for a level, a = 128 and b its speed out of 128.
    std::int32_t jamLevel(std::int32_t mapNumber, std::uint32_t element, std::int32_t& a,
                          std::int32_t& b) override;
    // Whether the current set holds a jam.
    bool hasData() override;
    // Publishes the values set since the last refresh; nothing when none
    // were.
    void refresh() override;
    void setReference(const os::Point& around) override;
    void setMap(app::OpenedMap* map) override;
    // Nothing is kept: the set has no files to load from, and the ids of
    // one map set mean nothing in the next.  The new set lies around the
    // reference; values set and not yet published go too.
    void reload() override;
    app::JamTable& table(std::int32_t mapNumber) override;

    // The set routing reads now.
    std::shared_ptr<JamDataSet> current() { return sets_.current(); }
    // The map the last reload was for; null while none was open.
    app::OpenedMap* map() const { return reloadedFor_; }

private:
    class Table;

    JamDataStore sets_;
    // Serialises the writers: table edits, refresh and reload.
    os::Mutex editLock_;
    std::map<std::int32_t, std::unique_ptr<Table>> tables_;
    os::Point reference_{0, 0};
    app::OpenedMap* map_ = nullptr;
    app::OpenedMap* reloadedFor_ = nullptr;
};

}  // namespace services::traffic
