// The clock of the frame: today's date and the time on row 2, the top border of the body
// box. read_key draws it before every look at the keyboard, so that the screen shown is
// never without a current clock.
#pragma once

// Date at column 31 and time at column 42 of row 2, in g_infoDataColour.
void update_clock();
