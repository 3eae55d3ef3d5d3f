#include "routing/multimap/WorkLists.h"
