#include "settings/SearchHistoryImport.h"

namespace settings {
namespace {

void importNothing(Settings&) {}

SearchHistoryImporter gImporter = importNothing;

}  // namespace

void setSearchHistoryImporter(SearchHistoryImporter importer) {
    gImporter = importer ? importer : importNothing;
}

void importSearchHistory(Settings& settings) { gImporter(settings); }

}  // namespace settings
