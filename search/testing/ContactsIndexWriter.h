// Writes contacts index files for tests and fuzz seeds: the record texts
// indexed by the map file writer's name-search section writer, the
// character table and records packed as the reader expects, and the frame.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "mapwriter/NameSearchSectionWriter.h"

namespace search::testing {

struct ContactRecord {
    // Presence flags: bits 0, 1, 2, 5 and 3 for the five texts in record
    // order, bit 4 for the extra value.  Other bits are kept as given.
    std::uint32_t flags = 0;
    std::u16string texts[5];
    std::uint32_t extra = 0;
};

struct ContactsPayload {
    std::vector<std::uint8_t> bytes;
    // Section header, character table, record directory and each record.
    std::uint32_t section = 0;
    std::uint32_t table = 0;
    std::uint32_t directory = 0;
    std::vector<std::uint32_t> records;
    // The record number of each entry of the section, in entry order.
    std::vector<std::uint32_t> entryRecords;
};

// The flags of the texts that are not empty (and bit 4 when extra is not 0).
std::uint32_t presenceFlags(const ContactRecord& record);

// Every text a record carries is indexed as a name whose object id is the
// record number.
ContactsPayload writeContactsPayload(const std::vector<ContactRecord>& records,
                                     const map::writer::NameSearchOptions& options = {});

// "CRC1" (check over the payload) or "CRC2" (over tag and payload), the
// payload and the complemented CRC-32; an empty tag gives the bare payload.
std::vector<std::uint8_t> frameContacts(const std::vector<std::uint8_t>& payload,
                                        const std::string& tag = "CRC2");

}  // namespace search::testing
