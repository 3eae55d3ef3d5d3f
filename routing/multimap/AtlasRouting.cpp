#include "routing/multimap/AtlasRouting.h"
