#include "map/atlas/MapConflictResolver.h"
