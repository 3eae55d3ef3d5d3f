/*
 * Hands the search subsystem's shared factory instances to the map area's install points, or a
 * null pointer to withdraw them; it keeps no state of its own.
 */
#include "program/glue/SearchIndexWiring.h"

#include "map/atlas/SearchServices.h"
#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "search/groupindex/GroupIndexReaders.h"
#include "search/indexbuild/SearchIndexFactory.h"

namespace program {

void installSearchIndexBuilder(bool on) {
    map::TextSearchIndexFactory::install(on ? &search::SearchIndexFactory::instance() : nullptr);
}

void installGroupIndexReaders(bool on) {
    map::GroupIndexReaders::install(on ? &search::GroupIndexReaderFactory::instance() : nullptr);
}

}  // namespace program
