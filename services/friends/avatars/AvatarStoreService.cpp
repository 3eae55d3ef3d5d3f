#include "services/friends/avatars/AvatarStoreService.h"

#include <utility>

namespace services {

AvatarStoreService::AvatarStoreService(AvatarStoreParts parts)
    : store_(std::move(parts)), images_(&store_, ImageFileLoader::process()) {
    graphics::AvatarSource::setCurrent(&images_);
}

AvatarStoreService::~AvatarStoreService() {
    if (graphics::AvatarSource::current() == &images_) graphics::AvatarSource::setCurrent(nullptr);
    // Background reads asked for through these loaders end with them.
    cancelImageFileLoads();
}

}  // namespace services
