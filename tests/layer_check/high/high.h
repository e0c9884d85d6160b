// A layer on low/: its include of low/ is with the grain.
#pragma once

int high_value();
