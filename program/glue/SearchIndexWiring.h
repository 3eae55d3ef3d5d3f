// Atlas creation writes the maps' names into the atlas index through the
// search subsystem's index builder, and the atlas's searches read them back
// through its group index readers; both sit above the map area: the program
// installs them for its run, before any atlas can be indexed or searched.
#pragma once

namespace program {

// Installs search::SearchIndexFactory as the atlas's text search index;
// false takes it away again (the atlas index then has no merged names).
void installSearchIndexBuilder(bool on = true);

// Installs search::GroupIndexReaderFactory as the readers of the atlas
// groups' merged name and category indexes, through which the atlas's
// searches open only the maps that can match; false takes them away (the
// maps then match every search themselves).
void installGroupIndexReaders(bool on = true);

}  // namespace program
