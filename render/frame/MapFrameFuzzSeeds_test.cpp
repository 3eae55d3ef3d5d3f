// The mapframe_fuzz corpus: the small demo town's classic, routing and
// drawing maps as the atlas tool writes them, each behind the byte that
// names the file and chooses the view.  The test holds the committed seeds
// to what the writers make now.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "map/testing/FuzzSeeds.h"
#include "tools/demoatlas/ClassicMapOutput.h"
#include "tools/demoatlas/DrawingMapOutput.h"
#include "tools/demoatlas/RoadGraph.h"
#include "tools/demoatlas/RoutingMapOutput.h"
#include "tools/demoatlas/SmallTownModel.h"

namespace render {
namespace {

// The head byte: the file name (0 classic, 1 routing, 2 drawing), 4 tilted,
// 8 moving, the level less 8 in the high bits.
std::vector<std::uint8_t> seed(std::uint8_t head, const std::vector<std::uint8_t>& map) {
    std::vector<std::uint8_t> out{head};
    out.insert(out.end(), map.begin(), map.end());
    return out;
}

TEST(MapFrameFuzzSeeds, CorpusMatchesTheWriters) {
    const map::demo::Model model = map::demo::testing::smallTownModel(1);
    const map::demo::RoadGraph graph = map::demo::buildRoadGraph(model);
    const std::vector<std::uint8_t> classic = map::demo::writeClassicMap(model, 0);
    const std::vector<std::uint8_t> routing = map::demo::writeTownRoutingMap(model, graph, 0);
    const std::vector<std::uint8_t> drawing = map::demo::writeTownDrawingMap(model, 0).bytes;
    constexpr std::uint8_t kLevel11 = 3 << 4;
    map::testing::expectCommittedFuzzSeeds(__FILE__, "mapframe_fuzz",
                                           {
                                               {"classic", seed(kLevel11 | 0, classic)},
                                               {"classic_moving", seed(kLevel11 | 8, classic)},
                                               {"routing", seed(kLevel11 | 1, routing)},
                                               {"routing_tilted", seed(kLevel11 | 1 | 4, routing)},
                                               {"drawing", seed(kLevel11 | 2, drawing)},
                                               {"drawing_tilted", seed(kLevel11 | 2 | 4, drawing)},
                                           });
}

}  // namespace
}  // namespace render
