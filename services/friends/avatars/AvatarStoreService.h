// The avatar store as the application holds it: the store over the content
// root's "Avatars" folder, with its loaders of kinds 8 and 11 installed in
// the image cache for as long as it lives.
#pragma once

#include "app/core/Services.h"
#include "services/friends/avatars/AvatarImages.h"
#include "services/friends/avatars/AvatarStore.h"

namespace services {

class AvatarStoreService final : public app::Service {
public:
    explicit AvatarStoreService(AvatarStoreParts parts = {});
    ~AvatarStoreService() override;
    AvatarStoreService(const AvatarStoreService&) = delete;
    AvatarStoreService& operator=(const AvatarStoreService&) = delete;

    AvatarStore& store() { return store_; }
    AvatarImages& images() { return images_; }

private:
    AvatarStore store_;
    AvatarImages images_;
};

}  // namespace services
