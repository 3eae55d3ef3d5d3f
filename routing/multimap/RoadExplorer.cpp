#include "routing/multimap/RoadExplorer.h"
