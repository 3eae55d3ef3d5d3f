// An atlas's groups come from its index's sub-atlas table and from the group
// files it names, which may arrive with downloaded atlases: whatever they
// hold, building the groups and answering from them must end in an answer
// or an os::Exception, never a crash, an endless loop or a read outside a
// file.
//
// An input is a 32-bit length L, then L bytes of the atlas's index (written
// as "Index.yti"), then the bytes of a group file, written as
// "sub\Index.yti", as "sub\Index.078.yti" (the group file of the folder
// "sub") and as "pack.ym7", the names the seeds' sub-atlas tables use.  Each
// input runs a fixed round of the questions an atlas asks its groups and its
// conflict rules.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/streams/BlockCache.h"
#include "base/streams/FileStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/StreamSource.h"
#include "base/system/Exception.h"
#include "map/atlas/AtlasGroups.h"
#include "map/atlas/MapConflictResolver.h"
#include "map/testing/FuzzDeviceRoot.h"
#include "map/testing/IndexGroupHost.h"

namespace {

void removeDeviceRoot() { map::testing::removeFuzzDeviceRoot(u"\\atlasgroups_fuzz"); }

const os::Path& base() {
    static const os::Path made = [] {
        map::testing::fuzzDeviceRoot("atlasgroups_fuzz");
        // The block cache must outlive the handler, whose removal forgets
        // the files' blocks: made before the handler, it is destroyed after.
        os::Cache::instance();
        std::atexit(removeDeviceRoot);
        const os::Path folder(u"\\atlasgroups_fuzz");
        os::File::createDirectory(folder.join(u"sub"), true);
        return folder;
    }();
    return made;
}

template <class Step>
void ask(Step step) {
    try {
        step();
    } catch (const os::Exception&) {
    }
}

void round(map::testing::IndexGroupHost& host) {
    map::AtlasGroups groups(host);
    ask([&] { groups.groups(); });
    const std::vector<map::AtlasGroup>& all = groups.groups();
    if (all.empty() || !all[0].ownIndex) __builtin_trap();
    const std::uint32_t maps = static_cast<std::uint32_t>(host.mapEntries().size());
    for (std::uint32_t m = 0; m < maps && m < 64; ++m) {
        if (groups.groupOf(m) >= all.size()) __builtin_trap();
        ask([&] {
            os::String path;
            std::uint32_t offset = 0;
            groups.mapLocation(m, path, offset);
        });
        ask([&] {
            std::unique_ptr<os::StreamSource> window;
            if (!groups.objectDataSource(m, window)) return;
            std::unique_ptr<os::InputStream> stream(window->openStream(0, 0));
            std::uint8_t bytes[16];
            if (stream) stream->read(bytes, sizeof bytes);
        });
        groups.mapCodeOf(m);
    }
    groups.mapCodeAt({0, 0});
    groups.mapCodeAt({-1, 1 << 20});
    ask([&] {
        std::vector<std::uint16_t> languages;
        groups.languages(languages);
    });
    ask([&] { groups.objectLanguage(0); });
    ask([&] {
        std::vector<std::unique_ptr<map::MapDescription>> list;
        groups.mapDescriptions(list);
        groups.mapDescriptions(list);
    });
    ask([&] {
        os::String name;
        groups.name(name);
        os::LocalizedNames a, b, c;
        groups.titles(a, b, c);
    });

    map::AtlasConflictRules rules(host.mapEntries(), groups, [] { return std::uint16_t{1049}; });
    map::MapConflictResolver resolver(rules);
    std::vector<const map::AtlasIndexEntry*> usable;
    ask([&] { map::usableMaps(host.mapEntries(), resolver, false, usable); });
    if (usable.size() > maps) __builtin_trap();
    ask([&] { map::usableMaps(host.mapEntries(), resolver, true, usable); });
    if (usable.size() > maps) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4 || size > (1u << 24)) return 0;
    const std::size_t length = data[0] | (data[1] << 8) | (data[2] << 16) | (std::size_t{data[3]} << 24);
    if (length > size - 4) return 0;
    const os::Path& folder = base();
    map::testing::writeFuzzFile(folder.join(u"Index.yti"), data + 4, length);
    map::testing::writeFuzzFile(folder.join(u"sub\\Index.yti"), data + 4 + length, size - 4 - length);
    map::testing::writeFuzzFile(folder.join(u"sub\\Index.078.yti"), data + 4 + length, size - 4 - length);
    map::testing::writeFuzzFile(folder.join(u"pack.ym7"), data + 4 + length, size - 4 - length);
    std::unique_ptr<map::testing::IndexGroupHost> host;
    try {
        host = std::make_unique<map::testing::IndexGroupHost>(folder.join(u"Index.yti").text());
    } catch (const os::Exception&) {
        return 0;
    }
    // The own data table word comes with the attribute table in an atlas;
    // here an unused header word lets the input steer it.
    host->dataTable = host->indexHeader().reserved64;
    round(*host);
    return 0;
}
