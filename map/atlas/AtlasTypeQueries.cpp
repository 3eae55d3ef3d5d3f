/*
 * Answers which object types an atlas holds, and whether it can search addresses, from the atlas's
 * index stream. A type query builds a QueryTypeTable for the length of the call and puts the
 * question to its reader. The cursor from objectTypes() outlives that call, so it takes over the
 * translator and the table walk. hasAddressIndex() settles what it can from the header and reads a
 * word of the stream only when the header leaves the question open.
 */
#include "map/atlas/AtlasTypeQueries.h"

#include <utility>

#include "map/atlas/AtlasIndexFile.h"
#include "map/atlas/AtlasIndexLayout.h"
#include "map/atlas/ObjectTypeTable.h"
#include "map/atlas/SubtypeTable.h"

namespace map {

namespace {

// Indexes before version 61 have no subtype column, whatever word 128 holds.
constexpr std::uint16_t kLastVersionWithoutSubtypes = 60;

// One reader per call, with the translator it borrows: the translator must
// outlive everything the reader hands out.
struct QueryTypeTable {
    explicit QueryTypeTable(AtlasTypeSource& atlas)
        : translator(atlas.typeSubtypes() ? atlas.typeSubtypes()->storedNumbers() : nullptr),
          reader(atlas.typeIndexSource(), atlas.typeIndexHeader().objectTypeTable,
                 atlas.typeIndexHeader().mapCount, storesSubtypes(atlas.typeIndexHeader()),
                 translator.get()) {}

    static bool storesSubtypes(const AtlasIndexHeader& header) {
        // Both conditions rest on the header alone, so a stored column is still accounted for when
        // the atlas loaded no subtype table.
        return header.version > kLastVersionWithoutSubtypes && header.subtypeTable != 0;
    }

    // Declared before the reader, whose constructor takes translator.get(): members are
    // initialised in declaration order.
    std::unique_ptr<SubtypeTranslator> translator;
    ObjectTypeTableReader reader;
};

}  // namespace

AtlasTypeCursor::AtlasTypeCursor(std::unique_ptr<SubtypeTranslator> translator,
                                 std::unique_ptr<ObjectTypeTableIterator> walk)
    : translator_(std::move(translator)), walk_(std::move(walk)) {}

AtlasTypeCursor::~AtlasTypeCursor() = default;

// A null current_ means either not begun or ended; started_ tells them apart, so a finished walk
// is not advanced again.
const ObjectKey* AtlasTypeCursor::current() { return started_ ? current_ : next(); }

const ObjectKey* AtlasTypeCursor::next() {
    started_ = true;
    current_ = walk_ ? walk_->next() : nullptr;
    return current_;
}

bool AtlasTypeQueries::hasObjectType(const ObjectKey& type) {
    if (type.typeCode == ObjectTypeEntry::kNone) return false;
    QueryTypeTable table(*atlas_);
    return table.reader.find(type);
}

bool AtlasTypeQueries::hasObjectTypeIndex() {
    if (atlas_->typeIndexHeader().objectTypeTable == 0) return false;
    QueryTypeTable table(*atlas_);
    return !table.reader.isEmpty();
}

bool AtlasTypeQueries::hasAddressIndex() {
    const AtlasIndexHeader& header = atlas_->typeIndexHeader();
    if (header.subAtlasTable != 0) return true;
    if ((header.flags & AtlasIndexHeader::kHasAttributeTable) == 0) return false;
    // The first word of the attribute table, whichever its layout.
    AtlasIndexFile index(atlas_->typeIndexSource(), AtlasIndexFile::Window{});
    return index.readWord(header.attributeTable) != 0;
}

std::unique_ptr<ObjectKindCursor> AtlasTypeQueries::objectTypes() {
    QueryTypeTable table(*atlas_);
    std::unique_ptr<ObjectTypeTableIterator> walk = table.reader.iterator();
    if (!walk) return nullptr;
    // Moving the unique_ptr leaves the translator at its address, so the pointer the walk borrowed
    // stays good.
    return std::make_unique<AtlasTypeCursor>(std::move(table.translator), std::move(walk));
}

bool AtlasTypeQueries::mapHasObjectTypes(std::uint16_t map, ObjectSelection& selection) {
    QueryTypeTable table(*atlas_);
    return table.reader.forMap(map, selection);
}

}  // namespace map
