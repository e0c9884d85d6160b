/*
 * Supplies the constant that high_value() adds to, including only its own header.
 */
#include "low/low.h"

int low_value() { return 1; }
