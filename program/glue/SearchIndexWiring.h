// Atlas creation writes the maps' names into the atlas index through the
// search subsystem's index builder, which sits above the map area: the
// program installs it for its run, before any atlas can be indexed.
#pragma once

namespace program {

// Installs search::SearchIndexFactory as the atlas's text search index;
// false takes it away again (the atlas index then has no merged names).
void installSearchIndexBuilder(bool on = true);

}  // namespace program
