#include "routing/multimap/RouteEndCandidates.h"
