// The first pass of whole-pixel polygons: the outline walked point by point
// into per-row lists of passages.
#include "graphics/raster/polygons/ScanEdges.h"

#include "base/memory/Memory.h"
#include "graphics/raster/core/Painter.h"

void Painter::releaseScanEdges() {
    for (ScanEdgeList& list : scanEdges) {
        if (list.spilled()) os::Memory::free(list.heap.entries);
    }
    scanEdges.freeStorage();
}
