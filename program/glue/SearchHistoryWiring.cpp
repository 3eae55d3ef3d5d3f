#include "program/glue/SearchHistoryWiring.h"

#include <cstdint>

#include "base/text/String.h"
#include "screens/mapscreen/cards/CardServices.h"
#include "search/history/ObjectDisplayTexts.h"
#include "search/history/SearchHistory.h"
#include "settings/SearchHistoryImport.h"

namespace program {
namespace {

// The history's kinds 1 to 3 are the map's point, line and area objects;
// its other kinds are places shown as points.
os::String typeNameOfHistoryKind(std::int32_t kind, std::uint16_t type) {
    const std::int32_t objectKind = kind >= 1 && kind <= 3 ? kind - 1 : 0;
    return screens::ObjectTypeTexts::current().typeName(objectKind, type, false, 0);
}

}  // namespace

void installSearchHistoryHooks() {
    settings::setSearchHistoryImporter(&search::SearchHistory::importFromSettings);
    search::setHistoryTypeNames(&typeNameOfHistoryKind);
}

void uninstallSearchHistoryHooks() {
    search::setHistoryTypeNames(nullptr);
    settings::setSearchHistoryImporter(nullptr);
}

}  // namespace program
