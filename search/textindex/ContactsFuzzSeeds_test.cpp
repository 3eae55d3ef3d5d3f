// The contacts_fuzz corpus: contacts indexes written with the map file
// writer's sections in the versions the reader serves, in both frames and
// without one, and the damaged files the reader must stay closed on or read
// within (a cut payload, a directory promising more records than it holds,
// positions past the end).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "search/testing/ContactsIndexWriter.h"

namespace search {
namespace {

using Bytes = std::vector<std::uint8_t>;
using testing::ContactRecord;

// The frame byte of the fuzz input.
constexpr std::uint8_t kCrc2 = 0, kCrc1 = 1, kWholeFile = 2;

std::vector<ContactRecord> seedContacts() {
    std::vector<ContactRecord> r(4);
    r[0].texts[0] = u"Anna Berg";
    r[0].texts[1] = u"+49 170 1234";
    r[1].texts[0] = u"Andreas Meyer";
    r[1].texts[3] = u"Ostweg 12a";
    r[1].texts[4] = u"Nordring 700";
    r[1].extra = 3;
    r[2].texts[0] = u"Bo Ann Ann";
    r[2].texts[2] = u"e s";
    r[3].texts[0] = u"x";
    for (ContactRecord& c : r) c.flags = testing::presenceFlags(c);
    return r;
}

Bytes input(std::uint8_t frame, const Bytes& body) {
    Bytes bytes{frame};
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

testing::ContactsPayload payloadOf(std::uint32_t version) {
    map::writer::NameSearchOptions options;
    options.version = version;
    return testing::writeContactsPayload(seedContacts(), options);
}

TEST(ContactsFuzzSeeds, CommittedSeedsAreWhatTheWriterMakes) {
    const testing::ContactsPayload v8 = payloadOf(8);
    Bytes manyRecords = v8.bytes;
    manyRecords[v8.directory + 7] = 0x7F;
    Bytes wideDirectory = v8.bytes;
    wideDirectory[v8.directory + 8] = 0x1F;
    Bytes tableAtTheEnd = v8.bytes;
    const std::uint32_t last = std::uint32_t(tableAtTheEnd.size() - 9);
    for (int i = 0; i < 4; ++i) tableAtTheEnd[tableAtTheEnd.size() - 4 + i] = std::uint8_t(last >> (8 * i));

    std::vector<ContactRecord> deep(2);
    deep[0].texts[0] = u"abc" + std::u16string(70, u'x');
    deep[1].texts[0] = u"abd" + std::u16string(20, u'y') + u" ann" + std::u16string(50, u'z');
    for (ContactRecord& c : deep) c.flags = testing::presenceFlags(c);

    const map::testing::FuzzSeeds seeds = {
        {"crc2_v8", input(kCrc2, v8.bytes)},
        {"crc1_v8", input(kCrc1, v8.bytes)},
        {"whole_file_v8", input(kWholeFile, testing::frameContacts(v8.bytes))},
        {"whole_file_untagged", input(kWholeFile, v8.bytes)},
        {"crc2_v7", input(kCrc2, payloadOf(7).bytes)},
        {"crc2_v5", input(kCrc2, payloadOf(5).bytes)},
        {"crc2_v4", input(kCrc2, payloadOf(4).bytes)},
        {"crc2_v1", input(kCrc2, payloadOf(1).bytes)},
        {"crc2_v0", input(kCrc2, payloadOf(0).bytes)},
        {"deep_names", input(kCrc2, testing::writeContactsPayload(deep).bytes)},
        {"cut_payload", input(kCrc2, Bytes(v8.bytes.begin(), v8.bytes.begin() + v8.bytes.size() / 2))},
        {"records_beyond_the_directory", input(kCrc2, manyRecords)},
        {"wide_record_positions", input(kCrc2, wideDirectory)},
        {"table_in_the_trailer", input(kCrc2, tableAtTheEnd)},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "contacts_fuzz", seeds);
}

}  // namespace
}  // namespace search
