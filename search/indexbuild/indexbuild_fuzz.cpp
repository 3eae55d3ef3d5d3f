// A map's name-search section comes from the map file: whatever it holds,
// merging it must end in the reader's format error, a stream error or the
// atlas creation's own error, never in a crash, an endless loop or an
// unbounded allocation; and a section the builder did write must open and
// answer queries again.
//
// Input: the header's position in the file (32 bits, little-endian), then
// the file.  The file is merged twice, as two maps, the way an atlas whose
// maps share names merges them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/files/Path.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Exception.h"
#include "base/testing/FuzzScratch.h"
#include "base/text/SearchPattern.h"
#include "base/text/String.h"
#include "map/testing/BorrowedSource.h"
#include "search/indexbuild/SearchIndexBuilder.h"
#include "search/nameindex/NameSearchIndex.h"
#include "search/nameindex/NodeTypeSummaryWriter.h"

namespace {

// The scratch files go to a device root of the run's own.
const os::Path& buildFolder() {
    static const os::testing::FuzzScratch scratch("indexbuild_fuzz");
    static const os::Path* folder = [] {
        ::setenv("ORVALIS_ROOT", scratch.root().c_str(), 1);
        return new os::Path(u"\\");
    }();
    return *folder;
}

std::vector<std::uint8_t> bytesOf(os::CBufferOutputStream& out) {
    const auto& held = out.bytes();
    const auto size = static_cast<std::size_t>(out.tell());
    return std::vector<std::uint8_t>(held.data(), held.data() + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 20)) return 0;
    const std::uint32_t header =
        data[0] | data[1] << 8 | data[2] << 16 | static_cast<std::uint32_t>(data[3]) << 24;
    map::testing::BorrowedSource file(data + 4, size - 4);
    const os::Path& folder = buildFolder();
    search::SearchIndexBuilder::setChildOffsetLimit(2147483647);

    std::vector<std::uint8_t> merged;
    std::uint64_t at = 0;
    std::uint64_t summaryAt = 0;
    try {
        search::SearchIndexBuilder builder(2);
        os::CBufferOutputStream copies(4096);
        if (!builder.addSource(file, header, 0, copies)) return 0;
        builder.addSource(file, header, 1, copies);
        const std::vector<std::uint8_t> copied = bytesOf(copies);
        map::testing::BorrowedSource copySource(copied.data(), copied.size());
        search::NodeTypeSummaryWriter summary(folder);
        builder.setSummary(&summary);
        os::CBufferOutputStream out(4096);
        at = builder.build(search::SearchIndexBuilder::kAtlasFlags, out, nullptr, copySource, folder);
        // One summary record for each node, or the summary is read wrong.
        if (summary.nodeRecordCount() != builder.nodeCount()) std::abort();
        summaryAt = summary.finish(out);
        merged = bytesOf(out);
    } catch (const os::Exception&) {
        return 0;
    }

    // What the builder wrote is the program's own data: it must read.
    try {
        map::testing::BorrowedSource source(merged.data(), merged.size());
        search::NameSearchIndex index;
        index.open(source, at, 2);
        std::vector<search::NameIndexEntry> found;
        std::vector<char16_t> next;
        const os::SearchPattern pattern(os::String(u"abc"), true);
        index.find(pattern, nullptr, found, &next, nullptr, 0, summaryAt);
    } catch (const os::Exception& e) {
        const std::u16string text(e.message());
        std::fprintf(stderr, "the merged section does not read: %s\n",
                     std::string(text.begin(), text.end()).c_str());
        std::abort();
    }
    return 0;
}
