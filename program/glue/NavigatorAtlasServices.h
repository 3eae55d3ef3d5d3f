// What the atlas screens and their indexing thread ask of the navigator:
// whether a map is open, closing and opening the maps, the program's
// commands, quitting without the question, the re-indexing word and the
// route to rebuild once the maps under it changed.  Each call reaches the
// live navigator through Navigator::instance(), so that one made past its
// life does nothing.  The download manager is not built: no atlas is ever
// being updated, as the screens' plain answers say.
//
// Application thread only, but for the keep-awake hold, which the indexing
// thread takes and lets go.
#pragma once

#include "map/atlas/IndexingThread.h"
#include "screens/dialogs/atlasscreens/AtlasScreenServices.h"

namespace program {

class NavigatorAtlasServices final : public screens::AtlasScreenServices, public map::IndexingHost {
public:
    // --- screens::AtlasScreenServices
    bool isAtlasOpen() override;
    void closeAtlas() override;
    void openMapsAt(const os::String& path) override;
    void reroute() override;
    void postCommand(std::int32_t command) override;
    void clearPendingReopen() override;
    void quitWithoutPrompt() override;
    map::IndexingServices indexingServices() override;

    // --- map::IndexingHost (isMapOpen, closeAtlas, openMapsAt, postCommand
    // as above)
    void hideSplash() override;
    bool isMapOpen() override { return isAtlasOpen(); }
    void closeAtlasOpenedFrom(const os::String& indexPath) override;

    static NavigatorAtlasServices& instance();

private:
    // The power monitor keeps the device awake while an index is built.
    class PowerHold final : public map::KeepAwakeHold {
    public:
        void hold() override;
        void release() override;
    };
    PowerHold keepAwake_;
};

}  // namespace program
