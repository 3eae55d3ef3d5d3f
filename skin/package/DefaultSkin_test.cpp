// The default skin package as the build wrote it: it loads for the screens it
// serves with no image missing and no word from the parser; it is complete for
// the program's registration list, every picture is readable, both fonts are
// usable; and a montage of its frames and icons can be looked at.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/route/LaneImages.h"
#include "app/testing/LanePictures.h"
#include "base/streams/MemoryStreams.h"
#include "base/streams/ZipReader.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/codecs/VectorImage.h"
#include "graphics/raster/core/Painter.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/ImageSpec.h"
#include "graphics/skin/SkinData.h"
#include "graphics/testing/LookPng.h"
#include "graphics/testing/TextDrawing.h"
#include "graphics/text/Font.h"
#include "graphics/text/FontCache.h"
#include "graphics/text/GlyphFont.h"
#include "graphics/text/TextDraw.h"
#include "graphics/text/TextTypes.h"
#include "skin/package/SkinResources.h"
#include "skin/skinfile/SkinFileParser.h"
#include "skin/testing/FakeSkinHolder.h"
#include "skin/testing/ParseOutcome.h"

namespace skin {
namespace {

using graphics::Color;
using graphics::Surface;

// The bitmap folders that the completeness tests go through. The first one is also where the
// animation strips are measured, so it has to stay a folder with a full set of pictures.
const char* const kSizedFolders[] = {"800x480x32", "480x800x32", "800x480x16", "320x240x32"};

// Cuts each UTF-16 unit down to a char. That keeps ASCII names and messages intact; anything above
// 0x7F would come out changed.
std::string ascii(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// The program meets entry names in lower case, whatever the package stores.
std::string lower(std::string s) {
    // std::tolower is undefined for negative values other than EOF, and a plain char may be
    // negative, hence the step through unsigned char.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Reads in blocks of 64 KB until a read gives 0 bytes, so the stream's size is not needed
// beforehand and an empty stream gives an empty string.
std::string readAll(os::InputStream& stream) {
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const std::uint32_t n = stream.read(buffer, sizeof buffer);
        if (n == 0) break;
        bytes.append(buffer, n);
    }
    return bytes;
}

// The package, read once through the program's own zip reader: entry names
// in lower case, with their bytes.
const std::map<std::string, std::string>& entries() {
    // Filled on the first call and kept until the program ends, so references into the map stay
    // good in every test. The temporary device root exists only inside the lambda: the bytes must
    // be copied out before it returns.
    static const std::map<std::string, std::string> entries = [] {
        std::map<std::string, std::string> out;
        std::ifstream in(ORVALIS_DEFAULT_SKIN, std::ios::binary);
        std::ostringstream read;
        read << in.rdbuf();
        const std::string file = read.str();
        os::testing::TempDeviceRoot root;
        root.writeFile("Orvalis.ys2", file);
        std::unique_ptr<os::ZipReader> zip(os::ZipReader::open(u"\\Orvalis.ys2"));
        zip->beginEntries();
        os::ZipEntry entry;
        while (zip->readEntry(entry)) {
            std::unique_ptr<os::InputStream> stream(zip->openEntry(entry));
            const std::u16string name(entry.name.c_str());
            // An entry that opens to no stream is kept with empty bytes: a test for its name then
            // passes and a test of its contents fails. Names that differ only in case share one
            // key, and the later entry wins.
            out[lower(ascii(name))] = stream ? readAll(*stream) : std::string();
        }
        return out;
    }();
    return entries;
}

// A view without state over entries(), so that tests can look names up in any case. at() throws
// std::out_of_range for a name the package lacks, which is why several tests assert count() first.
// References from at() outlive the Package they were asked of, because the map behind them is
// static.
struct Package {
    bool count(const std::string& name) const { return entries().count(lower(name)) != 0; }
    const std::string& at(const std::string& name) const { return entries().at(lower(name)); }
    bool empty() const { return entries().empty(); }
    auto begin() const { return entries().begin(); }
    auto end() const { return entries().end(); }
};

Package package() { return {}; }

// The size is compared first because s.size() - tail.size() would wrap round to a huge position
// for a string shorter than its tail.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Asks for Argb32 so that the pixel32 reads in these tests meet one pixel layout. The caller owns
// the surface and has to test it for null before use.
std::unique_ptr<Surface> decodePng(const std::string& bytes) {
    os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    return std::unique_ptr<Surface>(graphics::PngFile::read(stream, nullptr, 1, graphics::Argb32));
}

// Alpha is the top byte: 0xFF302420 gives 255. The const_cast is there only to call pixel32;
// nothing is written through it.
std::uint32_t alphaAt(const Surface& s, int x, int y) { return *const_cast<Surface&>(s).pixel32(x, y) >> 24; }

// A file that cannot be opened gives an empty string, which installDefaultPackage takes to mean
// that there is no package.
std::string hostFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The package installed as the program finds it, with a folder for the
// index cache; false when the build wrote none.
bool installDefaultPackage(os::testing::TempDeviceRoot& root) {
    const std::string bytes = hostFile(ORVALIS_DEFAULT_SKIN);
    if (bytes.empty()) return false;
    root.makeFolder("Program");
    root.makeFolder("Cache");
    // The test root takes a path with a forward slash; the code under test opens the same file as
    // \Program\Orvalis.ys2.
    root.writeFile("Program/Orvalis.ys2", bytes);
    return true;
}

// The screens the package has folders for, one with no folder of its own (the
// 800 x 480 folder fits it) and the 16-bit screen.
TEST(DefaultSkin, LoadsWithNoMissingImageAndNoParserMessage) {
    os::testing::TempDeviceRoot root;
    ASSERT_TRUE(installDefaultPackage(root)) << "no package at " << ORVALIS_DEFAULT_SKIN;
    const os::String path(u"\\Program\\Orvalis.ys2");

    // The holder reads both skin files through the real parser.
    testing::ScopedSkinHolder scoped;
    std::vector<std::string> messages;
    int parsed = 0;
    // Runs inside switchSkin, so it only records what went wrong and returns false; the messages
    // and the number of parsed files are checked after all the screens are done. A file is counted
    // after its parse returned without an exception.
    scoped.holder().setReload([&](graphics::SkinProvider& provider) {
        for (bool day : {true, false}) {
            std::unique_ptr<os::InputStream> stream(provider.openSkinFile(day));
            if (!stream) {
                messages.push_back(day ? "no day skin" : "no night skin");
                return false;
            }
            try {
                graphics::SkinData data;
                SkinFileParser(*stream, provider.poiNumbers()).parseInto(data);
                ++parsed;
            } catch (const os::Exception& e) {
                messages.push_back(ascii(e.message()));
                return false;
            }
        }
        return true;
    });

    const graphics::ScreenTriple screens[] = {
        {800, 480, 32}, {480, 800, 32}, {800, 480, 16}, {1024, 600, 32}, {320, 240, 32}};
    for (const graphics::ScreenTriple& screen : screens) {
        SCOPED_TRACE(std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                     std::to_string(screen.depth));
        // A new object for each screen, so no loaded index carries over from the screen before.
        // The cache folder, by contrast, is shared by all the screens of the test.
        SkinResources resources;
        resources.setCacheFolder(u"\\Cache");
        ASSERT_EQ(resources.switchSkin(path, screen, false), 2);
        EXPECT_FALSE(resources.hasMissingImages(false));
        EXPECT_FALSE(resources.hasMissingImages(true));
        int missing = 0;
        // The flags above are not relied on alone: each required image is also looked up by its
        // number. Specs with a null or empty name have no file to look for and are passed over.
        for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
            if (!descriptor->named.name || !descriptor->named.name[0] || !descriptor->named.required)
                continue;
            const SkinEntry* entry = resources.imageEntry(descriptor->named.id);
            if (!entry || !entry->present()) {
                // Names only the first four missing files, so that a badly broken package does not
                // flood the log. The count still goes on for the check after the loop.
                if (++missing < 5) ADD_FAILURE() << "no file for " << ascii(descriptor->named.name);
            }
        }
        EXPECT_EQ(missing, 0);
        // Files in the package's root must open too, whichever resolution folder was chosen for
        // the screen.
        std::unique_ptr<os::InputStream> font(resources.openRootFile(u"Font.ttf"));
        EXPECT_TRUE(font);
    }
    EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages.front());
    // Five screens with a day and a night file each make 10. A lower number means that some load
    // never got to the parser, which an empty message list alone would not show; a higher one
    // means that files were read twice.
    EXPECT_EQ(parsed, 2 * static_cast<int>(std::size(screens)));
}

// Every picture the lanes gauge can ask for is in the package under the
// name the lane code gives it, and the index puts it where the gauge looks
// for it by number.
TEST(DefaultSkin, HoldsEveryLanePictureInItsPlace) {
    // Two independent ways to a file are compared. The zip reader leads from a name to an offset,
    // the index from a lane image number to an offset. A picture stored under the right name but
    // indexed under another number therefore fails, which a test for presence would miss.
    os::testing::TempDeviceRoot root;
    ASSERT_TRUE(installDefaultPackage(root)) << "no package at " << ORVALIS_DEFAULT_SKIN;
    // The index keeps no names: a file is known by where it lies.
    std::map<std::string, std::uint32_t> offsets;
    {
        // The block closes this reader before SkinResources opens the same package.
        std::unique_ptr<os::ZipReader> zip(os::ZipReader::open(u"\\Program\\Orvalis.ys2"));
        ASSERT_TRUE(zip);
        zip->beginEntries();
        os::ZipEntry entry;
        while (zip->readEntry(entry)) offsets[lower(ascii(entry.name.c_str()))] = entry.localHeaderOffset;
    }
    // The skin holder takes the loaded skin (and reads nothing here).
    testing::ScopedSkinHolder scoped;
    for (const graphics::ScreenTriple& screen :
         {graphics::ScreenTriple{800, 480, 32}, graphics::ScreenTriple{320, 240, 32}}) {
        // Gives for example "800x480x32", the folder part of the entry names. Both screens used
        // here have a folder of their own, so the picture expected for them is the one in that
        // folder.
        const std::string folder = std::to_string(screen.width) + "x" + std::to_string(screen.height) + "x" +
                                   std::to_string(screen.depth);
        SCOPED_TRACE(folder);
        SkinResources resources;
        resources.setCacheFolder(u"\\Cache");
        ASSERT_EQ(resources.switchSkin(u"\\Program\\Orvalis.ys2", screen, false), 2);
        int wrong = 0;
        for (const app::testing::LanePicture& picture : app::testing::describableLanePictures()) {
            // The keys of offsets are in lower case and this name is looked up as it is, so the
            // lane code has to give its names in lower case.
            const std::string name =
                folder + "/" + ascii(app::laneImageName(picture.lane, picture.withRoute).c_str());
            const std::int32_t number = app::laneImageNumber(picture.lane, picture.withRoute);
            // A negative number means that the lane code has no image for this lane. It is not
            // passed on as an index and the picture counts as wrong.
            const SkinEntry* entry = number >= 0 ? resources.imageEntry(number) : nullptr;
            const auto file = offsets.find(name);
            // All conditions are needed: the index has a present entry, the package has the name,
            // and both point at the same local header.
            const bool found = entry && entry->present() && file != offsets.end() &&
                               file->second == entry->localHeaderOffset;
            if (!found && ++wrong < 5) ADD_FAILURE() << name << " not at " << number;
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(DefaultSkin, HoldsEveryRequiredImageAndTheRootFiles) {
    // Looks at the package's entries directly, without SkinResources. A picture that one folder
    // lacks is found here even if a look-up through the skin could be served from another folder.
    const Package pkg = package();
    ASSERT_FALSE(pkg.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    for (const char* root : {"Font.ttf", "FontBD.ttf", "kbrd_layouts_alpha.dat", "kbrd_layouts_other.dat",
                             "aura.y3o", "cursor.y3o", "sky.y3o", "MaterialIcons-LICENSE.txt"}) {
        // Has to be an assertion that stops the test, since at() on the next line throws for a
        // missing name.
        ASSERT_TRUE(pkg.count(root)) << root;
        EXPECT_FALSE(pkg.at(root).empty()) << root;
    }
    for (const char* folder : {"800x480x32", "480x800x32", "800x480x16", "320x240x32", "svg"})
        for (const char* file : {"day.skin", "night.skin", "brushes.png"})
            EXPECT_TRUE(pkg.count(std::string(folder) + "/" + file)) << folder << "/" << file;
    int checked = 0, animations = 0;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        // Images that are not required are left to HoldsEveryImageTheCodeLooksUp, which takes
        // every registered name.
        if (!descriptor->named.name || !descriptor->named.name[0] || !descriptor->named.required) continue;
        const std::string name = ascii(descriptor->named.name);
        // Counted before the vector images branch off, so the total takes in both kinds.
        ++checked;
        // Vector images live in the scalable folder, bitmaps in every sized one.
        if (endsWith(name, ".vgpb")) {
            EXPECT_TRUE(pkg.count("svg/" + name)) << name;
            continue;
        }
        for (const char* folder : kSizedFolders)
            EXPECT_TRUE(pkg.count(std::string(folder) + "/" + name)) << folder << "/" << name;
        // Animations hold their frames stacked, each as tall as the picture is wide.
        if (descriptor->named.frames > 1) {
            // One folder is enough for measuring the frames; that the file is in the others is
            // checked just above. A strip 32 wide with 8 frames has to be 256 high.
            const auto strip = decodePng(pkg.at(std::string(kSizedFolders[0]) + "/" + name));
            ASSERT_TRUE(strip) << name;
            EXPECT_EQ(strip->height, strip->width * descriptor->named.frames) << name;
            ++animations;
        }
    }
    // These two lower bounds keep the test from passing on nothing: with a registration list that
    // is empty or cut short, the loop would find no fault.
    EXPECT_GE(animations, 2);
    EXPECT_GT(checked, 1600);
    for (const char* tex : {"tex3.png", "tex17.png", "tex22.png", "tex40.png"})
        for (const char* folder : kSizedFolders) EXPECT_TRUE(pkg.count(std::string(folder) + "/" + tex));
}

// Every image the code can ask for by its registered name, required or not,
// is in the package where the resolution ranking finds it (the POI marks the
// skin files name are checked by their parse, the lanes' pictures above).
TEST(DefaultSkin, HoldsEveryImageTheCodeLooksUp) {
    const Package pkg = package();
    ASSERT_FALSE(pkg.empty()) << "no package at " << ORVALIS_DEFAULT_SKIN;
    // A set, because several specs may share a file name; each file is then looked for, and
    // reported, once per folder.
    std::set<std::string> names;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages)
        if (descriptor->named.name && descriptor->named.name[0]) names.insert(ascii(descriptor->named.name));
    ASSERT_GT(names.size(), 1600u);
    int missing = 0;
    for (const std::string& name : names) {
        const bool vector = endsWith(name, ".vgpb");
        for (const char* folder : kSizedFolders) {
            // A vector image has the same path on each of the four turns, so a missing one adds
            // four to the count. Only zero passes, so this changes nothing but the number shown.
            const std::string path = vector ? "svg/" + name : std::string(folder) + "/" + name;
            if (!pkg.count(path) && ++missing < 10) ADD_FAILURE() << path;
        }
    }
    EXPECT_EQ(missing, 0);
    // The icon font's licence beside the fonts' files.
    ASSERT_TRUE(pkg.count("MaterialIcons-LICENSE.txt"));
    EXPECT_NE(pkg.at("MaterialIcons-LICENSE.txt").find("Apache License"), std::string::npos);
}

TEST(DefaultSkin, EveryPictureDecodesAndNoIconIsBlank) {
    int pngs = 0, vectors = 0;
    // Night pictures are covered as well, since the loop goes through the whole package and not a
    // list of folders.
    for (const auto& [name, bytes] : package()) {
        if (endsWith(name, ".png")) {
            ++pngs;
            const auto surface = decodePng(bytes);
            ASSERT_TRUE(surface) << name;
            // The loops below leave out a border one pixel wide. A picture of width 2 would have
            // no pixel left inside it.
            ASSERT_GT(surface->width, 2) << name;
            // Something is drawn inside the border of every picture.
            int opaque = 0;
            // The border is left out because a nine-patch frame has its markers there; a frame
            // with nothing but markers would otherwise count as drawn.
            for (int y = 1; y < surface->height - 1; ++y)
                for (int x = 1; x < surface->width - 1; ++x) opaque += alphaAt(*surface, x, y) != 0;
            EXPECT_GT(opaque, 0) << name;
        } else if (endsWith(name, ".vgpb")) {
            ++vectors;
            graphics::VectorImage image;
            os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
            ASSERT_NO_THROW(graphics::VectorImage::load(image, stream)) << name;
            // Loading without an exception is not enough: an image with a single shape or none
            // fails as well.
            EXPECT_GT(image.shapes.count(), 1u) << name;
            EXPECT_GT(image.header.width, 0.0f) << name;
        }
    }
    // The bound is 5600, that is 1400 for each of the four sized folders. It is a sum over the
    // whole package, night pictures included, so it says nothing about any one folder.
    EXPECT_GT(pngs, 4 * 1400);
    EXPECT_GT(vectors, 100);
}

// POI numbers the package holds, as the "points" sections may name them:
// sorted and each once, as the parser searches them.
os::Vector<std::int32_t> poiNumbers() {
    // The same mark lies in several folders. The set keeps each number once and hands them out in
    // ascending order, which the parser's search depends on.
    std::set<std::int32_t> found;
    for (const auto& [name, bytes] : package()) {
        const auto slash = name.rfind('/');
        const std::string file = name.substr(slash == std::string::npos ? 0 : slash + 1);
        // The length test comes before file[3] is read. The shortest name that passes has 8
        // characters, such as poi3.png. The digit test keeps std::stoi, which throws when it finds
        // no number, away from names where "poi" is followed by something else; for poi12.png it
        // stops at the dot and gives 12.
        if (file.rfind("poi", 0) == 0 && file.size() > 7 &&
            std::isdigit(static_cast<unsigned char>(file[3])) && endsWith(file, ".png"))
            found.insert(std::stoi(file.substr(3)));
    }
    os::Vector<std::int32_t> numbers;
    for (std::int32_t n : found) numbers.pushBack(n);
    return numbers;
}

TEST(DefaultSkin, SkinFilesParse) {
    // One list for all ten files, gathered from every folder. A mark that only another folder
    // holds is therefore accepted here; LoadsWithNoMissingImageAndNoParserMessage parses with the
    // numbers the loaded skin itself provides.
    const os::Vector<std::int32_t> icons = poiNumbers();
    for (const char* folder : {"800x480x32", "480x800x32", "800x480x16", "320x240x32", "svg"})
        for (const char* file : {"day.skin", "night.skin"}) {
            const std::string path = std::string(folder) + "/" + file;
            graphics::SkinData data;
            const skin::testing::Outcome outcome = skin::testing::parseText(package().at(path), data, icons);
            // The path goes into the failure text because ten files run through this one line.
            EXPECT_EQ(outcome.kind, "") << path << ": " << ascii(outcome.message);
        }
}

TEST(DefaultSkin, FontsOpenAndDrawText) {
    std::unique_ptr<graphics::FontCache> fonts;
    // References into the static map, so the font bytes stay in place for as long as the streams
    // and the font cache may read them.
    const std::string& regular = package().at("Font.ttf");
    const std::string& bold = package().at("FontBD.ttf");
    ASSERT_NO_THROW(
        fonts = std::make_unique<graphics::FontCache>(
            new os::CMemoryInputStream(regular.data(), static_cast<std::uint32_t>(regular.size())),
            new os::CMemoryInputStream(bold.data(), static_cast<std::uint32_t>(bold.size()))));
    for (std::uint8_t b : {0, 1}) {
        graphics::FontDescriptor d;
        d.pixelSize = 16;
        d.bold = b;
        graphics::GlyphFont* font = fonts->get(d);
        ASSERT_NE(font, nullptr);
        graphics::Painter page = graphics::testing::white(80, 30);
        graphics::TextPen pen = graphics::testing::penOn(page);
        graphics::drawTextInBox(*font, pen, u"Menu", -1, graphics::Rect(0, 0, 80, 30), graphics::kTextCenter,
                                0xFF000000, 0, false, nullptr, 0x10000, nullptr, 0);
        // Counts the pixels that are no longer white, soft glyph edges included. The mask drops
        // alpha, so that only a change of colour counts.
        int inked = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 80; ++x) inked += (*page.target->pixel32(x, y) & 0xFFFFFF) != 0xFFFFFF;
        // A low bar that only tells drawn text from an empty box; a font that opens but has no
        // outlines for these letters fails here.
        EXPECT_GT(inked, 20) << "bold " << int(b);
    }
}

// --- Nine-patch frames ------------------------------------------------------

// The marker border as the frame code reads it: stretch runs on the top row
// and left column, the content run on the bottom row and right column.
struct Markers {
    // Both vectors and the four content values count from the first pixel inside the border: index
    // 0 is surface column or row 1. The content run includes its last pixel, and -1 means that no
    // marker was found on that side.
    std::vector<bool> stretchX, stretchY;
    int contentLeft = -1, contentRight = -1, contentTop = -1, contentBottom = -1;  // inner pixels
};

Markers readMarkers(const Surface& s) {
    Markers m;
    // The border takes one pixel on each side. A surface 12 wide gives 10 entries; one of width 2
    // or less gives none, as the loops then do not run.
    const int w = s.width - 2, h = s.height - 2;
    // Only alpha decides whether a pixel is a marker; its colour does not matter.
    for (int x = 0; x < w; ++x) m.stretchX.push_back(alphaAt(s, x + 1, 0) != 0);
    for (int y = 0; y < h; ++y) m.stretchY.push_back(alphaAt(s, 0, y + 1) != 0);
    for (int x = 0; x < w; ++x)
        if (alphaAt(s, x + 1, s.height - 1) != 0) {
            // The first marked pixel sets the left end and each later one moves the right end.
            // Marks at surface columns 5 to 20 give 4 and 19, and a gap between them would not be
            // noticed.
            if (m.contentLeft < 0) m.contentLeft = x;
            m.contentRight = x;
        }
    for (int y = 0; y < h; ++y)
        if (alphaAt(s, s.width - 1, y + 1) != 0) {
            // The same for the rows: the two ends are either both set or both -1, so testing
            // contentTop alone is enough.
            if (m.contentTop < 0) m.contentTop = y;
            m.contentBottom = y;
        }
    return m;
}

// Where destination pixel d of length out comes from in a source of runs:
// fixed pixels keep their size, stretching pixels share what is left.
std::vector<int> mapAxis(const std::vector<bool>& stretch, int out) {
    // Gives one source index for each destination pixel. With the flags no, yes, yes, no and out =
    // 9, two pixels are fixed and 7 are left for the two that stretch, which get 3 and 4. The
    // result is 0 1 1 1 2 2 2 2 3.
    const int n = static_cast<int>(stretch.size());
    const int stretching = static_cast<int>(std::count(stretch.begin(), stretch.end(), true));
    // Each stretching pixel gets at least one destination pixel. If out is too small for that, the
    // result is longer than out: the same four flags with out = 3 still give four entries. With
    // nothing to stretch the result is as long as the source.
    const int space = std::max(out - (n - stretching), stretching);
    std::vector<int> from;
    for (int i = 0; i < n; ++i) {
        int len = 1;
        if (stretch[i]) {
            // How many stretching pixels lie before this one, so k runs from 0 to stretching - 1.
            const int k = static_cast<int>(std::count(stretch.begin(), stretch.begin() + i, true));
            // The difference of two rounded running totals. Rounding each share by itself would
            // lose pixels, 3 + 3 for a space of 7; here the shares add up to the space exactly.
            // The division cannot be by zero, as this branch needs a stretching pixel.
            len = (k + 1) * space / stretching - k * space / stretching;
        }
        for (int j = 0; j < len; ++j) from.push_back(i);
    }
    return from;
}

// The frame's top-left corner pushes the caption colour; white without it.
Color captionColour(const Surface& s) {
    // The corner belongs to neither the stretch nor the content markers, which begin one pixel
    // further in, so it is free to carry a colour.
    const std::uint32_t p = *const_cast<Surface&>(s).pixel32(0, 0);
    return (p >> 24) ? p : 0xFFFFFFFF;
}

int luminance(std::uint32_t pixel) {
    // Red is the low byte, so the weights are 3 for red, 6 for green and 1 for blue, out of 10.
    // White gives 255 and pure red 76. Alpha is ignored.
    return static_cast<int>((pixel & 0xFF) * 3 + ((pixel >> 8) & 0xFF) * 6 + ((pixel >> 16) & 0xFF)) / 10;
}

// The montage sets these out six to a row, first by day and then by night. Their number, 30 now,
// should stay a multiple of six: only then do the night frames start on a row of their own, where
// the dark ground begins.
const char* const kFrameNames[] = {"sm_menu_button.png",
                                   "sm_menu_button_p.png",
                                   "sm_dialog_button.png",
                                   "sm_popup_menu_button.png",
                                   "np_list_first_item.png",
                                   "np_list_item.png",
                                   "np_list_item_p.png",
                                   "np_list_last_item.png",
                                   "np_editbox.png",
                                   "np_label_editbox.png",
                                   "np_text.png",
                                   "np_balloon_body.png",
                                   "dlg_title.png",
                                   "mb_header.png",
                                   "mb_body.png",
                                   "tm_ok.png",
                                   "tm_back_p.png",
                                   "np_group_box_header.png",
                                   "np_group_box_body.png",
                                   "np_progress_60.png",
                                   "np_combobox.png",
                                   "ds_radio_first.png",
                                   "ds_radio_middle_active.png",
                                   "np_kbrd_btn.png",
                                   "mb_status_bar.png",
                                   "mb_status_bar_spacer.png",
                                   "search_results_top.png",
                                   "route_widget_header.png",
                                   "route_widget_body.png",
                                   "mb_route_bg.png"};

TEST(DefaultSkin, FramesCarryContentAndStretchMarkers) {
    for (const char* folder : {"800x480x32", "800x480x32/night"})
        for (const char* name : kFrameNames) {
            const std::string path = std::string(folder) + "/" + name;
            ASSERT_TRUE(package().count(path)) << path;
            const auto s = decodePng(package().at(path));
            ASSERT_TRUE(s) << path;
            const Markers m = readMarkers(*s);
            // The right and bottom ends are set together with these two, so they need no check of
            // their own.
            EXPECT_GE(m.contentLeft, 0) << path;
            EXPECT_GE(m.contentTop, 0) << path;
            EXPECT_NE(std::find(m.stretchX.begin(), m.stretchX.end(), true), m.stretchX.end()) << path;
            EXPECT_NE(std::find(m.stretchY.begin(), m.stretchY.end(), true), m.stretchY.end()) << path;
            // The caption colour the corners give (white without them) stands out from the face.
            const int face = luminance(*s->pixel32(s->width / 2, s->height / 2));
            // Luminance runs from 0 to 255. A frame without a corner colour gets a white caption,
            // so its face has to be darker than 155 to pass.
            EXPECT_GT(std::abs(luminance(captionColour(*s)) - face), 100) << path;
        }
}

// Check boxes are frames too: the caption's content run and the stretching columns on
// the left, the box with its mark in a fixed part on the right.  A check button tells a
// press on the mark from one on the caption by the right margin, and draws its caption
// only into a picture with content markers.
TEST(DefaultSkin, CheckBoxesTakeTheCaptionLeftAndHoldTheMarkRight) {
    const char* const kCheckBoxes[] = {"ds_checkbox_off.png",         "ds_checkbox_off_p.png",
                                       "ds_checkbox_on.png",          "ds_checkbox_on_p.png",
                                       "ds_checkbox_classic_off.png", "ds_checkbox_classic_off_p.png",
                                       "ds_checkbox_classic_on.png",  "ds_checkbox_classic_on_p.png"};
    for (const char* folder : {"800x480x32", "800x480x32/night"}) {
        // Begun anew for each folder, so that day boxes are compared with day boxes and night
        // boxes with night boxes.
        std::map<std::string, std::vector<std::uint32_t>> boxes;
        for (const char* name : kCheckBoxes) {
            const std::string path = std::string(folder) + "/" + name;
            ASSERT_TRUE(package().count(path)) << path;
            const auto s = decodePng(package().at(path));
            ASSERT_TRUE(s) << path;
            const Markers m = readMarkers(*s);
            const int w = s->width - 2, h = s->height - 2;
            ASSERT_GE(m.contentLeft, 0) << path;
            ASSERT_GE(m.contentTop, 0) << path;
            // Inner columns outside the content run. With 60 inner columns and a content run that
            // ends at column 29, the right margin is 30.
            const int leftMargin = m.contentLeft, rightMargin = w - 1 - m.contentRight;
            // The margin is also the part where a press counts as one on the mark, so it must not
            // become too narrow to hit.
            EXPECT_GE(rightMargin, 24) << path;
            EXPECT_LT(leftMargin, rightMargin) << path;
            // Only the caption part stretches across; the box keeps its size.
            for (int x = 0; x < w; ++x)
                if (m.stretchX[static_cast<std::size_t>(x)]) {
                    EXPECT_LE(x, m.contentRight) << path;
                }
            EXPECT_NE(std::find(m.stretchY.begin(), m.stretchY.end(), true), m.stretchY.end()) << path;
            // The caption part is clear; the box sits in the margin and stays off the
            // stretching rows.
            int captionInk = 0, boxInk = 0;
            std::vector<std::uint32_t> box;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inked = alphaAt(*s, x + 1, y + 1) != 0;
                    // Columns up to contentRight belong to the caption, the rest to the box. The
                    // clear columns left of the content run count as caption too and must be
                    // empty.
                    if (x <= m.contentRight) {
                        captionInk += inked;
                    } else {
                        boxInk += inked;
                        if (inked) {
                            // A row that stretches is repeated when the button is higher than the
                            // picture, which would pull the box out of shape. Clear rows may be
                            // repeated freely.
                            EXPECT_FALSE(m.stretchY[static_cast<std::size_t>(y)]) << path << " row " << y;
                        }
                        // Clear pixels are stored as well, so two boxes whose marks have the same
                        // colours in different places still compare as different.
                        box.push_back(*s->pixel32(x + 1, y + 1));
                    }
                }
            EXPECT_EQ(captionInk, 0) << path;
            EXPECT_GT(boxInk, 200) << path;
            // Kept until the folder's eight pictures have been read; then each of the 28 pairs is
            // compared.
            boxes[name] = box;
            // The top-left corner gives the caption a colour of its own.
            EXPECT_NE(alphaAt(*s, 0, 0), 0u) << path;
        }
        // Checked, unchecked and pressed boxes all look different.
        for (std::size_t i = 0; i < std::size(kCheckBoxes); ++i)
            for (std::size_t j = i + 1; j < std::size(kCheckBoxes); ++j)
                EXPECT_NE(boxes[kCheckBoxes[i]], boxes[kCheckBoxes[j]])
                    << kCheckBoxes[i] << " " << kCheckBoxes[j];
    }
}

// --- The montage --------------------------------------------------------------

void blend(graphics::Painter& page, int x, int y, std::uint32_t src) {
    const std::uint32_t a = src >> 24;
    // A clear source pixel leaves the page as it is. Coordinates are not clipped, so callers have
    // to stay inside the page.
    if (a == 0) return;
    std::uint32_t& d = *page.target->pixel32(x, y);
    // Decoded pixels are premultiplied.
    std::uint32_t out = 0xFF000000u;
    // Only what shows through from the page is scaled by 255 - a, since the source colour already
    // contains its alpha. Half-covering white, 128 in each byte with alpha 128, gives 128 + 127 =
    // 255 on a white page. The result is always opaque.
    for (int shift = 0; shift < 24; shift += 8) {
        const std::uint32_t c = ((src >> shift) & 0xFF) + ((d >> shift) & 0xFF) * (255 - a) / 255;
        // Caps the sum, so that a source colour larger than its alpha cannot spill over into the
        // next channel.
        out |= std::min<std::uint32_t>(c, 255) << shift;
    }
    d = out;
}

// Draws a frame at the given size with the markers read from its own border, and returns how many
// of the pixels were not fully clear, for the caller to judge whether the frame is there.
int drawStretched(graphics::Painter& page, const Surface& s, int x0, int y0, int w, int h) {
    const Markers m = readMarkers(s);
    const auto cols = mapAxis(m.stretchX, w);
    const auto rows = mapAxis(m.stretchY, h);
    int drawn = 0;
    // The bounds come from the maps and not from w and h: a frame whose fixed part does not fit
    // gives more pixels than asked for, and one that cannot stretch may give fewer.
    for (int y = 0; y < static_cast<int>(rows.size()); ++y)
        for (int x = 0; x < static_cast<int>(cols.size()); ++x) {
            // The maps count inner pixels, so 1 is added to step over the marker border, which
            // must not appear in the drawing.
            const std::uint32_t p = *const_cast<Surface&>(s).pixel32(cols[x] + 1, rows[y] + 1);
            drawn += (p >> 24) != 0;
            blend(page, x0 + x, y0 + y, p);
        }
    return drawn;
}

TEST(DefaultSkin, MontageOfFramesAndIcons) {
    const std::vector<std::string> icons = {"sm_find.png",
                                            "sm_settings.png",
                                            "sm_show_on_map.png",
                                            "mb_zoom_in.png",
                                            "mb_zoom_out.png",
                                            "bm_prev_p.png",
                                            "bm_delete_atlas_p.png",
                                            "pm_friends_sms.png",
                                            "ds_checkbox_on.png",
                                            "ds_rating_stars_3.png",
                                            "np_download.png",
                                            "np_refresh_p.png",
                                            "mb_battery_50.png",
                                            "cm_go_to_alt.png",
                                            "pm_type_wagon.png",
                                            "weather_dull.png",
                                            "bm_add_waypoint.png",
                                            "mb_compass_180.png",
                                            "poi3.png",
                                            "poi5.png",
                                            "tex17.png",
                                            "cm_begin_route_single_d.png",
                                            "sm_key_set_p.png",
                                            "sm_map.png",
                                            "arr.png",
                                            "mb_menu.png",
                                            "mb_sound_on.png",
                                            "mb_satellites_connected.png",
                                            "mb_jam_green.png",
                                            "pm_type_pedestrain.png"};
    std::unique_ptr<graphics::FontCache> fonts;
    {
        const std::string& regular = package().at("Font.ttf");
        const std::string& bold = package().at("FontBD.ttf");
        fonts = std::make_unique<graphics::FontCache>(
            new os::CMemoryInputStream(regular.data(), static_cast<std::uint32_t>(regular.size())),
            new os::CMemoryInputStream(bold.data(), static_cast<std::uint32_t>(bold.size())));
    }
    graphics::FontDescriptor d;
    d.pixelSize = 15;
    d.bold = 1;
    graphics::GlyphFont* font = fonts->get(d);
    ASSERT_NE(font, nullptr);

    // A frame of 160 x 48 with 6 pixels of space on the left and right fills the cell's width;
    // below it 16 pixels stay free.
    constexpr int kCellW = 172, kCellH = 70, kColumns = 6;
    // Two looks of 30 frames in six columns make 10 rows, 5 by day and 5 by night. The division
    // rounds down, so it relies on the frames filling whole rows.
    const int frameRows = 2 * static_cast<int>(std::size(kFrameNames)) / kColumns;
    // Vector images drawn by the program's own renderer.
    const std::vector<std::string> vectors = {"camera_base.vgpb",   "dialog_button_power_off.vgpb",
                                              "event_7.vgpb",       "nm_find_history.vgpb",
                                              "poi_group-all.vgpb", "re_bubble.vgpb"};
    // The route markers and the cursor: pictures standing on a point, which
    // leave most of their square clear.
    const std::vector<std::string> markers = {"re_start.vgpb", "re_checkpoint.vgpb", "re_finish.vgpb",
                                              "re_cursor_white.vgpb", "re_cursor_black.vgpb"};
    // Rounded up, so that a last row which is only partly filled still gets its space: 41 pictures
    // need 7 rows.
    const int iconRows =
        (static_cast<int>(icons.size() + vectors.size() + markers.size()) + kColumns - 1) / kColumns;
    // The height has to hold every cell that the four loops below fill, because blend writes
    // without clipping. Pictures added to one of the lists are counted in iconRows by themselves;
    // a new list has to be added to that sum.
    graphics::Painter page = graphics::testing::white(kCellW * kColumns, kCellH * (frameRows + iconRows));
    // The night frames on a dark ground, as the night look is drawn.
    for (int y = kCellH * frameRows / 2; y < kCellH * frameRows; ++y)
        for (int x = 0; x < kCellW * kColumns; ++x) *page.target->pixel32(x, y) = 0xFF302420;

    // Runs on through all four loops, so each group starts in the cell after the last one of the
    // group before.
    int cell = 0;
    for (const char* folder : {"800x480x32", "800x480x32/night"})
        for (const char* name : kFrameNames) {
            const auto s = decodePng(package().at(std::string(folder) + "/" + name));
            ASSERT_TRUE(s) << name;
            // Column and row come from the running number: cell 7 is column 1 in row 1, and its
            // frame starts at (178, 76).
            const int x0 = (cell % kColumns) * kCellW + 6, y0 = (cell / kColumns) * kCellH + 6;
            const int w = 160, h = 48;
            // More than half of the area has to be painted, 3840 of 7680 pixels. A frame that is
            // only an outline does not pass.
            EXPECT_GT(drawStretched(page, *s, x0, y0, w, h), w * h / 2) << folder << "/" << name;
            const Markers m = readMarkers(*s);
            // The margin behind the content run keeps its source size, measured back from the
            // stretched edge. With 40 inner columns and a content run that ends at 33, the margin
            // is 6 and right becomes 154. This holds as long as the margin itself does not
            // stretch.
            const int right = w - (static_cast<int>(m.stretchX.size()) - 1 - m.contentRight);
            const int bottom = h - (static_cast<int>(m.stretchY.size()) - 1 - m.contentBottom);
            std::string caption = name;
            caption = caption.substr(0, caption.find('.'));
            // Keeps the end of a long name, where endings such as _p tell the states apart:
            // sm_popup_menu_button becomes opup_menu_button.
            if (caption.size() > 16) caption = caption.substr(caption.size() - 16);
            const std::u16string text(caption.begin(), caption.end());
            graphics::TextPen pen = graphics::testing::penOn(page);
            graphics::drawTextInBox(*font, pen, text.c_str(), -1,
                                    graphics::Rect(x0 + m.contentLeft, y0 + m.contentTop, x0 + right,
                                                   y0 + bottom),
                                    graphics::kTextCenter | graphics::kTextMiddle | graphics::kTextSingleLine,
                                    captionColour(*s), 0, false, nullptr, 0x10000, nullptr, 0);
            ++cell;
        }
    for (const std::string& name : icons) {
        const std::string path = "800x480x32/" + name;
        ASSERT_TRUE(package().count(path)) << path;
        const auto s = decodePng(package().at(path));
        ASSERT_TRUE(s) << path;
        const int x0 = (cell % kColumns) * kCellW + (kCellW - s->width) / 2;
        // Pictures higher than a cell, such as stacked frames, start at the cell's top and are cut
        // at its bottom. The width is not cut, so the pictures chosen for the list have to fit the
        // 172 pixels.
        const int y0 = (cell / kColumns) * kCellH + (kCellH - std::min(s->height, kCellH)) / 2;
        int drawn = 0;
        for (int y = 0; y < std::min(s->height, kCellH); ++y)
            for (int x = 0; x < s->width; ++x) {
                // The icons are drawn from their very edge, unlike the frames above. The check box
                // in the list therefore shows its marker border as well.
                const std::uint32_t p = *s->pixel32(x, y);
                drawn += (p >> 24) != 0;
                blend(page, x0 + x, y0 + y, p);
            }
        // At least about a quarter of the part that is shown has to be painted, so line icons pass
        // and nearly empty pictures do not.
        EXPECT_GT(drawn, s->width * std::min(s->height, kCellH) / 4) << name;
        ++cell;
    }
    for (const std::string& name : vectors) {
        const std::string& bytes = package().at("svg/" + name);
        graphics::VectorImage image;
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        graphics::VectorImage::load(image, stream);
        // Rendered at exactly the 48 x 48 that the loops below read; the two sizes have to be
        // changed together, along with the centring.
        std::unique_ptr<graphics::Bitmap> bmp(graphics::VectorImage::render(image, 48, 48, 0, 0.0f, 0.0f));
        ASSERT_TRUE(bmp) << name;
        const int x0 = (cell % kColumns) * kCellW + (kCellW - 48) / 2;
        const int y0 = (cell / kColumns) * kCellH + (kCellH - 48) / 2;
        int drawn = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 48; ++x) {
                const std::uint32_t p = *bmp->target->pixel32(x, y);
                drawn += (p >> 24) != 0;
                blend(page, x0 + x, y0 + y, p);
            }
        // The same quarter as for the bitmaps, here 576 of 2304 pixels.
        EXPECT_GT(drawn, 48 * 48 / 4) << name;
        ++cell;
    }
    for (const std::string& name : markers) {
        const std::string& bytes = package().at("svg/" + name);
        graphics::VectorImage image;
        os::CMemoryInputStream stream(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        graphics::VectorImage::load(image, stream);
        // Larger than the other vector images because much of the square stays clear; 64 still
        // leaves 3 pixels above and below in a cell 70 high.
        std::unique_ptr<graphics::Bitmap> bmp(graphics::VectorImage::render(image, 64, 64, 0, 0.0f, 0.0f));
        ASSERT_TRUE(bmp) << name;
        const int x0 = (cell % kColumns) * kCellW + (kCellW - 64) / 2;
        const int y0 = (cell / kColumns) * kCellH + (kCellH - 64) / 2;
        int drawn = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t p = *bmp->target->pixel32(x, y);
                drawn += (p >> 24) != 0;
                blend(page, x0 + x, y0 + y, p);
            }
        // A twentieth, 204 of 4096 pixels, in place of the quarter asked for above, which pictures
        // like these need not reach.
        EXPECT_GT(drawn, 64 * 64 / 20) << name;
        ++cell;
    }
    // Saved last, once all the cells are filled. An assertion that stops the test earlier leaves
    // no new montage behind, and an empty string returned by the save is a failure.
    EXPECT_NE(graphics::testing::saveForLooking(page, "default_skin_montage"), "");
}

}  // namespace
}  // namespace skin
