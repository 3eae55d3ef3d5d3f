// Storage of the device root and one card "\Card", both with room, for
// tests that look at the content folders of more than one card.
#pragma once

#include <cstdint>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"

namespace app::testing {

class TwoCards final : public ContentFolders::Storage {
public:
    void listStorageRoots(os::Vector<os::Path>& cards) override {
        cards.resize(0);
        cards.pushBack(os::Path(u"\\"));
        cards.pushBack(os::Path(u"\\Card"));
    }
    bool freeSpace(const os::Path&, std::uint64_t& bytes) override {
        bytes = 1u << 30;
        return true;
    }
};

}  // namespace app::testing
