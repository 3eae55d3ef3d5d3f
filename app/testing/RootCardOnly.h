// The device root as the only storage card, with room, installed as the
// content folders' storage while the object lives: a test's content root and
// its "Maps" folder lie in the test's own folder.
#pragma once

#include <cstdint>

#include "app/content/ContentFolders.h"
#include "base/collections/Vector.h"
#include "base/files/Path.h"

namespace app::testing {

class RootCardOnly final : public ContentFolders::Storage {
public:
    RootCardOnly() { ContentFolders::setStorage(this); }
    ~RootCardOnly() override { ContentFolders::setStorage(nullptr); }
    RootCardOnly(const RootCardOnly&) = delete;
    RootCardOnly& operator=(const RootCardOnly&) = delete;

    void listStorageRoots(os::Vector<os::Path>& cards) override {
        cards.resize(0);
        cards.pushBack(os::Path(u"\\"));
    }
    bool freeSpace(const os::Path&, std::uint64_t& bytes) override {
        bytes = 1u << 30;
        return true;
    }
};

}  // namespace app::testing
