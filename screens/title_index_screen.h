// Building the title index on screen: the progress box " タイトル検索中 " with a running
// count of the titles found, and ESC abandoning the scan.
#pragma once

// The progress box with its caption; the counter goes at column 39, row 12.
void draw_title_search_box();

// Expects g_logFile open, g_kind set, and the body frame and file-name row drawn.
// 0: titles found (the title list follows); 1: no title, or a read failed;
// -1: ESC was pressed during the scan; 2 or 3: the index could not grow (as
// scan_title_index says). Keys other than ESC are dropped. The box is left
// on the screen; the title list draws over it.
int build_title_index();
