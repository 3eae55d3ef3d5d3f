#include "render/context/RoadMesh.h"

namespace render {

namespace {

std::int32_t rowHeightValue = RoadMesh::kFrameRowHeight;

}  // namespace

std::int32_t RoadMesh::rowHeight() { return rowHeightValue; }

void RoadMesh::setRowHeight(std::int32_t height) { rowHeightValue = height; }

}  // namespace render
