// "cloud0.cid" fed with arbitrary bytes.  The file read and the reading rule
// on the bytes must agree; whatever they give is saved again and must read
// back the same.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "base/files/SystemName.h"
#include "base/testing/FuzzScratch.h"
#include "proto/cloud/Cloud.pb.h"
#include "services/cloud/CommitIdFile.h"

namespace {

bool same(const proto::cloud::CommitId& a, const proto::cloud::CommitId& b) {
    return a.has_settings() == b.has_settings() && a.settings() == b.settings() &&
           a.has_waypoints() == b.has_waypoints() && a.waypoints() == b.waypoints() &&
           a.has_find_history() == b.has_find_history() && a.find_history() == b.find_history();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const os::testing::FuzzScratch scratch("commitid_fuzz");
    const std::filesystem::path& root = scratch.root();
    {
        std::ofstream out(root / "cloud0.cid", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    const services::CommitIdFile file(os::Path(os::fromSystemName(root.c_str())));

    proto::cloud::CommitId loaded;
    file.load(loaded);
    proto::cloud::CommitId parsed;
    services::CommitIdFile::parse(data, size, parsed);
    if (!same(loaded, parsed)) __builtin_trap();

    if (!file.save(loaded)) __builtin_trap();
    proto::cloud::CommitId again;
    file.load(again);
    if (!same(loaded, again)) __builtin_trap();
    return 0;
}
