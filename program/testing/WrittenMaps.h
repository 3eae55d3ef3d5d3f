// Maps the map file writer made, for the tests of the program's map opening
// and index building: a small town (a classic map with one street and one
// cafe) and a 3D model map with one house on it.  Header-only; the tests
// that include it link the writer.
#pragma once

#include <cstdint>
#include <vector>

#include "map/atlas/Atlas.h"
#include "map/formats/MapFormatRegistry.h"
#include "map/formats/VectorMapClasses.h"
#include "mapwriter/ModelMapWriter.h"
#include "mapwriter/SmallMapWriter.h"
#include "mapwriter/TinsWriter.h"

namespace program::testing {

// The town's names are in English; stamp tells two towns apart.
inline std::vector<std::uint8_t> townMap(std::uint32_t stamp) {
    map::writer::SmallMapDescription d;
    d.language = 1033;
    d.country = u"Freedonia";
    d.cities = {u"Springfield"};
    d.streets = {{u"Main Street", 0, {{u"1", 1010, 2010}}}};
    d.pois = {{u"Cafe Luna", u"Cafe", 0x2A00, 1011, 2012, 0u, {}, {}}};
    d.coordinateBits = 24;
    d.indexes = true;
    std::vector<std::uint8_t> bytes = map::writer::writeSmallMap(d).file.bytes;
    for (int i = 0; i < 4; ++i) bytes[12 + i] = static_cast<std::uint8_t>(stamp >> (8 * i));
    return bytes;
}

// A model map whose drawing data holds one house: the map says it holds
// models, and the index entry it gets says so too.
inline std::vector<std::uint8_t> houseModelMap() {
    namespace w = map::writer;
    w::TinsContent s;
    s.version = 5;
    s.box = {-1000, -2000, 0, 1000, 2000, 0};
    s.precision = 31;
    s.bounds = {100, 200, 300, 400};
    s.levels = {w::tinsTreeLevel(s), w::tinsTreeLevel(s)};
    s.levelEntries = {{7, 8}};
    w::TinsModelContent house;
    house.id = 77;
    house.footprints = {{{10, 20}, {13, 24}}};
    s.models = std::vector<w::TinsModelContent>{house};
    w::MapHeader h = w::modelMapHeader(1);
    h.stamp = 0x3D0001;
    h.level = 0x0A11;
    return w::writeModelMap(h, w::writeTins(s).bytes);
}

// The map classes the program's set-up installs before it opens a map.
inline void installMapClasses() {
    map::registerVectorMapClasses();
    map::registerModelAndTextureMapClasses();
    map::registerAtlasClass();
}

}  // namespace program::testing
