#include "routing/multimap/OverviewBuild.h"
