#include "search/poi/PoiCategories.h"

namespace search {

namespace {

// Written at build time from PoiCategoryRows.txt.
constexpr PoiCategoryRow kBuiltInRows[PoiCategories::kRowCount] = {
#include "search/poi/PoiCategoryRows.inc"
};

}  // namespace

const PoiCategoryRow* PoiCategories::rows() { return kBuiltInRows; }

}  // namespace search
