// What an atlas answers about object types from its own index, without
// opening a map: which types exist, whether a map holds any of a request's
// types (so that drawing and searches skip the others), and whether an
// address search is possible (the search menu offers it only then).
//
// Every query reads the object type table (header offset 84) afresh through
// a short-lived ObjectTypeTableReader: nothing is cached, so a stream error
// surfaces on the call that met it and a later call reads again.
#pragma once

#include <cstdint>
#include <memory>

#include "map/formats/indexes/ObjectKindIndex.h"
#include "map/formats/indexes/ObjectSelection.h"

namespace os {
class StreamSource;
}

namespace map {

struct AtlasIndexHeader;
class ObjectTypeTableIterator;
class SubtypeTable;
class SubtypeTranslator;

// What the queries need of an open atlas; the Atlas implements it.
class AtlasTypeSource {
public:
    virtual ~AtlasTypeSource() = default;

    // The source of the atlas's index stream (positions count from the start
    // of the index header).
    virtual os::StreamSource& typeIndexSource() = 0;
    // The index header as read on opening.
    virtual const AtlasIndexHeader& typeIndexHeader() const = 0;
    // The atlas's subtype table; null when the atlas read none.
    virtual const SubtypeTable* typeSubtypes() const = 0;

protected:
    AtlasTypeSource() = default;
    AtlasTypeSource(const AtlasTypeSource&) = default;
    AtlasTypeSource& operator=(const AtlasTypeSource&) = default;
};

// The atlas's object types as a map's type cursor hands them out; owns the
// table walk.  Subtypes come through the atlas's subtype table, 0xFFFF
// without one; an entry of a kind above 2 ends the walk.
class AtlasTypeCursor final : public ObjectKindCursor {
public:
    // The walk borrows the translator (null: no subtypes).
    AtlasTypeCursor(std::unique_ptr<SubtypeTranslator> translator,
                    std::unique_ptr<ObjectTypeTableIterator> walk);
    ~AtlasTypeCursor() override;

    const ObjectKey* current() override;
    const ObjectKey* next() override;

private:
    std::unique_ptr<SubtypeTranslator> translator_;
    std::unique_ptr<ObjectTypeTableIterator> walk_;
    const ObjectKey* current_ = nullptr;
    bool started_ = false;
};

class AtlasTypeQueries {
public:
    // Borrowed: the atlas must outlive the queries.
    explicit AtlasTypeQueries(AtlasTypeSource& atlas) : atlas_(&atlas) {}

    // False at once for type code 0xFFFF (none); a subtype of 0 matches
    // every stored subtype.
    bool hasObjectType(const ObjectKey& type);
    // A table is stored and holds at least one type.
    bool hasObjectTypeIndex();
    // Header word 120 set, or else attribute-table flag bit 0 set and the
    // first word of the table at header offset 28 non-zero.
    bool hasAddressIndex();
    // Owned by the caller; null for an index without types.
    std::unique_ptr<ObjectKindCursor> objectTypes();
    // Whether map (0xFFFF: any map) holds a type the selection admits; kinds
    // above 2 compare as kind 2.  False without a table.
    bool mapHasObjectTypes(std::uint16_t map, ObjectSelection& selection);

private:
    AtlasTypeSource* atlas_;
};

}  // namespace map
