// The user's waypoints: one list, kept in "DataWpts.02.bin" in the content
// root, that the screens, the exchange formats and the cloud synchronisation
// read and change, and that raises the proximity alarm as the vehicle comes
// near a waypoint that asks for one.
//
// The store owns every waypoint of its list.  Removal only marks a record;
// it stays in the list (skipped by saving, listing and the alarm) until the
// store is cleared.  Everything runs on the application thread; save alone
// takes the store lock, so that two saves never interleave.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "base/files/Path.h"
#include "base/geometry/Geometry.h"
#include "base/text/String.h"
#include "base/threads/Mutex.h"
#include "tracks/waypoints/Waypoint.h"

namespace app {
class SoundModuleSeam;
}  // namespace app

namespace google::protobuf {
template <class T>
class RepeatedPtrField;
}  // namespace google::protobuf

namespace proto::cloud {
class Waypoints;
}  // namespace proto::cloud

namespace render {
class MapRenderContext;
}  // namespace render

namespace tracks {

// Hears every change of the waypoints.  A listener joins the process-wide
// list when it is built and leaves it when it is destroyed.
class WaypointStoreListener {
public:
    WaypointStoreListener();
    virtual ~WaypointStoreListener();
    WaypointStoreListener(const WaypointStoreListener&) = delete;
    WaypointStoreListener& operator=(const WaypointStoreListener&) = delete;

    virtual void onWaypointsReloaded() {}
    virtual void onWaypointAdded(Waypoint* waypoint) { (void)waypoint; }
    virtual void onWaypointChanged(Waypoint* waypoint) { (void)waypoint; }
};

// Where the vehicle is, as the proximity alarm asks it.
class WaypointPositionSource {
public:
    virtual ~WaypointPositionSource() = default;
    // Map units; 0,0 while no position is known.
    virtual os::Point currentPosition() = 0;
    // km/h; false when no speed is known.
    virtual bool currentSpeed(float& kmh) = 0;
};

// What the store needs outside itself.  Empty members take the program's
// own: the content root, the application's sound module, the error box,
// os::File::move.
struct WaypointStoreEnvironment {
    os::Path folder;
    WaypointPositionSource* position = nullptr;  // none: no alarm
    app::SoundModuleSeam* sound = nullptr;
    std::function<void(const os::String&)> showError;
    std::function<bool(const os::Path& from, const os::Path& to)> move;
    // The cloud synchronisation's notice that the waypoints changed.
    std::function<void()> changed;
    // Asks the map window to draw again.
    std::function<void()> redraw;
};

class WaypointStore {
public:
    // The file format number written.
    static constexpr std::int32_t kFormat = 2;
    // Hysteresis of the alarm: it sounds again only after the vehicle was
    // this many times the proximity distance away.
    static constexpr float kRearm = 1.2f;

    explicit WaypointStore(WaypointStoreEnvironment environment = {});
    // Frees every waypoint.
    ~WaypointStore();
    WaypointStore(const WaypointStore&) = delete;
    WaypointStore& operator=(const WaypointStore&) = delete;

    // "DataWpts.02.bin" (current) or "DataWpts.bin", alone or in the folder.
    static os::String fileName(bool current);
    os::Path filePath(bool current) const;

    // The map start-up's load: the loaded flag first, then load; a failure
    // with a message shows it in the error box.
    void loadAtStartup();
    // Reads the current file, else the older one (then rewritten at once in
    // the current form).  False with an empty message when neither exists,
    // with the damage message when a file is damaged; what was read before
    // the damage stays in the list.
    bool load(os::String& message);
    // Writes every waypoint that is not removed.  A failed rename restores
    // the previous file and shows why; false then, or when the file could
    // not be written.
    bool save();
    // Frees every waypoint, forgets the near list and the loaded flag.
    void clear();
    bool isLoaded() const { return loaded_; }

    // The newest first; removed waypoints included.
    Waypoint* head() const { return head_; }
    // The first waypoint, removed ones included, that equals w.
    Waypoint* findEqual(const Waypoint& w) const;
    // A waypoint that is not removed shows exactly this name.
    bool isNameInUse(const os::String& name) const;
    // An empty name becomes "001", "002" ...; a name in use gets " (1)",
    // " (2)" ...
    void makeUniqueName(os::String& name) const;

    // A new record, not in the list: type 18 with label mode 1; without a
    // name an unused number.  Owned by the caller.
    Waypoint* createWaypoint(const os::Point& position, const os::DateTime& time, float altitude,
                             bool hasAltitude, const os::String* name, const os::String* description) const;
    // createWaypoint, then addOrMerge when add is set; the record in the list
    // (or the new one, owned by the caller, when add is clear).
    Waypoint* create(const os::Point& position, const os::DateTime& time, float altitude, bool hasAltitude,
                     const os::String* name, const os::String* description, bool add);
    // Takes w.  An equal waypoint (a removed one too) takes w's head and
    // texts and w is freed; otherwise w goes in front.  Returns the record
    // in the list.
    Waypoint* addOrMerge(Waypoint* w);
    // Takes every record: those not removed are merged or added in order,
    // the rest freed; the vector is left empty.  The near list stays.
    void addAll(std::vector<Waypoint*>& waypoints);
    // Tells the listeners, saves, and tells the cloud synchronisation.
    void commit();

    void notifyReloaded();
    void notifyAdded(Waypoint* w);
    void notifyChanged(Waypoint* w);

    // The proximity alarm, fed with every position update.
    void rebuildNearList();
    void checkProximity();
    // The position was lost: the near list is built again at the next one.
    void resetProximity();
    // The proximity candidates, linked through nextNear.
    Waypoint* nearHead() const { return nearHead_; }

    // The waypoint layer of a map frame, for the waypoints that are not
    // removed and lie in the area being drawn.  Outside the label pass: each
    // one's icon of its type, its middle on the waypoint's screen point.  In
    // the label pass: its label as the label mode says (0 none, 1 the
    // display name, 2 and 3 the description), placed by the frame's labels.
    void drawLayer(render::MapRenderContext& ctx) const;

    // The waypoints that are not removed, in list order.
    void exportToCloud(proto::cloud::Waypoints& message) const;
    // Makes the list what the cloud holds: local twins take the received
    // values, local waypoints the cloud lacks are removed, the rest added.
    void replaceFromCloud(const google::protobuf::RepeatedPtrField<proto::cloud::Waypoint>& received);

    // The registered listeners, in registration order; not owned.
    static std::vector<WaypointStoreListener*>& listeners();

private:
    Waypoint* merge(Waypoint* w, bool& inserted);
    float lookAhead() const;
    void showError(const os::String& text) const;
    bool moveFile(const os::Path& from, const os::Path& to) const;

    WaypointStoreEnvironment environment_;
    os::Mutex lock_;
    Waypoint* head_ = nullptr;
    bool loaded_ = false;
    Waypoint* nearHead_ = nullptr;
    os::Point nearReference_;
    float nearLookAhead_ = 0;
};

}  // namespace tracks
