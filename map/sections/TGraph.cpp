/*
 * Holds the installed factory in an atomic pointer, null at first, so threads can install and read
 * it without a lock.
 */
#include "map/sections/TGraph.h"

#include <atomic>

namespace map {

namespace {

std::atomic<TGraphFactory> installedFactory{nullptr};

}  // namespace

TGraph::~TGraph() = default;

void installTGraphFactory(TGraphFactory factory) { installedFactory.store(factory); }

TGraphFactory tGraphFactory() { return installedFactory.load(); }

}  // namespace map
