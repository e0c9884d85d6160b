// Building the title index on screen: the progress box " タイトル検索中 " with a running
// count of the titles found, and ESC abandoning the scan.
#pragma once

// The progress box with its caption; the counter goes at column 39, row 12.
void draw_title_search_box();

// Expects g_logFile open, g_kind set, and the body frame and file-name row drawn.
// Returns scan_title_index's result (logindex/title_index.h): TITLE_SCAN_DONE, titles
// found (the title list follows); TITLE_SCAN_NO_TITLES; TITLE_SCAN_ABANDONED when ESC was
// pressed during the scan; TITLE_SCAN_NO_OFFSETS or TITLE_SCAN_NO_LINES when the index
// could not grow. Keys other than ESC are dropped. The box is left on the screen; the
// title list draws over it.
int build_title_index();
