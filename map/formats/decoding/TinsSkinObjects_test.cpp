// The default skin's 3D objects are TINS data the skin opens by path.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "base/streams/Stream.h"
#include "base/streams/ZipReader.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/testing/SkinFileServer.h"
#include "map/formats/decoding/TinsData.h"

namespace map {
namespace {

// The built package's root files, read through the program's zip reader.
class PackageRoot : public graphics::testing::SkinFileServer {
public:
    explicit PackageRoot(const os::String& package) : zip_(os::ZipReader::open(package)) {}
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

TEST(TinsSkinObjectsTest, TheDefaultSkinsObjectsOpenAsVersionZeroData) {
    std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
    std::ostringstream read;
    read << in.rdbuf();
    const std::string package = read.str();
    ASSERT_FALSE(package.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    os::testing::TempDeviceRoot root;
    root.writeFile("Orvalis.ys2", package);
    PackageRoot skin(u"\\Orvalis.ys2");
    for (const char16_t* name : {u"aura.y3o", u"cursor.y3o", u"sky.y3o"}) {
        SCOPED_TRACE(std::string(name, name + std::char_traits<char16_t>::length(name)).c_str());
        TinsDataBlock block(skin, os::String(name));
        ASSERT_NE(block.mainStream(), nullptr);
        EXPECT_EQ(block.secondStream(), nullptr);
        EXPECT_EQ(block.baseOffset(), 0u);
        EXPECT_EQ(block.name(), os::String(name));
        // Skin objects are held off first when memory runs short.
        EXPECT_EQ(block.memoryHolder().classBits(), 1);
        ASSERT_TRUE(block.readHeader(nullptr, nullptr));
        EXPECT_EQ(block.version(), 0u);
        EXPECT_EQ(block.levelCount(), 0);
        ASSERT_TRUE(block.loadTables(false));
        EXPECT_EQ(block.mainStream()->tell(), static_cast<std::int64_t>(block.rootA()));
    }
    // A file the package lacks leaves the block without a stream.
    TinsDataBlock missing(skin, os::String(u"ground.y3o"));
    EXPECT_EQ(missing.mainStream(), nullptr);
    EXPECT_FALSE(missing.readHeader(nullptr, nullptr));
}

}  // namespace
}  // namespace map
