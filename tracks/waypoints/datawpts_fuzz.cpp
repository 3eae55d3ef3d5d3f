// The waypoints file, current or older form as the first byte chooses, fed
// with arbitrary bytes.  Whatever loads is saved again and must read back as
// the same waypoints, and drives the proximity alarm and the cloud
// conversion on the way.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "app/sound/SoundItem.h"
#include "app/sound/SoundModuleSeam.h"
#include "base/files/File.h"
#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "proto/cloud/Waypoints.pb.h"
#include "tracks/waypoints/WaypointStore.h"

namespace {

// Takes ownership of each queued item and deletes it at once, since nothing will play it;
// otherwise alarms would leak memory over many runs.
class DroppedSounds final : public app::SoundModuleSeam {
public:
    void enqueue(app::SoundItem* item, bool) override { delete item; }
    void playRouteOut(const void*) override {}
    void playRouteCalculated(const void*) override {}
    void playViaPoint(const void*) override {}
    void playRouteIncludesVignettes() override {}
    void playRouteEnd(const void*) override {}
    void stop(std::int32_t) override {}
    std::uint32_t remainingMs() override { return 0; }
    void setRouteSoundOwner(const void*) override {}
    void clearRouteSoundOwner() override {}
    void toggleMute() override {}
    void keyClick() override {}
};

// Lets the walk below set place and speed directly; the speed is reported as known on every call.
class StepPosition final : public tracks::WaypointPositionSource {
public:
    os::Point currentPosition() override { return here; }
    bool currentSpeed(float& kmh) override {
        kmh = speed;
        return true;
    }
    os::Point here;
    float speed = 0;
};

// Copies of the values compared after the reload, so they outlive the first store.
struct Seen {
    std::u16string name;
    os::Point position;
    std::int32_t type;
};

// Keeps list order and skips removed waypoints; the final comparison goes index by index and so
// relies on that order.
std::vector<Seen> kept(const tracks::WaypointStore& store) {
    std::vector<Seen> out;
    for (const tracks::Waypoint* w = store.head(); w; w = w->next) {
        if (!w->isRemoved())
            out.push_back({std::u16string(w->name.c_str(), w->name.length()), w->position, w->type()});
    }
    return out;
}

}  // namespace

// Runs one input through load, use, save and reload. A broken expectation traps, which the fuzzer
// records as a crash; input that is merely refused returns 0 like any other.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // One folder serves all runs of the process, so files from the previous input must go before
    // the new one is written.
    static const os::testing::FuzzScratch scratch("datawpts_fuzz");
    const bool older = (data[0] & 1) != 0;
    const std::filesystem::path& root = scratch.root();
    std::filesystem::remove(root / "DataWpts.bin");
    std::filesystem::remove(root / "DataWpts.02.bin");
    {
        // The inner block closes the stream, so the bytes are on disk before the store loads them.
        // A one-byte input gives an empty file.
        std::ofstream out(root / (older ? "DataWpts.bin" : "DataWpts.02.bin"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }

    // Declared ahead of the stores, which reach both through pointers in the environment, so they
    // are destroyed after them.
    DroppedSounds sounds;
    StepPosition position;
    tracks::WaypointStoreEnvironment environment;
    environment.folder = os::Path(os::fromSystemName(root.c_str()));
    environment.sound = &sounds;
    environment.position = &position;
    environment.showError = [](const os::String&) {};

    std::vector<Seen> loaded;
    {
        tracks::WaypointStore store(environment);
        os::String message;
        store.load(message);
        // Taken whether or not the load succeeded, and before the walk and export, so a change
        // these make to name, position or type shows up as a mismatch.
        loaded = kept(store);

        // Walk past every waypoint at speeds from the data.
        std::uint32_t step = 0;
        // The cap of 64 bounds the time spent on inputs with many waypoints.
        for (tracks::Waypoint* w = store.head(); w && step < 64; w = w->next, ++step) {
            position.here = w->position;
            // The index wraps round short inputs, and a byte gives speeds from 0 to 255.
            position.speed = static_cast<float>(data[step % size]);
            store.checkProximity();
            position.here.y += 1000;
            store.checkProximity();
        }
        store.resetProximity();

        proto::cloud::Waypoints cloud;
        store.exportToCloud(cloud);
        if (static_cast<std::size_t>(cloud.waypoints_size()) != loaded.size()) __builtin_trap();
        store.save();
    }

    tracks::WaypointStore again(environment);
    os::String message;
    // A failed reload is acceptable only if there was nothing to keep.
    if (!again.load(message) && !loaded.empty()) __builtin_trap();
    const std::vector<Seen> reread = kept(again);
    // Equal sizes also keep the indexing of both lists below in range.
    if (reread.size() != loaded.size()) __builtin_trap();
    for (std::size_t i = 0; i < reread.size(); ++i) {
        if (reread[i].name != loaded[i].name || !(reread[i].position == loaded[i].position) ||
            reread[i].type != loaded[i].type) {
            __builtin_trap();
        }
    }
    return 0;
}
