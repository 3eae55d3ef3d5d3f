#include "services/friends/service/UserLookup.h"

namespace services {

UserLookup::UserLookup(std::unique_ptr<UserSourceCursor> friends, std::unique_ptr<UserSourceCursor> around,
                       std::unique_ptr<UserSourceCursor> own)
    : cursors_{std::move(friends), std::move(around), std::move(own)} {}

UserLookup::~UserLookup() = default;

Device* UserLookup::nextDevice(std::int32_t* source) {
    while (current_ < static_cast<std::int32_t>(cursors_.size())) {
        UserSourceCursor* cursor = cursors_[static_cast<std::size_t>(current_)].get();
        if (cursor != nullptr) {
            if (Device* device = cursor->nextDevice()) {
                if (source != nullptr) *source = current_;
                return device;
            }
        }
        ++current_;
    }
    return nullptr;
}

Device* UserLookup::findDevice(std::uint32_t idLow, std::uint32_t idHigh, std::int32_t* source) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(cursors_.size()); ++i) {
        UserSourceCursor* cursor = cursors_[static_cast<std::size_t>(i)].get();
        if (cursor == nullptr) continue;
        if (Device* device = cursor->findDevice(idLow, idHigh)) {
            if (source != nullptr) *source = i;
            return device;
        }
    }
    return nullptr;
}

User* UserLookup::findUser(std::uint32_t userId, std::int32_t* source) {
    for (std::int32_t i = 0; i < static_cast<std::int32_t>(cursors_.size()); ++i) {
        UserSourceCursor* cursor = cursors_[static_cast<std::size_t>(i)].get();
        if (cursor == nullptr) continue;
        if (User* user = cursor->findUser(userId)) {
            if (source != nullptr) *source = i;
            return user;
        }
    }
    return nullptr;
}

}  // namespace services
