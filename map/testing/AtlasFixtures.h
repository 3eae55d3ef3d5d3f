// Small atlases for the atlas tests, fuzz targets and benches: classic maps
// the format registry recognises, index records that match them, and files
// put under a device root with their folders.  Header-only, because the fuzz targets and benches link
// the writer but not the test support library.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/testing/TempDeviceRoot.h"
#include "base/text/String.h"
#include "mapwriter/AtlasIndexWriter.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map::testing {

// The fixtures' names are plain ASCII: each character is one code unit.
inline os::String asciiText(const std::string& text) {
    os::String out;
    for (char c : text) out.appendChar(static_cast<char16_t>(c));
    return out;
}
inline std::string asciiOf(const os::String& text) {
    std::string out;
    for (std::uint32_t i = 0; i < text.length(); ++i) out += static_cast<char>(text.c_str()[i]);
    return out;
}

// A classic vector map of `size` bytes, released 2024-03-day.
inline std::vector<std::uint8_t> classicVectorMap(std::uint32_t stamp, std::uint8_t day = 1,
                                                  std::uint32_t size = 600) {
    writer::MapHeader h;
    h.stamp = stamp;
    h.flags = writer::kClassicLayoutFlag;
    h.dataSize = size;
    h.level = 20;
    h.maxX = 100;
    h.maxY = 100;
    h.year = 2024;
    h.month = 3;
    h.day = day;
    return writer::writeVectorMapFile(h, writer::MapHeaderExtension{}, size);
}

// 2024-03-01 12:00:00 UTC: the last-write time the fixtures give the files
// of an atlas whose index is up to date, and the time its records hold.
inline constexpr std::int64_t kAtlasFileTime = 1709294400;

// The index's record of a file written at kAtlasFileTime.
inline writer::IndexFileRecord datedFileRecord(const std::string& name, std::size_t size, std::uint32_t check,
                                               std::uint32_t kind = 1, std::uint32_t mapOffset = 0) {
    writer::IndexFileRecord r;
    r.name = std::u16string(name.begin(), name.end());
    r.mapOffset = mapOffset;
    r.fileSize = static_cast<std::uint32_t>(size);
    r.checkValue = check;
    r.checkKind = kind;
    r.year = 2024;
    r.month = 3;
    r.day = 1;
    r.hour = 12;
    return r;
}

// The index's entry of a map released on the day of kAtlasFileTime.
inline writer::IndexMapEntry datedMapEntry(const std::string& name, std::uint32_t stamp,
                                           std::uint32_t mapOffset = 0) {
    writer::IndexMapEntry e;
    e.name = std::u16string(name.begin(), name.end());
    e.stamp = stamp;
    e.mapOffset = mapOffset;
    e.year = 2024;
    e.month = 3;
    e.day = 1;
    return e;
}

// The smallest index: one map and none of the optional sections.
inline writer::AtlasIndexDescription oneMapIndex() {
    writer::AtlasIndexDescription d;
    d.files = {{u"A.ym2", 0, 600, 7, 1, 2020, 1, 1, 0, 0, 0}};
    writer::IndexMapEntry a;
    a.name = u"A.ym2";
    d.entries = {a};
    d.tableA = {{1033}, {{{1033, u""}}}};
    d.languageTable = {{}, 1, {0xFFFF}, {{}}};
    return d;
}

// Writes the file at a path relative to the root ('/' separated), making
// the folders it lies in.
inline void putFile(const os::testing::TempDeviceRoot& root, const std::string& relative,
                    const std::string& bytes) {
    for (std::size_t slash = relative.find('/'); slash != std::string::npos;
         slash = relative.find('/', slash + 1)) {
        if (!root.existsOnHost(relative.substr(0, slash))) root.makeFolder(relative.substr(0, slash));
    }
    root.writeFile(relative, bytes);
}
inline void putFile(const os::testing::TempDeviceRoot& root, const std::string& relative,
                    const std::vector<std::uint8_t>& bytes) {
    putFile(root, relative, std::string(bytes.begin(), bytes.end()));
}

}  // namespace map::testing
