/*
 * Builds a contacts index in memory as one byte run: name section, zero bytes up to a multiple of
 * 4, character table, record directory, packed records, and a trailer of two words. Positions are
 * counted from the start of the payload, so each part is appended only once the size of what lies
 * before it is known. The character table is filled from the texts before any record is packed
 * through it. frameContacts then puts a tag in front and a checksum behind.
 */
#include "search/testing/ContactsIndexWriter.h"

#include <stdexcept>

#include "base/streams/BitWriter.h"
#include "base/streams/MemoryStreams.h"
#include "base/system/Checksums.h"
#include "base/system/IntMath.h"
#include "search/textindex/PackedValueTable.h"

namespace search::testing {

namespace {

// Record order of the texts and their flags.
constexpr std::uint32_t kTextFlags[5] = {1u << 0, 1u << 1, 1u << 2, 1u << 5, 1u << 3};

// Low byte first: 0x01020304 goes out as 04 03 02 01.
void putWord(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out.push_back(std::uint8_t(v >> (8 * i)));
}

std::vector<std::uint8_t> bytesOf(const os::CBufferOutputStream& stream) {
    return std::vector<std::uint8_t>(stream.bytes().begin(), stream.bytes().end());
}

}  // namespace

// Works from the contents alone and ignores record.flags. Texts 0, 3 and 4 with an extra value
// give 1 + 32 + 8 + 16 = 57.
std::uint32_t presenceFlags(const ContactRecord& record) {
    std::uint32_t flags = 0;
    for (int i = 0; i < 5; ++i)
        if (!record.texts[i].empty()) flags |= kTextFlags[i];
    if (record.extra != 0) flags |= 1u << 4;
    return flags;
}

ContactsPayload writeContactsPayload(const std::vector<ContactRecord>& records,
                                     const map::writer::NameSearchOptions& options) {
    std::vector<map::writer::NameSearchName> names;
    for (std::size_t r = 0; r < records.size(); ++r) {
        for (int i = 0; i < 5; ++i) {
            // An empty text is not indexed even when its flag is set, though the record below
            // still writes it.
            if ((records[r].flags & kTextFlags[i]) == 0 || records[r].texts[i].empty()) continue;
            map::writer::NameSearchName name;
            name.name = records[r].texts[i];
            name.entry.objectId = std::uint32_t(r);
            names.push_back(name);
        }
    }
    if (names.empty()) throw std::invalid_argument("a contacts index needs at least one text");
    const map::writer::NameSearchSection section = map::writer::writeNameSearchSection(names, options);

    ContactsPayload payload;
    payload.bytes = section.bytes;
    // entryOrder holds indices into names, so this leads from an entry of the section back to its
    // record.
    for (std::size_t input : section.entryOrder) payload.entryRecords.push_back(names[input].entry.objectId);
    // The section opens the payload, so its header position holds without an offset.
    payload.section = section.header;
    while (payload.bytes.size() % 4 != 0) payload.bytes.push_back(0);

    PackedValueTable table;
    table.addUnique(0);
    for (const ContactRecord& record : records)
        for (const std::u16string& text : record.texts)
            for (char16_t c : text) table.addUnique(c);
    payload.table = std::uint32_t(payload.bytes.size());
    {
        os::CBufferOutputStream out(256);
        table.writeTo(out, false);
        const std::vector<std::uint8_t> bytes = bytesOf(out);
        payload.bytes.insert(payload.bytes.end(), bytes.begin(), bytes.end());
    }
    payload.directory = std::uint32_t(payload.bytes.size());

    // Each record starts on a byte of its own.
    std::vector<std::vector<std::uint8_t>> packed;
    for (const ContactRecord& record : records) {
        os::CBufferOutputStream out(64);
        os::BitWriter writer(out);
        writer.write(32, record.flags);
        for (int i = 0; i < 5; ++i)
            if (record.flags & kTextFlags[i]) table.writeText(writer, os::String(record.texts[i].c_str()));
        // The extra value has 4 bits, room for 0 to 15.
        if (record.flags & (1u << 4)) writer.write(4, record.extra);
        writer.flush();
        packed.push_back(bytesOf(out));
    }

    // The directory's size depends on the position width, which depends on
    // where the records land behind the directory.
    const std::uint32_t n = std::uint32_t(records.size());
    std::uint32_t width = 1;
    std::uint32_t first = 0;
    for (;; ++width) {
        // 69 is the directory's fixed part, 32 + 32 + 5 bits, and the 7 rounds up to whole bytes.
        // With the directory at 100 and four records of 20 bytes, width 7 puts the first record at
        // 113 and the last at 173, which needs 8 bits; width 8 gives the same positions and fits.
        first = payload.directory + std::uint32_t((69 + std::uint64_t(n) * width + 7) / 8);
        std::uint32_t last = first;
        for (std::size_t r = 0; r + 1 < packed.size(); ++r) last += std::uint32_t(packed[r].size());
        if (os::bitLength(last) <= width) break;
    }
    {
        os::CBufferOutputStream out(256);
        os::BitWriter writer(out);
        writer.write(32, 0x59434931u);
        writer.write(32, n);
        writer.write(5, width);
        // Must start at the position the width loop settled on, as the records are appended right
        // behind the directory.
        std::uint32_t at = first;
        for (const auto& record : packed) {
            payload.records.push_back(at);
            writer.write(width, at);
            at += std::uint32_t(record.size());
        }
        writer.flush();
        const std::vector<std::uint8_t> bytes = bytesOf(out);
        payload.bytes.insert(payload.bytes.end(), bytes.begin(), bytes.end());
    }
    for (const auto& record : packed) payload.bytes.insert(payload.bytes.end(), record.begin(), record.end());
    // The trailer is the last eight bytes: section header position, then table position. It does
    // not carry the directory's position.
    putWord(payload.bytes, payload.section);
    putWord(payload.bytes, payload.table);
    return payload;
}

std::vector<std::uint8_t> frameContacts(const std::vector<std::uint8_t>& payload, const std::string& tag) {
    if (tag.empty()) return payload;
    std::vector<std::uint8_t> file(tag.begin(), tag.end());
    file.insert(file.end(), payload.begin(), payload.end());
    // The checksum is taken before it is appended, so it never covers itself. Any tag other than
    // CRC1 is summed together with the payload.
    const std::uint32_t crc =
        tag == "CRC1" ? os::crc32(payload.data(), payload.size()) : os::crc32(file.data(), file.size());
    putWord(file, crc);
    return file;
}

}  // namespace search::testing
