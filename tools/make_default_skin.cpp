// Writes the program's default skin package from the program's own list of
// registered named images and the skin file writer that walks the parser's
// own name tables, so the package can never lack a file or an item the code
// asks for.
//
//   make_default_skin --regular DejaVuSans.ttf --bold DejaVuSans-Bold.ttf
//       --icons MaterialIcons-Regular.ttf --icon-codepoints _variables.scss
//       --icon-licence Apache-2.0 --out Orvalis.ys2
//   (one command line)
//
// The icons are the icon font's glyphs; its licence text goes into the
// package beside the fonts it covers.
// The package is written under a temporary name and renamed when complete.
#include <cstdint>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/route/LaneImages.h"
#include "graphics/skin/ImageSpec.h"
#include "mapwriter/SkinModelWriter.h"
#include "skin/testing/KbrdWriter.h"
#include "skin/testing/ZipStoreWriter.h"
#include "tools/skinmaker/MapLook.h"
#include "tools/skinmaker/RoadEventArt.h"
#include "tools/skinmaker/SkinArt.h"
#include "tools/skinmaker/WarningArt.h"
#include "tools/skinmaker/WaypointArt.h"

namespace {

namespace fs = std::filesystem;
using skin::testing::KbrdCell;
using skin::testing::KbrdKey;
using skin::testing::KbrdLayout;

// Sized folders hold the bitmaps; the scalable folder only the vector images
// and the skin files, since it wins every tie in the resolution ranking.
const char* const kSizedFolders[] = {"800x480x32", "480x800x32", "800x480x16", "320x240x32"};
const char* const kScalableFolder = "svg";

// The POI icon numbers the skin files name.
constexpr int kPoiCount = skin::maker::kMapLookIconCount;
const int kTextures[] = {3, 17, 22, 40};

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string ascii(const char16_t* name) {
    std::string out;
    for (; *name; ++name) {
        if (*name >= 0x80) throw std::runtime_error("registered image name is not ASCII");
        out += static_cast<char>(*name);
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

KbrdKey charKey(char16_t c, char16_t shifted) {
    return {0, 1, std::u16string(1, c), shifted ? std::u16string(1, shifted) : std::u16string(), u""};
}

// A key drawn from the keyboard images ("keyboard-NN") by its type.
KbrdKey imageKey(std::uint8_t type) { return {1, type, u"", u"", u""}; }
// A key drawn with its label: the sheet switch has no default image of its own.
KbrdKey labelKey(std::uint8_t type, const std::u16string& label) { return {0, type, u"", u"", label}; }

// The space bar: an image key that types a blank.
KbrdKey spaceKey() { return {1, 1, u" ", u"", u"sp"}; }

void addRow(KbrdLayout& layout, std::vector<std::vector<KbrdCell>>& sheet, const std::vector<KbrdKey>& keys,
            const std::vector<float>& widths = {}) {
    std::vector<KbrdCell> row;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        KbrdCell cell;
        cell.key = static_cast<std::int32_t>(layout.keys.size());
        if (i < widths.size()) cell.width = widths[i];
        row.push_back(cell);
        layout.keys.push_back(keys[i]);
    }
    sheet.push_back(row);
}

std::vector<KbrdKey> letters(const std::u16string& row) {
    std::vector<KbrdKey> keys;
    for (char16_t c : row) keys.push_back(charKey(c, static_cast<char16_t>(c - u'a' + u'A')));
    return keys;
}

std::vector<KbrdKey> plain(const std::u16string& row) {
    std::vector<KbrdKey> keys;
    for (char16_t c : row) keys.push_back(charKey(c, 0));
    return keys;
}

// Key types of the keyboard: 3 backspace, 9 and 10 caret left and right, 17
// sheet switch, 19 shift, 20 confirm.
constexpr std::uint8_t kBackspace = 3, kLeft = 9, kRight = 10, kSwitch = 17, kShift = 19, kConfirm = 20;

std::vector<skin::testing::KbrdHeight> heights() {
    return {{166, 0, 0, 40}, {60, 0, 0, 35}, {133, 0, 0, 45}};
}

std::string alphaLayouts() {
    KbrdLayout qwerty;
    qwerty.kind = 0;
    qwerty.language = 0x0409;
    qwerty.name = u"QWERTY v3";
    std::vector<std::vector<KbrdCell>> sheet;
    addRow(qwerty, sheet, letters(u"qwertyuiop"));
    addRow(qwerty, sheet, letters(u"asdfghjkl"));
    std::vector<KbrdKey> third = {imageKey(kShift)};
    for (const KbrdKey& k : letters(u"zxcvbnm")) third.push_back(k);
    third.push_back(imageKey(kBackspace));
    addRow(qwerty, sheet, third, {1.5f, 1, 1, 1, 1, 1, 1, 1, 1.5f});
    addRow(qwerty, sheet,
           {labelKey(kSwitch, u"12"), charKey(u',', 0), spaceKey(), charKey(u'.', 0), imageKey(kConfirm)},
           {1.5f, 1, 5, 1, 1.5f});
    qwerty.sheets.push_back(sheet);
    qwerty.heights = heights();

    KbrdLayout symbols;
    symbols.kind = 0;
    symbols.language = 0xFFFF;
    symbols.name = u"QWERTY v3";
    std::vector<std::vector<KbrdCell>> sym;
    addRow(symbols, sym, plain(u"1234567890"));
    addRow(symbols, sym, plain(u"@#$%&*-+()"));
    std::vector<KbrdKey> third2 = plain(u"!\"':;/?");
    third2.push_back(imageKey(kBackspace));
    addRow(symbols, sym, third2, {1, 1, 1, 1, 1, 1, 1, 1.5f});
    addRow(symbols, sym,
           {labelKey(kSwitch, u"ab"), charKey(u'_', 0), spaceKey(), charKey(u'=', 0), imageKey(kConfirm)},
           {1.5f, 1, 5, 1, 1.5f});
    symbols.sheets.push_back(sym);
    symbols.heights = heights();
    return skin::testing::writeKbrdFile({qwerty, symbols});
}

// Number entry: a digits pad; the keypad and the coordinate keyboard.
std::string otherLayouts() {
    KbrdLayout pad;
    pad.kind = 4;
    // Unnamed: the other layouts are read without a name filter, and a named layout is kept
    // only when its name equals the filter.
    std::vector<std::vector<KbrdCell>> sheet;
    addRow(pad, sheet, plain(u"123"));
    addRow(pad, sheet, plain(u"456"));
    addRow(pad, sheet, plain(u"789"));
    addRow(pad, sheet,
           {charKey(u'-', 0), charKey(u'0', 0), charKey(u'.', 0), imageKey(kBackspace), imageKey(kConfirm)});
    pad.sheets.push_back(sheet);
    pad.heights = heights();

    // Whole numbers of the keypad entry.
    KbrdLayout keypad;
    keypad.kind = 2;
    std::vector<std::vector<KbrdCell>> digits;
    addRow(keypad, digits, plain(u"123"));
    addRow(keypad, digits, plain(u"456"));
    addRow(keypad, digits, plain(u"789"));
    addRow(keypad, digits, {charKey(u'-', 0), charKey(u'0', 0), imageKey(kBackspace)});
    keypad.sheets.push_back(digits);
    keypad.heights = heights();

    // Coordinates: digits, the hemisphere letters and the degree, minute and
    // second marks, the caret keys and the key that moves to the other field.
    KbrdLayout coordinates;
    coordinates.kind = 3;
    std::vector<std::vector<KbrdCell>> degrees;
    addRow(coordinates, degrees, plain(u"789NS"));
    addRow(coordinates, degrees, plain(u"456EW"));
    addRow(coordinates, degrees, plain(u"123\u00b0'"));
    addRow(coordinates, degrees,
           {charKey(u'-', 0), charKey(u'0', 0), charKey(u'.', 0), charKey(u'"', 0), imageKey(kBackspace)});
    addRow(coordinates, degrees, {imageKey(kLeft), spaceKey(), imageKey(kRight), imageKey(kConfirm)},
           {1, 2, 1, 1});
    coordinates.sheets.push_back(degrees);
    coordinates.heights = heights();
    return skin::testing::writeKbrdFile({pad, keypad, coordinates});
}

struct Options {
    std::string regular;
    std::string bold;
    std::string icons;
    std::string iconCodepoints;
    std::string iconLicence;
    std::string out;
};

// The icon font's licence as the package carries it.
const char* const kIconLicenceEntry = "MaterialIcons-LICENSE.txt";

Options parseArguments(int argc, char** argv) {
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--regular")
            o.regular = argv[i + 1];
        else if (key == "--bold")
            o.bold = argv[i + 1];
        else if (key == "--icons")
            o.icons = argv[i + 1];
        else if (key == "--icon-codepoints")
            o.iconCodepoints = argv[i + 1];
        else if (key == "--icon-licence")
            o.iconLicence = argv[i + 1];
        else if (key == "--out")
            o.out = argv[i + 1];
        else
            throw std::runtime_error("unknown option " + key);
    }
    if (o.regular.empty() || o.bold.empty() || o.icons.empty() || o.iconCodepoints.empty() ||
        o.iconLicence.empty() || o.out.empty())
        throw std::runtime_error(
            "usage: make_default_skin --regular FILE --bold FILE --icons FILE --icon-codepoints FILE "
            "--icon-licence FILE --out FILE");
    return o;
}

void writePackage(const Options& options) {
    const fs::path out(options.out);
    const fs::path staging = out.string() + ".images";
    fs::remove_all(staging);
    fs::create_directories(staging);
    const skin::maker::IconFont icons(options.icons, options.iconCodepoints);
    skin::maker::ArtWriter art(staging.string(), icons);
    // The speed signs' figures come from the bold text face.
    const std::unique_ptr<skin::maker::IconFont> digits =
        skin::maker::openDigitFont(options.bold, staging.string());

    skin::testing::ZipStoreWriter zip;
    zip.addFile("Font.ttf", readFile(options.regular));
    zip.addFile("FontBD.ttf", readFile(options.bold));
    zip.addFile(kIconLicenceEntry,
                "The default skin's icons are glyphs of Material Icons (MaterialIcons-Regular.ttf),\n"
                "Copyright 2014-2020 Material Design Authors, under the Apache License 2.0:\n\n" +
                    readFile(options.iconLicence));
    zip.addFile("kbrd_layouts_alpha.dat", alphaLayouts());
    zip.addFile("kbrd_layouts_other.dat", otherLayouts());
    // The 3D objects: the halo ring, the cursor's arrow and the sky's dome.
    for (const map::writer::SkinModelFile& model : map::writer::kSkinModelFiles) {
        const std::vector<std::uint8_t> tins = map::writer::writeVersion0Drawing(model.model()).bytes;
        zip.addFile(model.name, std::string(tins.begin(), tins.end()));
    }

    // Bitmaps (drawn once, stored in every sized folder) and vector images,
    // from the registration list as it stands; a name registered twice gets
    // one file.
    std::map<std::string, std::string> day, night, vector;
    std::set<std::string> seen;
    for (const graphics::ImageSpec* descriptor : graphics::ImageSpec::ms_registeredImages) {
        const char16_t* wideName = descriptor->named.name;
        if (!wideName || !wideName[0]) continue;
        const std::string name = ascii(wideName);
        if (!seen.insert(name).second) continue;
        const int frames = descriptor->named.frames > 1 ? descriptor->named.frames : 1;
        if (endsWith(name, ".vgpb")) {
            const std::string warning = skin::maker::warningVectorSvg(icons, *digits, name);
            const std::string event = skin::maker::roadEventVectorSvg(icons, name);
            vector[name] = !warning.empty() ? warning
                           : !event.empty() ? event
                                            : skin::maker::vectorImageSvg(icons, name);
            continue;
        }
        day[name] = art.image(name, frames, false);
        if (skin::maker::isFrame(name)) night[name] = art.image(name, frames, true);
    }
    // The lanes gauge's pictures, which the skin names after their
    // directions: for every mask the lane's picture, the one without a
    // route, and the route's variant of each direction the mask holds.
    using Ink = skin::maker::ArtWriter::LaneInk;
    for (int mask = 1; mask <= app::LaneDescriptor::kDirections; ++mask) {
        const auto directions = static_cast<std::uint8_t>(mask);
        day[ascii(app::laneImageName({directions, 0}, false).c_str())] = art.lane(directions, Ink::Plain);
        day[ascii(app::laneImageName({directions, app::LaneDescriptor::kNoRoute}, false).c_str())] =
            art.lane(directions, Ink::NoRoute);
        for (int bit = 0; bit < 7; ++bit) {
            const auto route = static_cast<std::uint8_t>(1 << bit);
            if ((directions & route) == 0) continue;
            day[ascii(app::laneImageName({directions, route}, true).c_str())] = art.lane(route, Ink::Route);
        }
    }
    for (int n = 1; n <= kPoiCount; ++n) {
        const std::string name = "poi" + std::to_string(n) + ".png";
        day[name] = art.poiIcon(n);
    }
    // The waypoints' icons by type: the skin's numbered images "wp1" on.
    const std::unique_ptr<skin::maker::IconFont> characters =
        skin::maker::openSymbolCharacterFont(options.bold, staging.string());
    for (int type = 0; type < skin::maker::kWaypointIconCount; ++type)
        day[skin::maker::waypointIconName(type)] = art.waypointIcon(type, *characters);
    for (int type = 0; type < skin::maker::kWarningTypeIconCount; ++type)
        day["pm_warn_" + std::to_string(type) + ".png"] = art.warningTypeIcon(type);
    for (int type = 1; type <= skin::maker::kRoadEventTypeIconCount; ++type)
        day["pmevent_" + std::to_string(type) + ".png"] = art.roadEventTypeIcon(type);
    for (int i = 0; i < skin::maker::kPoiGroupPictureCount; ++i) {
        const int key = skin::maker::kPoiGroupPictures[i].key;
        day["poi_group-" + std::to_string(key) + ".png"] = art.poiGroupIcon(key);
    }
    for (int t : kTextures) {
        const std::string name = "tex" + std::to_string(t) + ".png";
        day[name] = art.texture(t);
    }
    const std::string brushes = art.brushes();
    const std::string daySkin = skin::maker::defaultSkinFile(false);
    const std::string nightSkin = skin::maker::defaultSkinFile(true);

    auto folderWithSkin = [&](const std::string& folder) {
        zip.addFolder(folder);
        zip.addFolder(folder + "/night");
        zip.addFile(folder + "/day.skin", daySkin);
        zip.addFile(folder + "/night.skin", nightSkin);
        zip.addFile(folder + "/brushes.png", brushes);
    };
    for (const char* folder : kSizedFolders) {
        folderWithSkin(folder);
        for (const auto& [name, bytes] : day) zip.addFile(std::string(folder) + "/" + name, bytes);
        for (const auto& [name, bytes] : night) zip.addFile(std::string(folder) + "/night/" + name, bytes);
    }
    folderWithSkin(kScalableFolder);
    for (const auto& [name, text] : vector) zip.addFile(std::string(kScalableFolder) + "/" + name, text);

    fs::remove_all(staging);
    fs::create_directories(out.parent_path().empty() ? fs::path(".") : out.parent_path());
    const std::string temporary = out.string() + ".part";
    zip.writeTo(temporary);
    fs::rename(temporary, out);
    std::cout << "make_default_skin: " << zip.entryCount() << " entries in " << out.string() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
    try {
        writePackage(parseArguments(argc, argv));
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "make_default_skin: " << e.what() << "\n";
        return 1;
    }
}
