// The search history of old stores was kept in settings keys; the search
// area moves it into its own history file.  That area lies above this one,
// so it installs its importer here at start-up; until it does, the import
// step of the version migration has nothing to move.
#pragma once

namespace settings {

class Settings;

using SearchHistoryImporter = void (*)(Settings& settings);

// Null puts back the importer that does nothing.
void setSearchHistoryImporter(SearchHistoryImporter importer);
// The installed importer; null while it is the one that does nothing.
SearchHistoryImporter installedSearchHistoryImporter();
// Runs the installed importer on the settings.
void importSearchHistory(Settings& settings);

}  // namespace settings
