// Stands on low/ alone, yet includes a header of high/: the build must refuse it.
#include "high/high.h"

int astray_value() { return high_value(); }
