#include "program/glue/SearchIndexWiring.h"

#include "map/atlas/indexwriter/TextSearchIndex.h"
#include "search/indexbuild/SearchIndexFactory.h"

namespace program {

void installSearchIndexBuilder(bool on) {
    map::TextSearchIndexFactory::install(on ? &search::SearchIndexFactory::instance() : nullptr);
}

}  // namespace program
