/*
 * Collects package entries in memory and turns them into a zip on request. Everything added goes
 * through put, which keeps files_ in first-added order and where_ as the index from path to
 * position, and the two must always agree. The constructor supplies the root files, so a test
 * starts from those and adds, replaces or drops entries by chained calls. Each call of writer
 * builds a new archive from the entries as they stand, so the builder can go on changing
 * afterwards.
 */
#include "skin/testing/SkinPackageBuilder.h"

#include <cstddef>

#include "base/streams/FileStreams.h"
#include "graphics/skin/ImageSpec.h"
#include "skin/testing/KbrdWriter.h"

namespace skin::testing {

namespace {

// Made with zlib and checked with libpng: 2 x 2 RGBA pixels.
const unsigned char kTinyPng[] = {0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00,
                                  0x0D, 0x49, 0x48, 0x44, 0x52, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00,
                                  0x00, 0x02, 0x08, 0x06, 0x00, 0x00, 0x00, 0x72, 0xB6, 0x0D, 0x24,
                                  0x00, 0x00, 0x00, 0x14, 0x49, 0x44, 0x41, 0x54, 0x78, 0xDA, 0x63,
                                  0x50, 0x70, 0x68, 0xF8, 0xFF, 0xE1, 0x80, 0xC0, 0x7F, 0x06, 0x18,
                                  0x03, 0x00, 0x4D, 0x54, 0x09, 0x3D, 0x56, 0x91, 0x69, 0x9A, 0x00,
                                  0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};

// One QWERTY row on one sheet: enough for the program to accept the layout.
std::string alphaLayouts() {
    KbrdLayout layout;
    layout.kind = 0;
    layout.language = 0x0409;
    layout.name = u"QWERTY v3";
    std::vector<KbrdCell> row;
    for (char16_t c : std::u16string(u"qwertyuiop")) {
        const std::u16string lower(1, c);
        const std::u16string upper(1, static_cast<char16_t>(c - u'a' + u'A'));
        // The key is appended on the next line, so the current size is its index: 'q' gets 0 and
        // 'p' gets 9. Swapping the two lines would make each cell point one key too far.
        row.push_back({static_cast<std::int32_t>(layout.keys.size())});
        layout.keys.push_back({0, 1, lower, upper, u""});
    }
    layout.sheets.push_back({row});
    // An aspect of 166 fits a screen of 800 x 480 (80000 / 480, fraction dropped), with the
    // keyboard at 40 percent of its height. The two zeros are the exact screen size, which is not
    // written for a nonzero aspect.
    layout.heights.push_back({166, 0, 0, 40});
    return writeKbrdFile({layout});
}

// The digits pad that number entry uses.
std::string otherLayouts() {
    KbrdLayout layout;
    layout.kind = 4;
    std::vector<KbrdCell> row;
    for (char16_t c = u'0'; c <= u'9'; ++c) {
        row.push_back({static_cast<std::int32_t>(layout.keys.size())});
        layout.keys.push_back({0, 1, std::u16string(1, c), u"", u""});
    }
    layout.sheets.push_back({row});
    // With no heights given, the default version still writes a height count of 0.
    return writeKbrdFile({layout});
}

// An empty folder stands for the package root: "sky.y3o" must not become "/sky.y3o", which would
// be a different entry.
std::string joined(const std::string& folder, const std::string& name) {
    return folder.empty() ? name : folder + "/" + name;
}

}  // namespace

const std::vector<std::string>& SkinPackageBuilder::requiredRootFiles() {
    static const std::vector<std::string> kNames = {
        "Font.ttf",   "FontBD.ttf", "kbrd_layouts_alpha.dat", "kbrd_layouts_other.dat", "aura.y3o",
        "cursor.y3o", "sky.y3o"};
    return kNames;
}

const std::vector<std::string>& SkinPackageBuilder::requiredTextures() {
    static const std::vector<std::string> kNames = {"tex3.png", "tex17.png", "tex22.png", "tex40.png"};
    return kNames;
}

const std::string& SkinPackageBuilder::tinyPng() {
    // The length is passed because the picture contains zero bytes, and a string built from the
    // pointer alone would stop at the first.
    static const std::string kBytes(reinterpret_cast<const char*>(kTinyPng), sizeof kTinyPng);
    return kBytes;
}

SkinPackageBuilder::SkinPackageBuilder() {
    rootFile("Font.ttf", "regular font placeholder");
    rootFile("FontBD.ttf", "bold font placeholder");
    rootFile("kbrd_layouts_alpha.dat", alphaLayouts());
    rootFile("kbrd_layouts_other.dat", otherLayouts());
    rootFile("aura.y3o", "aura model placeholder");
    rootFile("cursor.y3o", "cursor model placeholder");
    rootFile("sky.y3o", "sky model placeholder");
}

void SkinPackageBuilder::put(const std::string& path, const std::string& bytes, bool folder) {
    const auto found = where_.find(path);
    if (found != where_.end()) {
        // Only the bytes change: the entry keeps its place in the archive and its folder mark.
        files_[found->second].bytes = bytes;
        return;
    }
    // Must come before the push_back, while the size is still the position the new entry will get.
    where_.emplace(path, files_.size());
    files_.push_back({path, bytes, folder});
}

SkinPackageBuilder& SkinPackageBuilder::rootFile(const std::string& name, const std::string& bytes) {
    put(name, bytes, false);
    return *this;
}

// Calling this again for the same folder puts the placeholder texts and picture back, so skinFiles
// has to come after it.
SkinPackageBuilder& SkinPackageBuilder::resolution(const std::string& folder, bool nightFolder) {
    put(folder + "/", "", true);
    if (nightFolder) put(folder + "/night/", "", true);
    put(folder + "/day.skin", "day skin of " + folder + "\n", false);
    put(folder + "/night.skin", "night skin of " + folder + "\n", false);
    put(folder + "/brushes.png", tinyPng(), false);
    return *this;
}

SkinPackageBuilder& SkinPackageBuilder::skinFiles(const std::string& folder, const std::string& day,
                                                  const std::string& night) {
    put(folder + "/day.skin", day, false);
    put(folder + "/night.skin", night, false);
    return *this;
}

SkinPackageBuilder& SkinPackageBuilder::file(const std::string& folder, const std::string& name,
                                             const std::string& bytes) {
    put(joined(folder, name), bytes, false);
    return *this;
}

SkinPackageBuilder& SkinPackageBuilder::images(const std::string& folder,
                                               const std::vector<std::string>& names) {
    for (const std::string& n : names) image(folder, n);
    return *this;
}

SkinPackageBuilder& SkinPackageBuilder::registeredImages(const std::string& folder, RegisteredImages which) {
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        const char16_t* name = descriptor->named.name;
        if (!name || !name[0]) continue;
        if (which == RegisteredImages::Required && descriptor->named.required == 0) continue;
        // Registered names are ASCII; the zip writer refuses anything else.
        std::string ascii;
        // A unit outside ASCII becomes 0x80, so it stays outside ASCII. A plain cast could turn it
        // into an ordinary letter: 0x0141 would become 0x41, an 'A'.
        for (; *name; ++name) ascii += static_cast<char>(*name < 0x80 ? *name : 0x80);
        image(folder, ascii);
    }
    return *this;
}

// Removes exactly one entry, and an unknown path changes nothing. Dropping "800x480x32/" leaves
// the files inside that folder in place.
SkinPackageBuilder& SkinPackageBuilder::without(const std::string& path) {
    const auto found = where_.find(path);
    if (found == where_.end()) return *this;
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(found->second));
    // The erase moves each later entry down by one, so the index is rebuilt from scratch. With old
    // positions, put would overwrite the bytes of the wrong entry.
    where_.clear();
    for (std::size_t i = 0; i < files_.size(); ++i) where_.emplace(files_[i].path, i);
    return *this;
}

bool SkinPackageBuilder::has(const std::string& path) const { return where_.count(path) != 0; }

ZipStoreWriter SkinPackageBuilder::writer() const {
    ZipStoreWriter zip;
    for (const File& f : files_) {
        if (f.folder) {
            zip.addFolder(f.path);
        } else {
            zip.addFile(f.path, f.bytes);
        }
    }
    return zip;
}

void writeDeviceFile(const char16_t* devicePath, const std::string& bytes) {
    os::FileOutputStream out(devicePath, true);
    // The length is passed as 32 bits, so the bytes must stay below 4 GiB.
    out.write(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
    out.flush();
    out.close();
}

}  // namespace skin::testing
