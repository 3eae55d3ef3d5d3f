#include "routing/multimap/SearchLabels.h"
