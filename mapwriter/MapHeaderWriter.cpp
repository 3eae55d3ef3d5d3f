/*
 * Builds map headers, their extensions, atlas index headers and container files as byte vectors.
 * Each fixed header appends its fields in ascending offset order to a fresh ByteSink and fills the
 * gaps with zeros, so a field's place depends on everything written before it. Atlas containers
 * take two steps: atlasContainer or atlasContainerOf returns a ContainerFile that the caller may
 * still change, and writeContainerFile turns it into bytes. The functions share no state.
 */
#include "mapwriter/MapHeaderWriter.h"

#include <stdexcept>
#include <utility>

#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

// A magic of another length would shift every field behind it, so it is refused before any byte
// goes out.
void magic4(ByteSink& out, const std::string& magic) {
    if (magic.size() != 4) throw std::invalid_argument("a magic has four bytes");
    out.ascii(magic);
}

// Fills with zeros up to an offset counted from the start of the sink; an offset already reached
// adds nothing. The check must come before the subtraction, which is unsigned and would wrap to a
// huge count.
void padTo(ByteSink& out, std::size_t offset) {
    if (out.size() > offset) throw std::logic_error("header fields out of order");
    out.zeros(offset - out.size());
}

}  // namespace

std::vector<std::uint8_t> writeMapHeader(const MapHeader& h) {
    ByteSink out;
    magic4(out, h.magic);
    out.u32(h.version);
    out.u32(h.dataSize);
    out.u32(h.stamp);
    // The stamp ends at 16, so bytes 16 to 19 become zero here.
    padTo(out, 20);
    out.i32(h.minX);
    out.i32(h.minY);
    out.i32(h.maxX);
    out.i32(h.maxY);
    out.u16(h.level);
    out.u16(h.secondLevel);
    out.u16(h.year);
    out.u8(h.month);
    out.u8(h.day);
    out.u32(h.titleRef);
    out.u32(h.descriptionRef);
    padTo(out, 60);
    out.u32(h.descriptionWordA);
    out.u32(h.descriptionWordB);
    out.u32(h.flags);
    out.u32(h.options);
    out.u32(h.language);
    out.u32(h.stringSection);
    out.u32(h.languageTable);
    out.u32(h.spatialIndex);
    out.u32(h.dataOffset);
    out.u32(h.crossingCountWidth);
    out.u32(h.recordOffsets);
    out.u32(h.table30);
    out.u16(h.conflictKind);
    out.u16(h.conflictKey);
    out.u32(h.tmcData);
    out.u32(h.thirdSpatialIndex);
    // The cast keeps the low half: 0x123456789 gives 0x23456789 at 120 and 1 at 124.
    out.u32(static_cast<std::uint32_t>(h.routingGraphOffset));
    out.u32(static_cast<std::uint32_t>(h.routingGraphOffset >> 32));
    padTo(out, kMapHeaderBytes);
    return out.data();
}

std::vector<std::uint8_t> writeMapHeaderExtension(const MapHeaderExtension& e) {
    // Offsets below are file offsets; the extension starts at 208.
    ByteSink out;
    // The sink counts from 0, so base is taken off each file offset: 216 becomes 8, and eight zero
    // bytes precede typeRecords.
    const std::size_t base = kMapHeaderBytes;
    padTo(out, 216 - base);
    out.u32(e.typeRecords);
    out.u32(e.typeRecordCount);
    padTo(out, 240 - base);
    out.u32(e.addressDirectory);
    padTo(out, 252 - base);
    out.u32(e.additionalSections);
    out.u32(e.decodingTables);
    padTo(out, 268 - base);
    out.u32(e.objectIdBase);
    padTo(out, 281 - base);
    out.u8(e.tableEncoding);
    padTo(out, 320 - base);
    for (std::uint8_t b : e.block) out.u8(b);
    // The block starts at 320 - 208 = 112 and adds 176 bytes, which makes 288. A block of another
    // length would be caught here.
    if (out.size() != kMapExtensionBytes) throw std::logic_error("extension size");
    return out.data();
}

std::vector<std::uint8_t> writeVectorMapFile(const MapHeader& header, const MapHeaderExtension& extension,
                                             std::size_t fileSize) {
    std::vector<std::uint8_t> file = writeMapHeader(header);
    const std::vector<std::uint8_t> ext = writeMapHeaderExtension(extension);
    file.insert(file.end(), ext.begin(), ext.end());
    // The file only grows: a fileSize of 10 leaves all 496 bytes in place.
    if (fileSize > file.size()) file.resize(fileSize, 0);
    return file;
}

std::vector<std::uint8_t> writeAtlasIndexHeader(const AtlasIndexHeader& h) {
    ByteSink out;
    magic4(out, h.magic);
    out.u16(h.version);
    out.u8(h.headerLength);
    out.u8(h.entryLength);
    out.u32(h.stamp);
    out.i32(h.minX);
    out.i32(h.minY);
    out.i32(h.maxX);
    out.i32(h.maxY);
    padTo(out, 32);
    out.u32(h.flags);
    padTo(out, 48);
    out.u32(h.mapCount);
    padTo(out, 116);
    out.u32(h.minimumLevel);
    padTo(out, kAtlasIndexHeaderBytes);
    return out.data();
}

namespace {

// Only the long form has room for word8; version 0 drops it.
void containerHeader(ByteSink& out, std::uint32_t version, std::uint32_t contentLength,
                     const std::string& magic, std::uint32_t word8) {
    magic4(out, magic);
    out.u32(version);
    if (version == 0) {
        out.u32(contentLength);
    } else {
        out.u32(word8);
        out.u32(contentLength);
        out.u32(0);
        out.u32(0);
    }
}

}  // namespace

std::vector<std::uint8_t> writeContainerHeader(std::uint32_t version, std::uint32_t contentLength,
                                               const std::string& magic) {
    ByteSink out;
    containerHeader(out, version, contentLength, magic, 0);
    return out.data();
}

std::vector<std::uint8_t> writeContainerFile(const ContainerFile& file) {
    // Must precede the cast below, which would keep just the low 32 bits of a longer size.
    if (file.content.size() > 0xFFFFFFFFu) throw std::invalid_argument("container content too long");
    ByteSink out;
    containerHeader(out, file.version, static_cast<std::uint32_t>(file.content.size()), file.magic,
                    file.ignoredWord8);
    out.bytes(file.content);
    for (std::uint32_t word : file.trailerWords) out.u32(word);
    out.bytes(file.trailingBytes);
    return out.data();
}

ContainerFile atlasContainer(AtlasIndexHeader index, const std::vector<std::vector<std::uint8_t>>& maps,
                             std::uint32_t version) {
    // index is a copy, so the caller's header keeps its own count.
    index.mapCount = static_cast<std::uint32_t>(maps.size());
    return atlasContainerOf(writeAtlasIndexHeader(index), maps, version);
}

ContainerFile atlasContainerOf(std::vector<std::uint8_t> index,
                               const std::vector<std::vector<std::uint8_t>>& maps, std::uint32_t version) {
    ContainerFile file;
    file.version = version;
    file.content = std::move(index);
    for (const std::vector<std::uint8_t>& map : maps) {
        if (file.content.size() > 0xFFFFFFFFu - map.size()) throw std::invalid_argument("container too long");
        // Taken before the map is appended, so the word is the map's start. A 156-byte index with
        // maps of 10 and 3 bytes gives the words 156 and 166 and a content of 169 bytes. An empty
        // map shares its word with the map after it.
        file.trailerWords.push_back(static_cast<std::uint32_t>(file.content.size()));
        file.content.insert(file.content.end(), map.begin(), map.end());
    }
    return file;
}

}  // namespace map::writer
