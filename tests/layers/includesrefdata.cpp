// Compiled by the layer tests alone (see CMakeLists.txt here).
#include "refdata/lists.h"
