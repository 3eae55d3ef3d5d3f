#include "map/atlas/AtlasGroups.h"
