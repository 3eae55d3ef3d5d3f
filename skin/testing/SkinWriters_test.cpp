/*
 * Checks the helpers that make test data: the zip writer, the deliberately false zips, the
 * keyboard layout writer, the package builder and the fake skin holder. Small outputs are compared
 * with bytes worked out by hand. Whole packages are stored under a temporary device root and read
 * back in two independent ways, by the unzip command and by os::ZipReader, so an error shared by
 * writer and reader would still show. Those tests need unzip, and one also zip, to be runnable
 * from the shell.
 */
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/streams/MemoryStreams.h"
#include "base/streams/Stream.h"
#include "base/streams/ZipReader.h"
#include "base/testing/TempDeviceRoot.h"
#include "graphics/codecs/PngFile.h"
#include "graphics/raster/core/PixelFormat.h"
#include "graphics/raster/core/Surface.h"
#include "graphics/skin/ImageSpec.h"
#include "skin/testing/EmptySkinProvider.h"
#include "skin/testing/FakeSkinHolder.h"
#include "skin/testing/HostileZip.h"
#include "skin/testing/KbrdWriter.h"
#include "skin/testing/SkinPackageBuilder.h"
#include "skin/testing/ZipStoreWriter.h"

namespace skin::testing {
namespace {

// "4B 42 52 44" -> the bytes; blanks are ignored.
std::string hex(const std::string& text) {
    // Digits pair up across blanks and line breaks, so the grouping in the expected strings is
    // free. A single digit left over at the end is dropped, and a pair that does not start with a
    // hex digit makes std::stoi throw.
    std::string out;
    std::string digits;
    for (char c : text) {
        if (c == ' ' || c == '\n') continue;
        digits += c;
        if (digits.size() == 2) {
            out += static_cast<char>(std::stoi(digits, nullptr, 16));
            digits.clear();
        }
    }
    return out;
}

// The status is -1 when the command could not be started or did not exit normally, so it cannot be
// mistaken for success.
struct Command {
    int status;
    std::string output;
};

// Runs a shell command; its exit status and what it printed.
Command run(const std::string& command) {
    Command r{-1, ""};
    // Error output is merged in so that a failing check can print the tool's own complaint. It
    // also means that a warning would spoil a comparison of the output.
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    // Chunks are appended by length, not as C strings, because unpacked files contain zero bytes.
    char buffer[4096];
    std::size_t got;
    while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) r.output.append(buffer, got);
    // pclose waits for the command and returns a wait status, not the exit code, which has to be
    // extracted from it.
    const int status = pclose(pipe);
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

// Reads until the stream returns 0, so the size need not be known: 70,000 bytes take at least 18
// rounds of 4,096.
std::string readAll(os::InputStream& stream) {
    std::string out;
    char buffer[4096];
    while (const std::uint32_t got = stream.read(buffer, sizeof buffer)) out.append(buffer, got);
    return out;
}

// Keeps the low byte of each unit, which is enough for the ASCII names used here.
std::string narrow(const os::String& s) {
    std::string out;
    for (std::uint32_t i = 0; i < s.length(); ++i) out += static_cast<char>(*s.charAt(i));
    return out;
}

// An entry that opens but is empty has data "", which keeps it apart from one that did not open.
struct Listed {
    std::string name;
    std::uint32_t size;
    std::string data;  // "<null>" when the entry did not open
};

// GoogleTest makes a new fixture object for each test, so root_ starts afresh every time, while
// anything static lives on for the whole process.
class PackageFiles : public ::testing::Test {
protected:
    // Writes the bytes into the device root under a name new to the process:
    // the file block cache knows files by path, across tests too.
    std::string store(const std::string& bytes) {
        // Static so that the count goes on from test to test; a member would start again at
        // p1.zip, a path the block cache may already know.
        static int serial = 0;
        const std::string name = "p" + std::to_string(++serial) + ".zip";
        root_.writeFile(name, bytes);
        return name;
    }

    // Every entry as os::ZipReader lists and opens it.
    std::vector<Listed> readBack(const std::string& bytes) {
        const std::string name = store(bytes);
        // The reader takes a device path, so the name gets a leading backslash; the shell commands
        // use the host path from hostOf instead.
        const std::u16string path = u"\\" + std::u16string(name.begin(), name.end());
        std::unique_ptr<os::ZipReader> zip(os::ZipReader::open(path.c_str()));
        std::vector<Listed> out;
        zip->beginEntries();
        os::ZipEntry entry;
        // One entry object is refilled in each round, so its name and size are copied into the
        // list before the next read.
        while (zip->readEntry(entry)) {
            std::unique_ptr<os::InputStream> stream(zip->openEntry(entry));
            out.push_back({narrow(entry.name), entry.size, stream ? readAll(*stream) : "<null>"});
        }
        return out;
    }

    // Info-ZIP's verdict on the bytes: unzip's test of every entry's CRC.
    Command unzipTest(const std::string& bytes) {
        // With -qq unzip prints nothing but problems, so the output is a usable failure message.
        // The quotes keep the shell from splitting the path.
        return run("unzip -tqq '" + root_.hostOf(store(bytes)) + "'");
    }

    os::testing::TempDeviceRoot root_;
};

// Every byte value, so that nothing is translated on the way.
std::string allBytes(std::size_t n) {
    std::string s;
    // Since 7 is odd, i * 7 runs through all 256 byte values in each block of 256. Adding i / 256
    // shifts every block, 0 first and then 1, so neighbouring blocks swapped or repeated by
    // mistake would show.
    for (std::size_t i = 0; i < n; ++i) s += static_cast<char>((i * 7 + i / 256) & 0xFF);
    return s;
}

// Numbers are little-endian in the expected bytes: the date field 2100 is 0x0021, month 1 shifted
// left by 5 plus day 1, with year 0 standing for 1980.
TEST_F(PackageFiles, ZipLayoutOfOneStoredEntry) {
    ZipStoreWriter zip;
    zip.addFile("a.txt", "hi");
    // Laid out by hand from the zip format: stored, version 1.0 needed, no
    // data descriptor, DOS date 1980-01-01, CRC-32 of "hi" = D8932AAC.
    const std::string expected = hex(
        "504B0304 0A00 0000 0000 0000 2100 AC2A93D8 02000000 02000000 0500 0000" + std::string("612E747874") +
        "6869"
        "504B0102 1400 0A00 0000 0000 0000 2100 AC2A93D8 02000000 02000000 0500 0000 0000 0000 0000 00000000"
        "00000000 612E747874"
        "504B0506 0000 0000 0100 0100 33000000 25000000 0000");
    // The end record's two sizes follow from the parts: the directory is 46 + 5 = 51 bytes (0x33)
    // and starts after 30 + 5 + 2 = 37 bytes (0x25).
    EXPECT_EQ(zip.bytes(), expected);
    // The data begins after the 30-byte local header and the 5 characters of the name.
    EXPECT_EQ(zip.dataOffset(0), 35u);
}

TEST_F(PackageFiles, InfoZipAndOurReaderReadWhatTheWriterWrote) {
    ZipStoreWriter zip;
    // At 70,000 bytes the entry is longer than a 16-bit size could express and than one read
    // buffer.
    zip.addFile("Font.ttf", allBytes(70000));
    // One folder is given without a trailing slash and one with it; both must be listed with
    // exactly one.
    zip.addFolder("800x480x32");
    zip.addFolder("800x480x32/night/");
    zip.addFile("800x480x32/day.skin", "Orvalis Skin Version 2\r\n");
    zip.addFile("800x480x32/night/poi12.png", SkinPackageBuilder::tinyPng());
    zip.addFile("empty.dat", "");
    const std::string bytes = zip.bytes();
    // Folders count as entries, so the skin file after one file and two folders has index 3.
    EXPECT_EQ(zip.dataOffset(3), bytes.find("Orvalis Skin"));

    const Command test = unzipTest(bytes);
    EXPECT_EQ(test.status, 0) << test.output;
    const std::string path = root_.hostOf(store(bytes));
    const Command names = run("unzip -Z1 '" + path + "'");
    // unzip -Z1 prints the stored names in archive order with their case kept, so "Font.ttf"
    // appears here as written.
    EXPECT_EQ(names.output,
              "Font.ttf\n800x480x32/\n800x480x32/night/\n800x480x32/day.skin\n800x480x32/night/poi12.png\n"
              "empty.dat\n");
    EXPECT_EQ(run("unzip -p '" + path + "' Font.ttf").output, allBytes(70000));
    const Command check = run("zip -T '" + path + "'");
    EXPECT_EQ(check.status, 0) << check.output;

    const std::vector<Listed> listed = readBack(bytes);
    // Stops the test on a wrong count, because the checks below index into the list.
    ASSERT_EQ(listed.size(), 6u);
    EXPECT_EQ(listed[0].name, "font.ttf");  // the reader lower-cases
    EXPECT_EQ(listed[0].size, 70000u);
    EXPECT_EQ(listed[0].data, allBytes(70000));
    EXPECT_EQ(listed[1].name, "800x480x32/");
    EXPECT_EQ(listed[2].name, "800x480x32/night/");
    EXPECT_EQ(listed[3].data, "Orvalis Skin Version 2\r\n");
    EXPECT_EQ(listed[4].data, SkinPackageBuilder::tinyPng());
    EXPECT_EQ(listed[5].size, 0u);
    EXPECT_EQ(listed[5].data, "");
}

// Name length and entry count are 16-bit fields in a zip, so 65,535 is the last value that fits in
// either; names with bytes outside ASCII are refused too.
TEST_F(PackageFiles, TheZipWriterRefusesWhatTheFormatCannotHold) {
    ZipStoreWriter zip;
    EXPECT_THROW(zip.addFile("", "x"), std::invalid_argument);
    EXPECT_THROW(zip.addFile("caf\xC3\xA9.png", "x"), std::invalid_argument);
    EXPECT_THROW(zip.addFile(std::string(65536, 'n'), "x"), std::invalid_argument);
    // The first accepted entry still gets 0, so the refused calls before it left nothing behind.
    EXPECT_EQ(zip.addFile(std::string(65535, 'n'), "x"), 0u);
    // Starts at 1 because one entry is already in; after the loop there are 65,535.
    for (std::size_t i = 1; i < 65535; ++i) zip.addFile("f", "");
    EXPECT_THROW(zip.addFile("one too many", ""), std::length_error);
    EXPECT_EQ(zip.entryCount(), 65535u);
}

// The false packages must differ from the honest one and from each other, be noticed by unzip
// where possible, and do no harm to the reader beyond the entry or directory they concern.
TEST_F(PackageFiles, EveryLieIsToldAndReadersSurviveIt) {
    ZipStoreWriter truthful;
    truthful.addFile("font.ttf", "font");
    truthful.addFolder("800x480x32");
    truthful.addFile("800x480x32/day.skin", "day skin text");
    const std::string honest = truthful.bytes();

    // The lies concern entry 2, the skin file, so the checks below expect trouble there and intact
    // data in entry 0.
    const std::vector<HostileZip> lies = everyLie(truthful, 2);
    ASSERT_EQ(lies.size(), 8u);
    std::set<std::string> distinct;
    for (std::size_t i = 0; i < lies.size(); ++i) {
        // The listing helper further down uses the enum value as an index into this vector, so the
        // order matters.
        EXPECT_EQ(static_cast<std::size_t>(lies[i].lie), i) << "in the order of ZipLie";
        EXPECT_NE(lies[i].bytes, honest) << lies[i].what;
        distinct.insert(lies[i].bytes);
        // Info-ZIP notices every lie but the long name, which the format allows.
        if (lies[i].lie != ZipLie::LongName) {
            EXPECT_NE(unzipTest(lies[i].bytes).status, 0) << lies[i].what;
        }
    }
    // A set drops duplicates, so equal sizes mean that no two lies produced the same bytes.
    EXPECT_EQ(distinct.size(), lies.size());
    EXPECT_EQ(truthful.bytes(), honest) << "the caller's package stays truthful";

    const auto listing = [&](ZipLie lie) { return readBack(lies[static_cast<std::size_t>(lie)].bytes); };
    // When the directory itself cannot be read, the package lists as empty; a lie about a single
    // entry leaves the list whole.
    EXPECT_TRUE(listing(ZipLie::DirectoryBeyondTheEnd).empty());
    EXPECT_TRUE(listing(ZipLie::CutInTheDirectory).empty());

    std::vector<Listed> l = listing(ZipLie::LocalHeaderBeyondTheEnd);
    // The name and size come from the directory, so the entry is still listed although its local
    // header cannot be reached.
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[0].data, "font");
    EXPECT_EQ(l[2].data, "<null>");

    l = listing(ZipLie::HugeDeclaredSize);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2].size, 0xFFFFFFF0u);
    EXPECT_EQ(l[2].data, "<null>");
    EXPECT_EQ(l[0].data, "font");

    // One byte short is as much a lie as four gigabytes: the entry is listed, not opened.
    l = listing(ZipLie::CutInTheEntry);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2].data, "<null>");
    EXPECT_EQ(l[0].data, "font");

    // The reader stops after the three entries that are really there, whatever count the end
    // record claims.
    EXPECT_EQ(listing(ZipLie::EntryCountBeyondTheEnd).size(), 3u);

    l = listing(ZipLie::LongName);
    // This lie adds an entry instead of changing entry 2, hence four, with the first three still
    // readable.
    ASSERT_EQ(l.size(), 4u);
    EXPECT_EQ(l[3].name, std::string(65535, 'n'));
    EXPECT_EQ(l[3].data, "long name");
    EXPECT_EQ(l[2].data, "day skin text");

    // The reader takes entries as stored: the deflated claim changes nothing
    // for it; what the bytes mean is for the reader of the file to judge.
    l = listing(ZipLie::Deflated);
    ASSERT_EQ(l.size(), 3u);
    EXPECT_EQ(l[2].data, "day skin text");

    // The valid indices are 0 to 2, so 3 is the first one out of range.
    EXPECT_THROW(tellLie(truthful, 3, ZipLie::HugeDeclaredSize), std::out_of_range);
}

TEST_F(PackageFiles, LiesAboutTheCountAreBoundedByTheFile) {
    // The end record of a file of about a hundred bytes declares 65,535 entries.
    ZipStoreWriter tiny;
    tiny.addFile("x", "y");
    const std::string bytes = tellLie(tiny, 0, ZipLie::EntryCountBeyondTheEnd);
    // The honest file takes 101 bytes: 32 for the local header, name and data, 47 for the
    // directory record and 22 for the end record.
    EXPECT_LT(bytes.size(), 128u);
    const std::string name = store(bytes);
    const std::u16string path = u"\\" + std::u16string(name.begin(), name.end());
    std::unique_ptr<os::ZipReader> zip(os::ZipReader::open(path.c_str()));
    // A directory record takes at least 46 bytes, so about 101 bytes can hold no more than two;
    // the reported count has to respect that and not the declared 65,535.
    EXPECT_LE(zip->beginEntries(), 2u);
    EXPECT_EQ(readBack(bytes).size(), 1u);
}

// --- Keyboard layout files ---------------------------------------------------

KbrdLayout sampleLayout() {
    // Covers one of each kind the format distinguishes: a character key and a labelled one, a
    // plain, an empty and a resized cell, an exact screen and an aspect. A change here must be
    // matched in the hand-made bytes below.
    KbrdLayout layout;
    layout.kind = 0;
    layout.language = 0x0409;
    layout.name = u"Q";
    layout.keys.push_back({0, 1, u"a", u"A", u""});
    layout.keys.push_back({1, 3, u"", u"", u"bs"});
    // Cells name keys by index, with -1 for none. A size left at its default is written as a
    // single 00, while 1.5 becomes 01 followed by the four bytes of the float.
    layout.sheets.push_back({{{0}, {-1}, {1, 1.5f, 2.0f}}});
    // An exact screen has aspect 0 and a width and height; the next record has an aspect and zeros
    // for the screen.
    layout.heights.push_back({0, 800, 480, 40});
    layout.heights.push_back({166, 0, 0, 35});
    return layout;
}

// The layout's bytes up to its height table, computed by hand.
const char* const kLayoutBody =
    "0100"                               // one layout
    "00 0904 01 5100"                    // kind 0, language 0x0409, name "Q"
    "0200"                               // two keys
    "00 01 01 6100 01 4100 00"           // character key "a"/"A", type 1, no label
    "01 03 00 00 02 62007300"            // image key, type 3 (backspace), label "bs"
    "0100 0100 0300"                     // one sheet, one row, three cells
    "00000000 00 00"                     // key 0, size 1 x 1
    "FFFFFFFF 00 00"                     // an empty cell
    "01000000 01 0000C03F 01 00000040";  // key 1, 1.5 wide, 2.0 high

TEST(KbrdWriter, WritesTheLayoutFileByteForByte) {
    // With no version given the file is version 3, whose height records hold four 32-bit numbers:
    // aspect, width, height and percent. 800 is 0x320 and so reads 20030000.
    EXPECT_EQ(writeKbrdFile({sampleLayout()}),
              hex(std::string("4B425244 03000000") + kLayoutBody +
                  "0200"
                  "00000000 20030000 E0010000 28000000"  // an exact 800 x 480 screen: 40 %
                  "A6000000 23000000"));                 // aspect 166: 35 %
    // Version 2 has no exact screens: aspect and percent only.
    EXPECT_EQ(writeKbrdFile({sampleLayout()}, 2), hex(std::string("4B425244 02000000") + kLayoutBody +
                                                      "0200 00000000 28000000 A6000000 23000000"));
    // Version 1: no signature and no height table.
    EXPECT_EQ(writeKbrdFile({sampleLayout()}, 1), hex(kLayoutBody));
    // A file of no layouts is valid too.
    EXPECT_EQ(writeKbrdFile({}), hex("4B425244 03000000 0000"));
}

// A text's length is stored in one byte and the number of keys in two, which sets the limits at
// 255 and 65,535. Texts and counts are refused with different exception types.
TEST(KbrdWriter, RefusesTextsAndCountsTheFormatCannotHold) {
    KbrdLayout layout = sampleLayout();
    layout.name = std::u16string(255, u'n');
    EXPECT_NO_THROW(writeKbrdFile({layout}));
    layout.name = std::u16string(256, u'n');
    EXPECT_THROW(writeKbrdFile({layout}), std::invalid_argument);
    // Starts again from a valid layout; with the overlong name still in place, the next call would
    // not test the key count alone.
    layout = sampleLayout();
    layout.keys.resize(65536);
    EXPECT_THROW(writeKbrdFile({layout}), std::length_error);
}

// --- The skin holder -----------------------------------------------------------

// Opens the skin file texts it was given; empty text: no file.
class TextProvider : public EmptySkinProvider {
public:
    std::string day;
    std::string night;
    std::vector<bool> asked;  // the day flag of every openSkinFile

    os::InputStream* openSkinFile(bool isDay) override {
        // Recorded before the text is looked at, so requests that find no file are counted as
        // well.
        asked.push_back(isDay);
        const std::string& text = isDay ? day : night;
        if (text.empty()) return nullptr;
        // Every call makes a new stream and hands it to the caller.
        return new os::CMemoryInputStream(text.data(), static_cast<std::uint32_t>(text.size()));
    }
};

TEST(FakeSkinHolder, HoldsASkinWhenTheWantedVariantHasAFile) {
    FakeSkinHolder holder;
    TextProvider provider;
    provider.day = "day";
    EXPECT_TRUE(holder.reload(provider));
    holder.setNight(true);
    EXPECT_TRUE(holder.isNight());
    EXPECT_FALSE(holder.reload(provider)) << "no night file";
    provider.night = "night";
    EXPECT_TRUE(holder.reload(provider));
    // The holder asks only for the variant its night flag selects and does not fall back to the
    // day file when the night file is missing.
    EXPECT_EQ(provider.asked, (std::vector<bool>{true, false, false}));
    EXPECT_EQ(holder.reloads(), 3);

    int seen = 0;
    // Returns true for the first call with this provider and false for the next, so the two checks
    // below show that the holder passes the result on.
    holder.setReload([&](graphics::SkinProvider& p) { return &p == &provider && ++seen == 1; });
    EXPECT_TRUE(holder.reload(provider));
    EXPECT_FALSE(holder.reload(provider));
    // Failed reloads count as much as successful ones, and so do those through a set function: 3 +
    // 2 = 5.
    EXPECT_EQ(holder.reloads(), 5);
    EXPECT_EQ(provider.asked.size(), 3u) << "a set reload replaces the default";

    holder.release();
    // A repeated release is counted again, not ignored.
    holder.release();
    EXPECT_EQ(holder.releases(), 2);
}

TEST(FakeSkinHolder, AScopedHolderIsCurrentForItsLifetimeOnly) {
    // Compared with whatever was current before, so the test does not depend on there being no
    // holder at the start.
    graphics::SkinHolderSeam* const before = graphics::SkinHolderSeam::current();
    {
        ScopedSkinHolder outer;
        EXPECT_EQ(graphics::SkinHolderSeam::current(), &outer.holder());
        {
            // The inner holder must put back the outer one, not clear the current holder, when its
            // block ends.
            ScopedSkinHolder inner;
            EXPECT_EQ(graphics::SkinHolderSeam::current(), &inner.holder());
        }
        EXPECT_EQ(graphics::SkinHolderSeam::current(), &outer.holder());
    }
    EXPECT_EQ(graphics::SkinHolderSeam::current(), before);
}

// --- Package builder -----------------------------------------------------------

TEST_F(PackageFiles, TheBuilderWritesAPackageOfTheDescribedFiles) {
    // The calls mix defaults, additions and replacements: the flag on the first resolution adds
    // its night folder, and skinFiles changes the contents of svg's two skins without adding
    // entries.
    SkinPackageBuilder package;
    package.resolution("800x480x32", true)
        .resolution("svg")
        .images("800x480x32", {"ds_warning.png", "poi12.png"})
        .image("800x480x32/night", "poi12.png")
        .file("icons", "readme.txt", "not a resolution")
        .skinFiles("svg", "svg day", "svg night")
        .rootFile("sky.y3o", "");
    EXPECT_TRUE(package.has("800x480x32/night/poi12.png"));

    const Command test = unzipTest(package.bytes());
    EXPECT_EQ(test.status, 0) << test.output;

    std::vector<std::string> names;
    std::vector<Listed> listed = readBack(package.bytes());
    for (const Listed& l : listed) names.push_back(l.name);
    // Twenty entries: seven in the root, five for the first resolution with its night folder, four
    // for svg, then three images and the readme. Root files come first even if named last in the
    // chain.
    ASSERT_EQ(listed.size(), 20u);
    EXPECT_EQ(names, (std::vector<std::string>{"font.ttf",
                                               "fontbd.ttf",
                                               "kbrd_layouts_alpha.dat",
                                               "kbrd_layouts_other.dat",
                                               "aura.y3o",
                                               "cursor.y3o",
                                               "sky.y3o",
                                               "800x480x32/",
                                               "800x480x32/night/",
                                               "800x480x32/day.skin",
                                               "800x480x32/night.skin",
                                               "800x480x32/brushes.png",
                                               "svg/",
                                               "svg/day.skin",
                                               "svg/night.skin",
                                               "svg/brushes.png",
                                               "800x480x32/ds_warning.png",
                                               "800x480x32/poi12.png",
                                               "800x480x32/night/poi12.png",
                                               "icons/readme.txt"}));
    for (const Listed& l : listed) {
        const bool folder = l.name.back() == '/';
        // Only folders and the deliberately empty sky.y3o may have size 0, so a default file
        // written without contents would fail here.
        EXPECT_EQ(l.size == 0, folder || l.name == "sky.y3o") << l.name;
    }
    EXPECT_EQ(listed[13].data, "svg day");
    EXPECT_EQ(listed[14].data, "svg night");
    // The first eight bytes are the signature and version 3, so the default layouts are written in
    // the newest form tested above.
    EXPECT_EQ(listed[2].data.substr(0, 8), hex("4B425244 03000000"));
    EXPECT_EQ(listed[3].data.substr(0, 8), hex("4B425244 03000000"));

    // Every image the builder makes decodes.
    os::CMemoryInputStream png(SkinPackageBuilder::tinyPng().data(),
                               static_cast<std::uint32_t>(SkinPackageBuilder::tinyPng().size()));
    std::unique_ptr<graphics::Surface> image(graphics::PngFile::read(png, nullptr, 1, graphics::Argb32));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->width, 2);
    EXPECT_EQ(image->height, 2);

    package.without("sky.y3o").without("800x480x32/night/").rootFile("Font.ttf", "other font");
    // The vector is filled a second time, so the names of the first listing must go.
    names.clear();
    listed = readBack(package.bytes());
    for (const Listed& l : listed) names.push_back(l.name);
    EXPECT_EQ(listed[0].data, "other font") << "replaced in place";
    EXPECT_EQ(std::count(names.begin(), names.end(), "sky.y3o"), 0);
    EXPECT_EQ(std::count(names.begin(), names.end(), "800x480x32/night/"), 0);
    // 20 - 2 = 18: the replaced font added no entry, and removing the night folder's entry did not
    // take its image along.
    EXPECT_EQ(names.size(), 18u);
}

TEST_F(PackageFiles, TheBuilderGivesEveryRegisteredImageAFile) {
    SkinPackageBuilder required;
    required.resolution("800x480x32").registeredImages("800x480x32", RegisteredImages::Required);
    SkinPackageBuilder all;
    all.resolution("800x480x32").registeredImages("800x480x32", RegisteredImages::All);

    std::set<std::string> registered;
    // The expected names are taken from the image registry itself, so a newly registered image is
    // covered without a change here. The set merges images that share a file name.
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        std::string name;
        // A descriptor may have no name, so the pointer is tested first; such images are skipped
        // below.
        for (const char16_t* c = descriptor->named.name; c && *c; ++c) name += static_cast<char>(*c);
        if (!name.empty()) registered.insert("800x480x32/" + name);
    }
    // Guards against a registry that is empty or only partly filled, in which case the loop over
    // the registered names would pass without checking much.
    ASSERT_GT(registered.size(), 1600u);

    std::set<std::string> requiredNames;
    for (const Listed& l : readBack(required.bytes())) requiredNames.insert(l.name);
    std::set<std::string> allNames;
    // Kept in a variable because the same bytes are listed first and given to unzip later.
    const std::string allBytes = all.bytes();
    for (const Listed& l : readBack(allBytes)) {
        allNames.insert(l.name);
        if (registered.count(l.name)) {
            EXPECT_EQ(l.data, SkinPackageBuilder::tinyPng()) << l.name;
        }
    }
    // Finds images that are missing; the size comparison after it finds entries that should not be
    // there.
    for (const std::string& name : registered) EXPECT_EQ(allNames.count(name), 1u) << name;
    // Besides the registered images: the root files, the folder entry and its three files.
    EXPECT_EQ(allNames.size(), registered.size() + 7 + 4);
    EXPECT_EQ(unzipTest(allBytes).status, 0);

    std::vector<std::string> optional;
    // A set is walked in sorted order, so the names come out alphabetically and can be compared
    // with a fixed list.
    for (const std::string& name : allNames) {
        if (!requiredNames.count(name)) optional.push_back(name);
    }
    EXPECT_EQ(optional, (std::vector<std::string>{"800x480x32/np_bk_dlg.png", "800x480x32/np_bk_kbrd.png",
                                                  "800x480x32/weather_provider_logo_small.png"}));
    // Spot checks by name that these images are in the smaller package as well, not just in the
    // full one.
    for (const char* name :
         {"800x480x32/ds_warning.png", "800x480x32/splash_bg.png", "800x480x32/default_flag.png"}) {
        EXPECT_EQ(requiredNames.count(name), 1u) << name;
    }
}

}  // namespace
}  // namespace skin::testing
