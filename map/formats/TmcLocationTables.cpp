#include "map/formats/TmcLocationTables.h"

namespace map {

TmcLocationTables::~TmcLocationTables() = default;

MapFileLocation& TmcLocationTables::unusedLocation() {
    static MapFileLocation location;
    return location;
}

bool TmcLocationTables::tmcCheck(const MapObject&) { return false; }

TmcLocationTable* TmcLocationTables::getTmcLocationTable() { return nullptr; }

}  // namespace map
