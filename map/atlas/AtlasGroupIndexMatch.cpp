#include "map/atlas/AtlasGroupIndexMatch.h"
