#include "app/map/CurrentMapModule.h"

#include <atomic>

#include "base/system/Exception.h"

namespace app {
namespace {

std::atomic<OpenedMap*> gCurrentMap{nullptr};

}  // namespace

OpenedMap* currentMap() { return gCurrentMap.load(std::memory_order_acquire); }

CurrentMapModule::CurrentMapModule(MapOpener& opener, SkinSource* skins) : opener_(opener), skins_(skins) {}

CurrentMapModule::~CurrentMapModule() {
    try {
        close();
    } catch (const os::Exception&) {
        // A listener's failure must not keep the map alive or escape a
        // destructor; close has released the map before it could throw.
    }
}

bool CurrentMapModule::open(const os::String& path, std::uint16_t languageA, std::uint16_t languageB) {
    if (map_ != nullptr) throw os::Exception(u"A map is open already: close it before opening another");
    std::unique_ptr<OpenedMap> opened = opener_.open(PathAndIndex{path, 0}, languageA, languageB);
    if (opened == nullptr) return false;
    // The map is stored only once it was read: a failure here leaves no
    // half-opened map installed.
    if (std::shared_ptr<LoadedSkin> skin = skins_ != nullptr ? skins_->current() : nullptr) {
        const std::vector<OpenedMapDescription> descriptions = opened->descriptions();
        skin->setNewerMap(!descriptions.empty() && descriptions.front().versionMajor > kNewerMapVersion);
    }
    map_ = std::move(opened);
    gCurrentMap.store(map_.get(), std::memory_order_release);
    MapOpenedEvent event;
    events_.dispatch(event);
    return true;
}

void CurrentMapModule::close() {
    if (map_ == nullptr) return;
    // Whatever a listener does, the map goes.
    struct Release {
        CurrentMapModule& module;
        ~Release() {
            gCurrentMap.store(nullptr, std::memory_order_release);
            module.map_.reset();
        }
    } release{*this};
    MapClosingEvent closing;
    events_.dispatch(closing);
}

}  // namespace app
