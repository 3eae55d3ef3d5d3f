// The mapheaders_fuzz corpus, made by the map file writer: bare map headers
// of the three kinds, containers of both forms around a map header with
// trailer words, and the refused forms (container version 5, another magic,
// a long form cut short, bounds out of order, a header cut in its bounds).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/MapHeaderWriter.h"

namespace map {
namespace {

namespace w = writer;
using Bytes = std::vector<std::uint8_t>;

w::MapHeader header(const char* magic) {
    w::MapHeader h;
    h.magic = magic;
    h.version = 21;
    h.dataSize = 208;
    h.stamp = 0x51A40001;
    h.minX = -0x100000;
    h.minY = -0x80000;
    h.maxX = 0x100000;
    h.maxY = 0x80000;
    h.level = 24;
    h.secondLevel = 12;
    h.year = 2026;
    h.month = 12;
    h.day = 16;
    h.descriptionWordA = 3;
    h.descriptionWordB = 4;
    h.flags = (1u << 21) | (1u << 24) | (1u << 25) | (1u << 27);
    h.language = 1033;
    h.conflictKind = 2;
    h.conflictKey = 9;
    return h;
}

Bytes container(std::uint32_t version, const Bytes& content, const char* magic = "GYM3") {
    w::ContainerFile c;
    c.version = version;
    c.magic = magic;
    c.content = content;
    c.trailerWords = {0, 1, 2};
    c.ignoredWord8 = 0xFFFFFFFF;
    return w::writeContainerFile(c);
}

testing::FuzzSeeds mapFileHeadersFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, Bytes bytes) { seeds.emplace_back(name, std::move(bytes)); };

    const Bytes vector = w::writeMapHeader(header("GYRM"));
    add("vector_map", vector);
    add("model_map", w::writeMapHeader(header("GY3d")));
    add("texture_map", w::writeMapHeader(header("GYRx")));
    w::MapHeader swapped = header("GYRM");
    swapped.minY = 1;
    swapped.maxY = -1;
    add("bounds_out_of_order", w::writeMapHeader(swapped));
    add("cut_in_bounds", Bytes(vector.begin(), vector.begin() + 30));

    add("container_v0", container(0, vector));
    add("container_v1", container(1, vector));
    add("container_v4", container(4, vector));
    add("container_v5", container(5, vector));
    add("container_other_magic", container(1, vector, "GYM2"));
    const Bytes longForm = container(2, vector);
    add("container_v2_cut", Bytes(longForm.begin(), longForm.begin() + 20));
    Bytes farLength = container(0, vector);
    farLength[8] = 0xF0;
    farLength[11] = 0x01;
    add("container_length_past_the_file", farLength);
    return seeds;
}

TEST(MapFileHeaders, FuzzSeedCorpusIsTheWritersHeaders) {
    testing::expectCommittedFuzzSeeds(__FILE__, "mapheaders_fuzz", mapFileHeadersFuzzSeeds());
}

}  // namespace
}  // namespace map
