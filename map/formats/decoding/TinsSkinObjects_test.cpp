// The default skin's 3D objects are TINS data the skin opens by path.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "base/streams/Stream.h"
#include "base/streams/ZipReader.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/testing/SkinFileServer.h"
#include "map/decode/MapPainter.h"
#include "map/formats/decoding/TinsData.h"
#include "map/testing/LeafDrawingContext.h"
#include "mapwriter/SkinModelWriter.h"

namespace map {
namespace {

// The built package's root files, read through the program's zip reader.
class PackageRoot : public graphics::testing::SkinFileServer {
public:
    // Opens the package at once, so the file has to be in place before this object is made.
    explicit PackageRoot(const os::String& package) : zip_(os::ZipReader::open(package)) {}
    // The entries are searched from the start on each call, so names can be asked for in any
    // order. The wanted name is lowered first and then compared with the entry names as the reader
    // gives them. The result is null when the package did not open or has no such entry.
    os::InputStream* openRootFile(const os::String& name) override {
        if (!zip_) return nullptr;
        os::String wanted = name;
        wanted.toLower();
        zip_->beginEntries();
        os::ZipEntry entry;
        while (zip_->readEntry(entry))
            if (entry.name.equals(wanted)) return zip_->openEntry(entry);
        return nullptr;
    }

private:
    std::unique_ptr<os::ZipReader> zip_;
};

// Binary mode keeps the bytes of the zip as they are. A file that cannot be opened gives an empty
// string, which the tests check before they go on.
std::string defaultSkinPackage() {
    std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    return read.str();
}

TEST(TinsSkinObjectsTest, TheDefaultSkinsObjectsOpenAsVersionZeroData) {
    const std::string package = defaultSkinPackage();
    ASSERT_FALSE(package.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    // Declared before the skin, so the package reader is destroyed before the folder its file lies
    // in.
    os::testing::TempDeviceRoot root;
    root.writeFile("Orvalis.ys2", package);
    PackageRoot skin(u"\\Orvalis.ys2");
    for (const char16_t* name : {u"aura.y3o", u"cursor.y3o", u"sky.y3o"}) {
        // The names are plain ASCII, so copying each 16-bit unit to a char loses nothing.
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        TinsDataBlock block(skin, os::String(name));
        ASSERT_NE(block.mainStream(), nullptr);
        EXPECT_EQ(block.secondStream(), nullptr);
        EXPECT_EQ(block.baseOffset(), 0u);
        EXPECT_EQ(block.name(), os::String(name));
        // Skin objects are held off first when memory runs short.
        EXPECT_EQ(block.memoryHolder().classBits(), 1);
        // The header comes first, then the tables.
        ASSERT_TRUE(block.readHeader(nullptr, nullptr));
        EXPECT_EQ(block.version(), 0u);
        EXPECT_EQ(block.levelCount(), 0);
        ASSERT_TRUE(block.loadTables(false));
        // Loading the tables leaves the stream exactly at the root node of the first tree, so
        // nothing lies unread between the two.
        EXPECT_EQ(block.mainStream()->tell(), static_cast<std::int64_t>(block.rootA()));
    }
    // A file the package lacks leaves the block without a stream.
    TinsDataBlock missing(skin, os::String(u"ground.y3o"));
    // The failed open is reported by a null stream and a false result from readHeader, not by an
    // exception.
    EXPECT_EQ(missing.mainStream(), nullptr);
    EXPECT_FALSE(missing.readHeader(nullptr, nullptr));
}

// Opened and loaded as the skin loads them, each object is drawn by the
// walk of version-0 data as one mesh, the one the package was written with.
TEST(TinsSkinObjectsTest, EachOfTheDefaultSkinsObjectsDrawsAsOneMesh) {
    const std::string package = defaultSkinPackage();
    ASSERT_FALSE(package.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    os::testing::TempDeviceRoot root;
    root.writeFile("Orvalis.ys2", package);
    PackageRoot skin(u"\\Orvalis.ys2");
    // The rows must follow the order of kSkinModelFiles, since one index is used for both lists
    // below.
    const struct {
        const char16_t* name;
        std::size_t vertices;
        std::size_t triangles;
        // The flat models carry no normals.
        bool normals;
    } cases[] = {
        {u"aura.y3o", 64, 64, false},
        {u"cursor.y3o", 7, 3, false},
        {u"sky.y3o", 65, 112, true},
    };
    // Stops here if a model was added to one list alone, before the loop can index past the
    // shorter one. A mere change of order would show up in the comparison of the meshes.
    ASSERT_EQ(std::size(writer::kSkinModelFiles), std::size(cases));
    for (std::size_t m = 0; m < std::size(cases); ++m) {
        const auto& c = cases[m];
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)).c_str());
        TinsDataBlock block(skin, os::String(c.name));
        ASSERT_TRUE(block.readHeader(nullptr, nullptr));
        ASSERT_TRUE(block.loadTables(false));

        testing::RecordingMeshStore meshes;
        // Both kinds of data are requested from the store, so a mesh that comes without them shows
        // that the object has none.
        meshes.storeFlags = MapMeshStore::kNormals | MapMeshStore::kTexCoords;
        testing::LeafDrawingContext frame;
        frame.store = &meshes;
        frame.drawStateOn = true;
        MapPainter painter;
        ASSERT_NO_THROW(painter.drawInContext(frame, block));
        EXPECT_EQ(meshes.aborted, 0u);
        // Asserted, not just expected, because the next line takes element 0.
        ASSERT_EQ(meshes.finished.size(), 1u);
        const testing::RecordingMeshStore::Mesh& got = meshes.finished[0];
        EXPECT_EQ(got.vertices.size(), c.vertices);
        // Three indices to a triangle: 192 for the aura, 9 for the cursor and 336 for the sky.
        EXPECT_EQ(got.indexCount, 3 * c.triangles);
        // Three bytes to a vertex, so the sky's 65 vertices have 195.
        EXPECT_EQ(got.normals.size(), c.normals ? 3 * c.vertices : 0);
        EXPECT_TRUE(got.texCoords.empty());

        const writer::Version0Mesh written = writer::kSkinModelFiles[m].model().mesh;
        EXPECT_EQ(got.type.code, written.type);
        EXPECT_EQ(got.type.objectClass, written.objectClass);
        EXPECT_EQ(got.type.flags, written.flags);
        // The loop indexes both lists by the same i, so a difference in length has to end the test
        // here.
        ASSERT_EQ(got.vertices.size(), written.vertices.size());
        for (std::size_t i = 0; i < got.vertices.size(); ++i) {
            const auto& v = written.vertices[i];
            EXPECT_EQ(got.vertices[i], (os::Point3{v[0], v[1], v[2]})) << i;
            // For the flat models the list of normals is empty and must not be indexed.
            if (!c.normals) continue;
            // Unit normals come packed to a byte of 127 steps.
            const std::int8_t* normal = &got.normals[3 * i];
            const double length =
                std::sqrt(normal[0] * normal[0] + normal[1] * normal[1] + normal[2] * normal[2]);
            // Each component can be off by up to one step from rounding, which moves the length by
            // at most the square root of 3, about 1.73; hence the tolerance of 2.
            EXPECT_NEAR(length, 127, 2) << i;
        }
        EXPECT_EQ(got.indices, written.indices);
    }
}

}  // namespace
}  // namespace map
