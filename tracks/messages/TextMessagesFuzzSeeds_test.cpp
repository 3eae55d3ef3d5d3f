// The corpora of the message fuzz targets: the texts of every location
// convention (good, with a wrong or short <G>, the prefixes in and out of
// place) as UTF-16LE, and old stores of each version with deleted messages,
// trailing lists, a cut end and a version that is not read.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "tracks/messages/testing/MessageStoreWriter.h"

namespace tracks {
namespace {

// Emits each unit low byte first, with neither length nor terminator, which is how
// messagetext_fuzz joins its input back together: the degree sign U+00B0 becomes B0 00, and a text
// of n units takes 2n bytes.
std::vector<std::uint8_t> utf16le(const std::u16string& text) {
    std::vector<std::uint8_t> bytes;
    for (char16_t c : text) {
        bytes.push_back(static_cast<std::uint8_t>(c));
        bytes.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    return bytes;
}

TEST(TextMessagesFuzzSeedsTest, MessageTexts) {
    const map::testing::FuzzSeeds seeds = {
        {"own_tag", utf16le(u"<OrvalisLoc>N55.75000\u00B0 E37.61667\u00B0<N>Meet here")},
        {"own_tag_numbers_name_description", utf16le(u"<OrvalisLoc>-33.5, 151.2<N>name<D>desc<R>r")},
        {"own_tag_no_position", utf16le(u"<OrvalisLoc><N>Cafe")},
        {"garmin", utf16le(u"<GarminLoc>Shop<A>Main St<T>555<C>City<N>n<G>0000000227A4B4B71AC0D1EE")},
        {"garmin_wrong_g", utf16le(u"<GarminLoc>Shop<G>0000000127A4B4B71AC0D1EE")},
        {"peer", utf16le(u"<PeerPoint>Pier<C>c<G>00000002FFFFFFFF0000000011CD0B1C5668AB00")},
        {"papago_taipei", utf16le(u"PAPAGO:121,30,12.5;25,2,3.0;Taipei;")},
        {"papago_inside", utf16le(u"See PAPAGO:121,30,12.5;25,2,3.0;Taipei;")},
        {"mapking", utf16le(u"MapKing:-70,15,0.0;-33,30,0.0;Port;")},
        {"phones", utf16le(u"+79161234567"
                           u"89161234567")},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "messagetext_fuzz", seeds);
}

TEST(TextMessagesFuzzSeedsTest, OldStores) {
    using testing::MessageStoreWriter;
    // Fields left alone keep the writer's defaults, so a message is read, has a location and is
    // not deleted unless a line below says otherwise.
    std::vector<testing::StoredMessage> messages(3);
    messages[0].address = u"+79161234567";
    messages[0].name = u"Anna";
    messages[0].first = u"first";
    messages[0].second = u"second";
    messages[0].x = 448845000;
    messages[0].y = 332568000;
    messages[0].read = 0;
    // OLE dates count days from 1899-12-30 with the time as the fraction, so this is noon on
    // 2023-03-15.
    messages[0].oleDate = 45000.5;
    messages[1].address = u"8800";
    messages[1].first = u"gone";
    // Only the layouts with a deleted byte carry this; in the version 1 seed the same message goes
    // out as an ordinary one.
    messages[1].deleted = 1;
    messages[2].address = u"+1";
    messages[2].hasLocation = 0;
    // Finite, yet far beyond any calendar date, so the date conversion gets a value it cannot
    // represent.
    messages[2].oleDate = 1e300;
    // The second entry is the smallest one possible: a key of FF FF FF FF, two filler words and a
    // single zero length byte.
    const std::vector<testing::StoredListEntry> list = {{1, u"entry"}, {-1, u""}};
    auto cut = MessageStoreWriter::store('6', messages, list, list);
    // The last entry of the second list takes 13 bytes, and the 5 dropped are its second filler
    // word and its length byte. All messages and the whole first list stay intact before the cut.
    cut.resize(cut.size() - 5);
    auto version3 = MessageStoreWriter::store('5', messages);
    // Byte 0 is the 'S' and byte 1 the version, so the body remains a well-formed version 5 store
    // and nothing but the version can be the reason to refuse it.
    version3[1] = '3';
    const map::testing::FuzzSeeds seeds = {
        {"version1", MessageStoreWriter::store('1', messages)},
        {"version5", MessageStoreWriter::store('5', messages, list)},
        {"version6_lists", MessageStoreWriter::store('6', messages, list, list)},
        {"version6_empty", MessageStoreWriter::store('6', {})},
        {"version6_cut", cut},
        {"version3", version3},
    };
    map::testing::expectCommittedFuzzSeeds(__FILE__, "messagestores_fuzz", seeds);
}

}  // namespace
}  // namespace tracks
