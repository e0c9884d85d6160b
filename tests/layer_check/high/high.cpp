/*
 * Builds on low/ by adding one: high_value() gives 1 + 1 = 2.
 */
#include "high/high.h"

#include "low/low.h"

int high_value() { return low_value() + 1; }
