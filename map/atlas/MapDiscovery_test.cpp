#include "map/atlas/MapDiscovery.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/content/ContentFolders.h"
#include "app/testing/FreshSettings.h"
#include "app/testing/RootCardOnly.h"
#include "app/testing/TwoCards.h"
#include "base/collections/Vector.h"
#include "base/files/File.h"
#include "base/files/Path.h"
#include "base/system/Exception.h"
#include "base/testing/TempDeviceRoot.h"
#include "map/testing/FuzzSeeds.h"
#include "mapwriter/MapHeaderWriter.h"
#include "mapwriter/MapListWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

std::string text(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string str(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(s.c_str()[i]);
    return out;
}

os::String dev(const char* s) {
    os::String out;
    for (; *s; ++s) out.appendChar(static_cast<char16_t>(*s));
    return out;
}

// A container that the registry takes for an atlas: an index right behind
// its header.
std::string atlasContainer() {
    Bytes file = w::writeContainerHeader(0, static_cast<std::uint32_t>(w::kAtlasIndexHeaderBytes));
    const Bytes index = w::writeAtlasIndexHeader(w::AtlasIndexHeader{});
    file.insert(file.end(), index.begin(), index.end());
    return text(file);
}

// A container header with nothing the registry knows behind it.
std::string foreignContainer() { return text(w::writeContainerHeader(0, 4)) + "junk"; }

class MapDiscovery : public ::testing::Test {
protected:
    // Makes the folders on the way.
    void file(const std::string& relative, const std::string& bytes = "x") const {
        for (std::size_t slash = relative.find('/'); slash != std::string::npos;
             slash = relative.find('/', slash + 1)) {
            if (!root_.existsOnHost(relative.substr(0, slash))) root_.makeFolder(relative.substr(0, slash));
        }
        root_.writeFile(relative, bytes);
    }
    os::testing::TempDeviceRoot root_;
};

TEST_F(MapDiscovery, MapLocationsAreFoundByExtensionAnywhereBelowAFolder) {
    file("deep/a/b/c/road.ym2");
    file("upper/A.YM7");
    file("textures/earth.ytx");
    file("File.YM2");
    file("file.ym4");
    file("box.Ym3");
    root_.makeFolder("empty");
    const struct {
        const char* path;
        bool expected;
    } cases[] = {
        {"\\deep", true},       // three folders down
        {"\\upper", true},      // the mask ignores case
        {"\\textures", false},  // textures alone make no atlas
        {"\\File.YM2", true},   // a file: the extension alone decides
        {"\\file.ym4", false}, {"\\box.Ym3", true},      {"\\empty", false},
        {"\\missing", false},  {"\\missing.ym2", false},  // a path that does not exist
    };
    for (const auto& c : cases) EXPECT_EQ(MapScan::isMapLocation(dev(c.path)), c.expected) << c.path;

    EXPECT_TRUE(MapScan::hasMatchingFile(dev("\\deep\\*.YM2")));
    EXPECT_FALSE(MapScan::hasMatchingFile(dev("\\deep\\*.ym7")));
    EXPECT_FALSE(MapScan::hasMatchingFile(dev("\\missing\\*.ym2")));
}

TEST_F(MapDiscovery, OnlyRecognisedContainersCount) {
    file("one/sub/a.ym7", atlasContainer());
    file("two/a.ym7", atlasContainer());
    file("two/b.ym7", atlasContainer());
    file("named/plain.ym7", foreignContainer());
    file("named/index.YM3", atlasContainer());
    file("named/notes.txt", atlasContainer());
    file("named/empty.ym7", "");

    os::String first;
    EXPECT_EQ(MapScan::countMapFiles(dev("\\one"), dev("*.ym7"), first), 1);
    EXPECT_EQ(str(first), "\\one\\sub\\a.ym7");
    first = os::String();
    EXPECT_EQ(MapScan::countMapFiles(dev("\\two"), dev("*.ym7"), first), 2);
    first = os::String();
    EXPECT_EQ(MapScan::countMapFiles(dev("\\named"), dev("*.ym7"), first), 0);
    EXPECT_TRUE(first.isEmpty());
    EXPECT_EQ(MapScan::countMapFiles(dev("\\missing"), dev("*.ym7"), first), 0);

    // A ym3 container holding an index is recognised although the registry
    // names its container entry by "ym7"; a map file under another name is not.
    EXPECT_TRUE(isRecognisedMapFile(dev("\\named\\index.YM3")));
    EXPECT_FALSE(isRecognisedMapFile(dev("\\named\\notes.txt")));
    EXPECT_FALSE(isRecognisedMapFile(dev("\\named\\plain.ym7")));
    EXPECT_FALSE(isRecognisedMapFile(dev("\\named\\empty.ym7")));
    EXPECT_FALSE(isRecognisedMapFile(dev("\\named")));
    EXPECT_FALSE(isRecognisedMapFile(os::String()));
}

TEST_F(MapDiscovery, LocationOfAFolderAFileOrASingleContainer) {
    file("both/a.ym7", atlasContainer());
    file("both/b.ym3", atlasContainer());
    file("single/a.ym7", foreignContainer());
    file("single/maps/b.ym3", atlasContainer());
    file("plain/road.ym2");
    file("box.ym7", foreignContainer());
    root_.makeFolder("elsewhere");

    const struct {
        const char* path;
        bool versioned;
        bool single;
        const char* indexPath;
    } cases[] = {
        {"\\both", true, false, "\\both\\Index.078.yti"},  // one plus one is two
        {"\\single", true, true, "\\single\\maps\\b.ym3"},
        {"\\plain", true, false, "\\plain\\Index.078.yti"},
        {"\\plain", false, false, "\\plain\\Index.yti"},
        {"\\box.ym7", true, true, "\\box.ym7"},  // any existing file, unread
        {"\\missing", false, false, "\\missing\\Index.yti"},
    };
    for (const auto& c : cases) {
        const AtlasLocation location(dev(c.path), c.versioned);
        EXPECT_EQ(location.singleFile, c.single) << c.path;
        EXPECT_EQ(str(location.indexPath), c.indexPath) << c.path;
        EXPECT_EQ(str(location.path), c.path);
        ASSERT_EQ(location.folders.size(), 1u);
        EXPECT_EQ(str(location.folders[0]), c.path);
        EXPECT_FALSE(location.indexElsewhere);
        EXPECT_FALSE(location.merged);
    }

    const AtlasLocation moved(dev("\\plain"), dev("\\elsewhere"), true);
    EXPECT_EQ(str(moved.indexPath), "\\elsewhere\\Index.078.yti");
    EXPECT_TRUE(moved.indexElsewhere);
    EXPECT_FALSE(moved.singleFile);
    const AtlasLocation movedSingle(dev("\\single"), dev("\\elsewhere"), false);
    EXPECT_EQ(str(movedSingle.indexPath), "\\single\\maps\\b.ym3");
    EXPECT_FALSE(movedSingle.indexElsewhere);

    // Copies do not share their folder lists.
    AtlasLocation copy = moved;
    copy.folders.push_back(dev("\\other"));
    EXPECT_EQ(moved.folders.size(), 1u);
}

TEST_F(MapDiscovery, ContainersBesideTheAtlasFolderMakeNamesAbsolute) {
    file("maps/a.ym3", atlasContainer());  // the atlas folder itself is skipped
    file("deep/sub/b.ym3");                // below a folder does not count
    file("direct/c.YM7");                  // any file matching the mask, unread
    root_.makeFolder("index");
    const std::vector<os::String> withoutDirect = {dev("\\maps"), dev("\\deep")};
    const std::vector<os::String> withDirect = {dev("\\maps"), dev("\\deep"), dev("\\direct")};

    const AtlasLocation plain(dev("\\maps"), withoutDirect, dev("\\index"), true);
    EXPECT_FALSE(plain.merged);
    EXPECT_FALSE(plain.singleFile);
    EXPECT_TRUE(plain.indexElsewhere);  // its maps' names are relative to \maps
    EXPECT_EQ(str(plain.indexPath), "\\index\\Index.078.yti");
    EXPECT_EQ(plain.folders.size(), 2u);

    const AtlasLocation spread(dev("\\maps"), withDirect, dev("\\index"), false);
    EXPECT_TRUE(spread.merged);
    EXPECT_EQ(str(spread.indexPath), "\\index\\Index.yti");
}

TEST_F(MapDiscovery, ScanChoosesTheFormByWhereThePathLies) {
    app::testing::RootCardOnly storage;
    file("OrvalisContent/Maps/a.ym7", atlasContainer());
    file("OrvalisContent/Maps/b.ym3", atlasContainer());
    file("plain/road.ym2");
    file("locked/road.ym2");
    ASSERT_EQ(chmod(root_.hostOf("locked").c_str(), 0555), 0);

    const AtlasLocation content = AtlasScan::collectAtlases(dev("\\OrvalisContent\\Maps"), true);
    EXPECT_FALSE(content.singleFile);  // the multi-folder form never is
    EXPECT_EQ(str(content.indexPath), "\\OrvalisContent\\Index.078.yti");
    ASSERT_EQ(content.folders.size(), 1u);
    EXPECT_EQ(str(content.folders[0]), "\\OrvalisContent\\Maps");

    const AtlasLocation plain = AtlasScan::collectAtlases(dev("\\plain"), false);
    EXPECT_EQ(str(plain.indexPath), "\\plain\\Index.yti");
    EXPECT_FALSE(plain.indexElsewhere);

    const AtlasLocation locked = AtlasScan::collectAtlases(dev("\\locked"), true);
    EXPECT_EQ(str(locked.indexPath), "\\OrvalisContent\\Index.078.yti");
    EXPECT_TRUE(locked.indexElsewhere);
    ASSERT_EQ(locked.folders.size(), 1u);
    EXPECT_EQ(str(locked.folders[0]), "\\locked");

    // A read-only atlas folder whose index is there already keeps it.
    ASSERT_EQ(chmod(root_.hostOf("locked").c_str(), 0755), 0);
    file("locked/Index.078.yti");
    ASSERT_EQ(chmod(root_.hostOf("locked").c_str(), 0555), 0);
    EXPECT_EQ(str(AtlasScan::collectAtlases(dev("\\locked"), true).indexPath), "\\locked\\Index.078.yti");

    // A read-only atlas folder in the multi-folder form stores full paths.
    const AtlasLocation lockedSpread(dev("\\locked"), {dev("\\locked")}, dev("\\plain"), true);
    EXPECT_TRUE(lockedSpread.merged);
}

// The three forms side by side, and what makes the program's own atlas one
// of merged folders: a second card's "Maps" folder with containers of its
// own, or an atlas folder that cannot be written.
TEST_F(MapDiscovery, ScanFormsOverTwoCardsAndReadOnlyFolders) {
    app::testing::TwoCards cards;
    app::ContentFolders::setStorage(&cards);
    struct Restore {
        ~Restore() { app::ContentFolders::setStorage(nullptr); }
    } restore;
    file("OrvalisContent/Maps/a.ym2");
    file("plain/road.ym2");
    file("locked/road.ym2");
    root_.makeFolder("Card");
    ASSERT_EQ(chmod(root_.hostOf("locked").c_str(), 0555), 0);
    // The check goes by the folder's mode bits, so it holds for root too.
    ASSERT_TRUE(os::File::isReadOnlyFolder(os::Path(dev("\\locked"))))
        << "a folder of mode 0555 does not read as read-only";

    const struct {
        const char* path;
        bool versioned;
        const char* indexPath;
        std::size_t folders;
        bool elsewhere;
        bool merged;
    } cases[] = {
        // Either card's "Maps" folder: one index in the content root.
        {"\\OrvalisContent\\Maps", true, "\\OrvalisContent\\Index.078.yti", 2, true, false},
        {"\\Card\\OrvalisContent\\Maps", false, "\\OrvalisContent\\Index.yti", 2, true, false},
        {"\\plain", true, "\\plain\\Index.078.yti", 1, false, false},
        {"\\locked", false, "\\OrvalisContent\\Index.yti", 1, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const AtlasLocation location = AtlasScan::collectAtlases(dev(c.path), c.versioned);
        EXPECT_EQ(str(location.indexPath), c.indexPath);
        EXPECT_EQ(location.folders.size(), c.folders);
        EXPECT_EQ(str(location.folders[0]), c.folders == 1 ? c.path : "\\OrvalisContent\\Maps");
        EXPECT_EQ(location.indexElsewhere, c.elsewhere);
        EXPECT_EQ(location.merged, c.merged);
        EXPECT_FALSE(location.singleFile);
    }

    // Containers on the second card: their names cannot be kept relative to
    // the first card's folder.
    file("Card/OrvalisContent/Maps/far.ym7");
    EXPECT_TRUE(AtlasScan::collectAtlases(dev("\\OrvalisContent\\Maps"), true).merged);
}

TEST_F(MapDiscovery, SameAtlasComparesIndexFilesAndTheChosenAtlasFollowsTheSetting) {
    app::testing::RootCardOnly storage;
    app::testing::freshSettings();
    struct Drop {
        ~Drop() { app::testing::dropSettings(); }
    } drop;
    file("OrvalisContent/Maps/a.ym2");
    file("single/maps/only.ym3", atlasContainer());
    file("plain/road.ym2");
    file("other/road.ym2");

    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"\\single", "\\single\\maps\\only.ym3", true},  // the folder of one container is that container
        {"\\plain", "\\plain", true},
        {"\\plain", "\\other", false},
        {"\\plain", "\\Plain", false},  // letters compare exactly
        {"\\OrvalisContent\\Maps", "\\other", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AtlasScan::sameAtlas(dev(c.a), dev(c.b)), c.same) << c.a << " / " << c.b;
    }

    // Nothing chosen yet: no atlas is the chosen one.
    EXPECT_FALSE(AtlasScan::isChosenAtlas(dev("\\plain")));
    EXPECT_FALSE(AtlasScan::hasDefaultAtlas());

    app::ContentFolders::rememberMapsFolder(os::Path(dev("\\single\\maps\\only.ym3")));
    EXPECT_TRUE(AtlasScan::isChosenAtlas(dev("\\single")));
    EXPECT_FALSE(AtlasScan::isChosenAtlas(dev("\\plain")));
    EXPECT_FALSE(AtlasScan::hasDefaultAtlas());

    app::ContentFolders::rememberMapsFolder(app::ContentFolders::defaultMapsFolder());
    EXPECT_TRUE(AtlasScan::hasDefaultAtlas());
    EXPECT_TRUE(AtlasScan::isChosenAtlas(dev("\\OrvalisContent\\Maps")));
    EXPECT_FALSE(AtlasScan::isChosenAtlas(dev("\\single")));
}

TEST_F(MapDiscovery, FolderSourceWalksEveryFolderInOrder) {
    file("a/x.ym7");
    file("a/sub/y.ym7");
    file("a/z.ym3");
    file("b/w.ym7");
    AtlasLocation location(dev("\\a"), std::vector<os::String>{}, dev("\\"), true);
    // A file, or what is not a folder, stands for its folder; a missing
    // folder yields nothing.
    location.folders = {dev("\\a"), dev("\\gone\\old.ym7"), dev("\\b\\w.ym7")};
    MapFolderSource source(location);
    ASSERT_EQ(source.folders().size(), 3u);
    EXPECT_EQ(str(source.folders()[2]), "\\b");

    std::vector<MapFileRef> refs;
    EXPECT_TRUE(source.listFiles(dev("*.ym7"), refs));
    std::vector<std::string> seen;
    for (const MapFileRef& ref : refs) seen.push_back(str(ref.folder) + " " + str(ref.file));
    EXPECT_EQ(seen, (std::vector<std::string>{"\\a \\a\\x.ym7", "\\a \\a\\sub\\y.ym7", "\\b \\b\\w.ym7"}));
}

TEST_F(MapDiscovery, MapListSkipsCommentsAndBlanksAndMatchesFileNamesOnly) {
    file("a.ym2");  // a relative line never means the one at the root
    file("maps/a.ym2");
    file("maps/sub/b.ym7");
    file("other/c.ym7");
    file("maps/list.txt", text(w::writeMapList({"# the maps of the trip", "", "   a.ym2  \t\n",
                                                "sub\\b.ym7\r", "\\other\\c.ym7"},
                                               "\r\n", false)));
    MapListSource source(dev("\\maps\\list.txt"), dev("\\maps\\a.ym2"));  // a file stands for its folder
    EXPECT_EQ(str(source.baseFolder()), "\\maps");

    std::vector<MapFileRef> refs(1);
    ASSERT_TRUE(source.listFiles(dev("*.YM7"), refs));
    std::vector<std::string> seen;
    for (const MapFileRef& ref : refs) seen.push_back(str(ref.folder) + " " + str(ref.file));
    EXPECT_EQ(seen, (std::vector<std::string>{"\\maps \\maps\\sub\\b.ym7", "\\maps \\other\\c.ym7"}));

    ASSERT_TRUE(source.listFiles(dev("*.ym2"), refs));
    ASSERT_EQ(refs.size(), 1u);
    EXPECT_EQ(str(refs[0].file), "\\maps\\a.ym2");
}

TEST_F(MapDiscovery, MapListLineNamingAMissingFileFailsTheListing) {
    file("maps/a.ym2");
    file("maps/list.txt", text(w::writeMapList({"a.ym2", "  gone.ym2 ", "later.ym2"}, "\n")));
    MapListSource source(dev("\\maps\\list.txt"), dev("\\maps"));
    std::vector<MapFileRef> refs;
    try {
        source.listFiles(dev("*"), refs);
        ADD_FAILURE() << "no exception";
    } catch (const os::FileNotFoundException& e) {
        EXPECT_EQ(str(e.messageText()), "File 'gone.ym2' was not found");
    }

    // A missing list file is the stream's own missing-file error.
    MapListSource lost(dev("\\maps\\nolist.txt"), dev("\\maps"));
    EXPECT_THROW(lost.listFiles(dev("*"), refs), os::IOException);
}

// The maplist_fuzz corpus: lists naming the fuzz target's own files (in a
// folder "sub" and with letters in another case), comments, blank lines and
// every line ending, and a list stopped by a missing file.
testing::FuzzSeeds mapDiscoverySeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, const Bytes& list) { seeds.emplace_back(name, list); };
    add("three_files", w::writeMapList({"a.ym2", "B.YM7", "sub\\c.ym3"}, "\n"));
    add("comments_blanks", w::writeMapList({"# maps", "", "  a.ym2 \t", "#B.YM7"}));
    add("carriage_returns", w::writeMapList({"a.ym2", "sub\\c.ym3", "\\maplist_fuzz\\B.YM7"}, "\r", false));
    add("missing_line", w::writeMapList({"a.ym2", "missing.ym2", "B.YM7"}, "\n"));
    add("folder_line", w::writeMapList({"sub"}, "\n"));
    add("empty", w::writeMapList({}));
    return seeds;
}

TEST(MapListSource, FuzzSeedCorpusIsTheWritersLists) {
    testing::expectCommittedFuzzSeeds(__FILE__, "maplist_fuzz", mapDiscoverySeeds());
}

}  // namespace
}  // namespace map
