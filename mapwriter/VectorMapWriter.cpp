/*
 * Assembles a whole vector map file in one growing buffer. Space for the header and its extension
 * is reserved first, so the buffer's size at any moment is the file position of the next section.
 * Sections are appended in a fixed order, and their positions go into the header, the extension,
 * the returned file description or words of earlier sections. The real header is written last,
 * over the reserved space, when all positions are known. The smaller functions produce the
 * decoding tables and the additional records that this assembly places.
 */
#include "mapwriter/VectorMapWriter.h"

#include <algorithm>
#include <stdexcept>

#include "mapwriter/BitSink.h"
#include "mapwriter/ByteSink.h"

namespace map::writer {

namespace {

bool isDirectoryTable(std::uint32_t id) { return id >= 12 && id <= 15; }

// The smallest code each encoding can carry, for the ids nobody described.
const PrefixCode& minimalCode() {
    // Two one-bit codes, for the values 0 and 1. Built once and kept, so the returned reference
    // stays valid.
    static const PrefixCode code = PrefixCode::fromLengths({{0, 1}, {1, 1}});
    return code;
}

void padTo4(ByteSink& out) {
    while (out.size() % 4 != 0) out.u8(0);
}

}  // namespace

// Gives both the choice and the order of the tables in the stream. The short list leaves out 12 to
// 15 even when directoryTables is set, but 16 and 30 can still follow it.
std::vector<std::uint32_t> decodingTableIds(const DecodingTables& tables) {
    std::vector<std::uint32_t> ids = {1, 3, 5, 6, 7, 8, 9, 10};
    if (!tables.shortList && tables.directoryTables) ids.insert(ids.end(), {12, 13, 14, 15});
    if (tables.table16) ids.push_back(16);
    if (tables.table30) ids.push_back(30);
    return ids;
}

std::vector<std::uint8_t> writeDecodingTables(const DecodingTables& tables) {
    BitSink out;
    for (std::uint32_t id : decodingTableIds(tables)) {
        const auto found = tables.tables.find(id);
        // An id without an entry still takes its place in the stream; skipping it would shift
        // every table after it.
        const DecodingTable table = found != tables.tables.end() ? found->second : DecodingTable{};
        const PrefixCode& code = table.code ? *table.code : minimalCode();
        if (isDirectoryTable(id)) {
            if (table.fixed)
                PrefixCode::writeFixed(out, tables.encoding, table.fixedCount);
            else
                code.writeCodedWithFlag(out, tables.encoding);
        } else {
            // The fixed form exists only where a flag can announce it, so asking for it elsewhere
            // is an error.
            if (table.fixed) throw std::invalid_argument("only tables 12 to 15 have the fixed form");
            code.writeEncoded(out, tables.encoding);
        }
        out.alignToByte();
    }
    return out.bytes();
}

std::vector<std::uint8_t> writeAdditionalInfo(const AdditionalInfo& info, std::uint32_t headerPosition) {
    BitSink out;
    for (char c : {'Y', 'R', 'A', 'I'}) out.put(static_cast<std::uint8_t>(c), 8);
    out.put(info.a, 5);
    out.put(info.b, 5);
    // Present only from a = 5 on, so a reader has to look at a before it can find n.
    if (info.a >= 5) out.put(info.c, 5);
    out.put(info.n, 5);
    for (std::uint32_t position : info.positions) {
        // Stored as the distance back from the header: position 900 with the header at 1000 gives
        // 100, which needs n of at least 7. A position one past the header wraps to 0xFFFFFFFF and
        // is refused for any n below 32.
        const std::uint32_t stored = headerPosition - position;
        if (bitWidth(stored) > info.n) throw std::invalid_argument("offset wider than n bits");
        out.put(stored, info.n);
    }
    for (std::uint8_t width : info.widths) out.put(width, 5);
    out.alignToByte();
    return out.bytes();
}

std::vector<std::uint8_t> writeAdditionalSectionsRecord(const std::array<std::uint32_t, 8>& words) {
    ByteSink out;
    for (std::uint32_t word : words) out.u32(word);
    return out.data();
}

VectorMapFile writeVectorMap(const VectorMapDescription& description) {
    // Working copies: positions, flags and tables are filled in below while the description stays
    // as given.
    MapHeader header = description.header;
    MapHeaderExtension extension = description.extension;
    DecodingTables tables = description.tables;
    VectorMapFile file;

    ByteSink body;
    body.zeros(kMapHeaderBytes + kMapExtensionBytes);

    if (description.texts) {
        const VectorMapTexts& texts = *description.texts;
        const PrefixCode* second = texts.second ? &*texts.second : nullptr;
        const StringSection section =
            StringSectionWriter(texts.code, second).write(texts.main, texts.further, texts.translationBound);
        padTo4(body);
        file.stringSection = static_cast<std::uint32_t>(body.size());
        // Relative to the string section, unlike stringSection itself, which is a file position.
        file.languageTable = section.languageTableOffset;
        body.bytes(section.bytes);
        header.stringSection = file.stringSection;
        header.languageTable = section.languageTableOffset;
        // The codes that packed the texts must be in the table stream, so they go in before it is
        // written. Tables the caller described take precedence, and without a second code table 3
        // repeats the main one.
        if (!tables.tables.count(1)) tables.tables[1].code = texts.code;
        if (!tables.tables.count(3)) tables.tables[3].code = second ? *second : texts.code;
    }

    // Derived from what is really written, whatever the caller had set.
    tables.directoryTables =
        description.addressDirectory.has_value() || description.addressTables.has_value();
    // The records are written together with their header, so without it they would be dropped
    // silently.
    if (description.objectRecords && !description.objectTable)
        throw std::invalid_argument("object records need their table header");
    if (description.typeTable && description.typeTable->size() < 2)
        throw std::invalid_argument("a type table section starts with its 16-bit count");
    // The section's position is known only below; any non-zero word says
    // table 30 is in the stream.
    tables.table30 = header.table30 != 0 || description.typeTable.has_value();
    // Both flags are set anew from the tables, so the header agrees with the stream.
    header.flags &= ~(kShortTableListFlag | kTable16Flag);
    if (tables.shortList) header.flags |= kShortTableListFlag;
    if (tables.table16) header.flags |= kTable16Flag;
    padTo4(body);
    file.decodingTables = static_cast<std::uint32_t>(body.size());
    body.bytes(writeDecodingTables(tables));
    extension.decodingTables = file.decodingTables;

    std::vector<std::uint8_t> typeRecords = description.typeRecords;
    // The object table's position is kept in a type record, so a single zeroed one is made up when
    // none were given.
    if (typeRecords.empty() && description.objectTable) typeRecords.assign(10, 0);
    if (!typeRecords.empty()) {
        if (typeRecords.size() % 10 != 0) throw std::invalid_argument("type records are 10 bytes each");
        padTo4(body);
        file.typeRecords = static_cast<std::uint32_t>(body.size());
        body.bytes(typeRecords);
        extension.typeRecords = file.typeRecords;
        extension.typeRecordCount = static_cast<std::uint32_t>(typeRecords.size() / 10);
    }

    std::optional<std::array<std::uint8_t, 64>> directory = description.addressDirectory;
    if (description.addressTables) {
        padTo4(body);
        file.addressTables = static_cast<std::uint32_t>(body.size());
        // The tables are told their file position and so must be placed first. The descriptor that
        // comes back replaces any given in the description.
        const AddressDirectoryBlock block =
            writeAddressDirectory(*description.addressTables, file.addressTables);
        body.bytes(block.tables);
        directory = block.descriptor;
    }

    if (directory) {
        padTo4(body);
        file.addressDirectory = static_cast<std::uint32_t>(body.size());
        body.bytes(std::vector<std::uint8_t>(directory->begin(), directory->end()));
        extension.addressDirectory = file.addressDirectory;
    }

    // The three indexes are found through words of this record, so any one of them brings it
    // about.
    if (description.additionalSections || description.kindIndex || description.nameIndex ||
        description.nameSearch) {
        padTo4(body);
        file.additionalSections = static_cast<std::uint32_t>(body.size());
        std::array<std::uint32_t, 8> words =
            description.additionalSections ? *description.additionalSections : std::array<std::uint32_t, 8>{};
        // The info follows the record directly, and eight words are 32 bytes, so this is its
        // distance from the record's start. It replaces the caller's word.
        if (description.additionalInfo) words[4] = 32;
        body.bytes(writeAdditionalSectionsRecord(words));
        extension.additionalSections = file.additionalSections;
        if (description.additionalInfo) {
            file.additionalInfo = static_cast<std::uint32_t>(body.size());
            // The info's own position is the point its stored offsets are measured back from.
            body.bytes(writeAdditionalInfo(*description.additionalInfo, file.additionalInfo));
        }
        if (description.kindIndex) {
            padTo4(body);
            file.kindIndex = static_cast<std::uint32_t>(body.size());
            body.bytes(*description.kindIndex);
            // A distance from the record, not a file position: with the record at 400 and the
            // index at 440, word 3 becomes 40. The patches below work the same way on words 6, 5
            // and 7.
            body.patchU32(file.additionalSections + 12, file.kindIndex - file.additionalSections);
        }
        if (description.nameIndex) {
            padTo4(body);
            file.nameIndex = static_cast<std::uint32_t>(body.size());
            body.bytes(*description.nameIndex);
            body.patchU32(file.additionalSections + 24, file.nameIndex - file.additionalSections);
        }
        if (description.nameSearch) {
            padTo4(body);
            file.nameSearch = static_cast<std::uint32_t>(body.size());
            // The search header lies inside the section, so it gets a word of its own beside the
            // one for the section's start.
            file.nameSearchHeader = file.nameSearch + description.nameSearchHeader;
            body.bytes(*description.nameSearch);
            body.patchU32(file.additionalSections + 20, file.nameSearchHeader - file.additionalSections);
            body.patchU32(file.additionalSections + 28, file.nameSearch - file.additionalSections);
        }
    }

    if (description.objectTable) {
        const ObjectRecordsArea area =
            description.objectRecords ? *description.objectRecords : ObjectRecordsArea{};
        // A declared size stands in for the real one in both the table header and the offsets, so
        // the two agree with each other.
        const auto dataSize = description.declaredDataSize ? *description.declaredDataSize
                                                           : static_cast<std::uint32_t>(area.bytes.size());
        padTo4(body);
        file.objectTable = static_cast<std::uint32_t>(body.size());
        body.bytes(writeObjectTableHeader(*description.objectTable, dataSize));
        // Goes into the second word of the first type record, which exists by now because an
        // object table forces at least one.
        body.patchU32(file.typeRecords + 4, file.objectTable);
        file.objectRecords = static_cast<std::uint32_t>(body.size());
        body.bytes(area.bytes);
        extension.objectIdBase = file.objectRecords;
        padTo4(body);
        file.recordOffsets = static_cast<std::uint32_t>(body.size());
        body.bytes(writeRecordOffsets(area.offsets, dataSize));
        header.recordOffsets = file.recordOffsets;
    }

    if (description.typeTable) {
        padTo4(body);
        file.typeTable = static_cast<std::uint32_t>(body.size());
        body.bytes(*description.typeTable);
        // Replaces any non-zero word the caller used to ask for table 30 with the real position.
        header.table30 = file.typeTable;
    }

    if (description.spatialIndex) {
        padTo4(body);
        file.spatialIndex = static_cast<std::uint32_t>(body.size());
        body.bytes(*description.spatialIndex);
        header.spatialIndex = file.spatialIndex;
    }
    if (description.thirdSpatialIndex) {
        padTo4(body);
        file.thirdSpatialIndex = static_cast<std::uint32_t>(body.size());
        body.bytes(*description.thirdSpatialIndex);
        header.thirdSpatialIndex = file.thirdSpatialIndex;
    }

    padTo4(body);
    // Counts the whole file, reserved header space and final padding included.
    header.dataSize = static_cast<std::uint32_t>(body.size());
    const std::vector<std::uint8_t> head =
        writeVectorMapFile(header, extension, kMapHeaderBytes + kMapExtensionBytes);
    // Overwrites the zeros reserved at the start, so the header must not be longer than that
    // space.
    std::copy(head.begin(), head.end(), body.data().begin());
    file.bytes = body.data();
    return file;
}

}  // namespace map::writer
