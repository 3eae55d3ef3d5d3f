// The handlerecord_fuzz corpus, made by the map file writer with stamp 0 (the
// fuzz target runs without a current map): records of 36 and 60 bytes, a
// street with its parent, a chain of three with parents, and the damaged
// forms a reader refuses.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "mapwriter/HandleRecordWriter.h"

namespace map {
namespace {

using writer::HandleDamage;
using writer::HandleEntry;
using writer::HandleGeometry;
using writer::HandleObject;

// With placed false, geometry stays empty and the record is the 36 byte form; the six geometry
// values account for the 24 bytes more of the 60 byte form. Kind 5 gets type code 0x0500, and the
// other kind used here, 3, gets 0x0400.
HandleObject handleObject(std::uint32_t id, std::uint8_t kind, bool placed) {
    HandleObject o;
    o.mapNumber = 2;
    o.objectId = id;
    o.kind = kind;
    o.nameLanguage = 1031;
    o.typeCode = kind == 5 ? 0x0500 : 0x0400;
    o.detail = 3;
    if (placed) o.geometry = HandleGeometry{1000, 2000, 900, 1900, 1100, 2100};
    return o;
}

testing::FuzzSeeds handleRecordFuzzSeeds() {
    testing::FuzzSeeds seeds;
    auto add = [&seeds](const std::string& name, std::vector<std::uint8_t> bytes) {
        seeds.emplace_back(name, std::move(bytes));
    };
    add("plain_36", writer::writeHandleRecord({{handleObject(7, 3, false), std::nullopt}}, 0));
    add("placed_60", writer::writeHandleRecord({{handleObject(7, 3, true), std::nullopt}}, 0));

    HandleObject street = handleObject(40, 5, false);
    // Set before the first use, because this same street also opens the chain below; changing it
    // alters both seeds and the damaged ones made from that chain.
    street.subData = true;
    street.ambiguous = true;
    const HandleObject town = handleObject(7, 3, true);
    add("street_with_parent", writer::writeHandleRecord({{street, town}}, 0));

    HandleObject second = handleObject(41, 5, true);
    // Of the objects built here, only this one is given a data reference, so the chain mixes
    // members with and without one.
    second.dataReference = 0x1234;
    const HandleObject third = handleObject(42, 5, false);
    // The members alternate unplaced, placed, unplaced and their parents do the opposite, so each
    // entry pairs an object with geometry and one without. The first and third entries share
    // parent 7, the second has parent 8.
    const std::vector<HandleEntry> chain = {{street, town},
                                            {second, handleObject(8, 3, false)},
                                            {third, town}};
    add("chain_of_three", writer::writeHandleRecord(chain, 0));

    // The names become seed names, so they must differ from each other and from the four added
    // above.
    const struct {
        const char* name;
        HandleDamage damage;
    } damages[] = {
        {"short_record", HandleDamage::ShortRecord},
        {"wrong_magic", HandleDamage::WrongMagic},
        {"old_version", HandleDamage::OldVersion},
        {"odd_size", HandleDamage::OddSize},
        {"size_without_geometry", HandleDamage::SizeWithoutGeometry},
        {"geometry_without_size", HandleDamage::GeometryWithoutSize},
        {"parent_past_end", HandleDamage::ParentPastEnd},
        {"odd_parent_length", HandleDamage::OddParentLength},
        {"parent_with_parent", HandleDamage::ParentWithParent},
        {"other_stamp", HandleDamage::OtherStamp},
    };
    // Damaging the full chain of three, not a single record, leaves members and parents in place
    // for the damage to apply to.
    for (const auto& d : damages) add(d.name, writer::damagedHandleRecord(chain, d.damage, 0));
    return seeds;
}

TEST(MapObjectHandleRecord, FuzzSeedCorpusIsTheWritersRecords) {
    testing::expectCommittedFuzzSeeds(__FILE__, "handlerecord_fuzz", handleRecordFuzzSeeds());
}

}  // namespace
}  // namespace map
