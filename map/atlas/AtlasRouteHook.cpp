/*
 * Holds the process-wide hook pointer in an atomic, so threads can set and read it without a lock.
 */
#include "map/atlas/AtlasRouteHook.h"

#include <atomic>

namespace map {

namespace {
std::atomic<AtlasRouteHook*> g_atlasRouteHook{nullptr};
}

void setAtlasRouteHook(AtlasRouteHook* hook) { g_atlasRouteHook.store(hook); }

AtlasRouteHook* atlasRouteHook() { return g_atlasRouteHook.load(); }

}  // namespace map
