// A stored route over several maps comes from a file the program or a card
// wrote, where anything may have been left: reading it against the atlas
// must give a route or no route, never a crash, an endless pass or an
// unbounded allocation.  A route that is read writes back exactly the bytes
// it was read from.
//
// Input: the stream as the atlas reads it, against the small fake atlas of
// routing/testing/AtlasRouteFixture.h (maps 0 and 2 route, map 1 does not).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "base/streams/MemoryStreams.h"
#include "routing/multimap/routes/MultiMapRoute.h"
#include "routing/multimap/routes/RouteReading.h"
#include "routing/testing/AtlasRouteFixture.h"
// The fuzz target links the routing library alone; the fake atlas it reads
// against is compiled into it.
#include "routing/testing/FakeAtlas.cpp"     // NOLINT(bugprone-suspicious-include)
#include "routing/testing/FakeMapRoute.cpp"  // NOLINT(bugprone-suspicious-include)

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > (1u << 20)) return 0;
    // The fake records every opening, and making it costs more than most
    // readings: it is made again now and then, which its answers never
    // depend on.
    static std::unique_ptr<routing::testing::FakeAtlas> fake;
    static std::uint32_t uses = 0;
    if (!fake || ++uses % 4096 == 0)
        fake = std::make_unique<routing::testing::FakeAtlas>(routing::testing::atlasRouteTestAtlas());
    routing::testing::FakeAtlas& atlas = *fake;
    os::CMemoryInputStream in(data, static_cast<std::uint32_t>(size));
    const std::unique_ptr<routing::multimap::MultiMapRoute> route =
        routing::multimap::readAtlasRoute(atlas, in);
    if (!route) return 0;
    const std::vector<std::uint8_t> written = routing::testing::atlasRouteTestBytes(*route);
    const auto consumed = static_cast<std::size_t>(in.tell());
    if (written.size() != consumed || !std::equal(written.begin(), written.end(), data)) std::abort();
    std::size_t elements = 0;
    for (guidance::RouteIteratorHolder it = route->createElementIterator(0); it.isValid(); it->next()) {
        if (++elements > size) std::abort();
    }
    return 0;
}
