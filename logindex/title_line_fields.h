// The fields a title line of each kind holds at its fixed columns, for handing messages
// on to other tools. Every field is Shift-JIS bytes without the blanks around it, and
// empty where the kind has no such field:
//
//   NIFTY, new layout  number 0-4, reference 6-10, sender ID 12-19, name from 22 to the
//                      first two blanks, subject after them
//   NIFTY, old layout  number 0-2, reference 4-6, sender ID 10-17, then name and subject
//                      from 20 as in the new layout
//   ABC-NET            number 0-4, date 7-14 (yy/mm/dd, "/" or "-"), time 16-23,
//                      sender 25-32 (as name), subject from 35
//   Awa-talk           subject after "Subject: " (the sender is on the body's "From: "
//                      line, which the export reads)
//   KZ                 date 0-7 and time 9-13 (yy/mm/dd hh:mm, as the header begins
//                      where it holds them), subject: the title field 81-158 without
//                      its trailing blanks
//   lyric              subject: the title without its leading "~"
//
// Every field stops at the first byte below 20h of the line.
#pragma once

#include <string>
#include <string_view>

struct TitleLineFields {
  std::string number;
  std::string reference;
  std::string sender_id;
  std::string name;
  std::string date;  // as written, yy/mm/dd
  std::string time;  // hh:mm:ss
  std::string subject;
};

TitleLineFields title_line_fields(std::string_view line, int kind, int old_nifty);

// The same fields as pieces of `line`, nothing copied (KZ's time as "hh:mm", without
// the seconds title_line_fields adds).
struct TitleLineViews {
  std::string_view number;
  std::string_view reference;
  std::string_view sender_id;
  std::string_view name;
  std::string_view date;
  std::string_view time;
  std::string_view subject;
};
TitleLineViews title_line_views(std::string_view line, int kind, int old_nifty);

// A NIFTY title's number and reference alone, as title_line_views finds them: only the
// line's first bytes are looked at.
struct TitleNumbers {
  std::string_view number;
  std::string_view reference;
};
TitleNumbers nifty_title_numbers(std::string_view line, int old_nifty);
