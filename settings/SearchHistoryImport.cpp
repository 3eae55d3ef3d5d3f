/*
 * Routes the import through one replaceable function pointer, kept non-null so that the call needs
 * no check.
 */
#include "settings/SearchHistoryImport.h"

namespace settings {
namespace {

void importNothing(Settings&) {}

// A plain pointer without locking: installing must not overlap an import.
SearchHistoryImporter gImporter = importNothing;

}  // namespace

void setSearchHistoryImporter(SearchHistoryImporter importer) {
    gImporter = importer ? importer : importNothing;
}

SearchHistoryImporter installedSearchHistoryImporter() {
    return gImporter == importNothing ? nullptr : gImporter;
}

void importSearchHistory(Settings& settings) { gImporter(settings); }

}  // namespace settings
