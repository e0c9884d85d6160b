// The bottom layer of the layer check.
#pragma once

int low_value();
