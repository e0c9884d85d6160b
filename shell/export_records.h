// One message of a log as a record for other tools: a JSON object on one line, or a
// message of an mbox file. Text goes out as UTF-8 with the log's control bytes as spaces.
//
// JSON Lines: {"index", "line", "offset", "parent" (the index of the message answered,
// or null), then those of "number", "reference", "sender_id", "name", "date"
// (yyyy-mm-dd), "time" the message has, "title" (the title text as --list shows it),
// "subject", "body" (the display lines), and "read" (true or false: the message's read
// mark as the viewer keeps it, shell/mark_store.h)}.
//
// mbox (the ">From " quoting of mboxrd): the envelope line (with the message's date where
// it has one), From: (the name and an address made of the sender ID), Subject: (the
// subject, else the title), Date: where the message has one (in Japan's time zone,
// +0900, the zone of the services these logs come from), Message-ID: (message_id),
// In-Reply-To: the parent's ID and References: the IDs of the message's ancestors, the
// first message of its thread first, where it has a parent, "Status: RO" for a message
// read (as mail readers mark read mail; nothing for one not read), and a UTF-8 text/plain
// body.
// Addresses are in the domain tanlog.invalid, which no mail reaches.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "logindex/title_line_fields.h"

struct MessageRecord {
  uint32_t index = 0;
  int64_t parent = -1;  // index of the message answered, -1 for none
  uint64_t line = 0;
  uint64_t offset = 0;
  TitleLineFields fields;         // Shift-JIS
  std::string title;              // Shift-JIS, the full form
  std::vector<std::string> body;  // Shift-JIS display lines
  // The Message-IDs of mbox: the message's own, and its ancestors' (the first message of
  // its thread first, the parent last; empty without a parent).
  std::string message_id;
  std::vector<std::string> ancestor_ids;
  bool read = false;  // the read mark kept for it
};

// The year, month and day of a yy/mm/dd date ("/" or "-" between), years 70-99 taken as
// 19xx and 00-69 as 20xx; false for anything else.
bool parse_log_date(std::string_view date, int& year, int& month, int& day);

// The record and its LF.
std::string jsonl_record(const MessageRecord& m);
// The message, ending in an empty line.
std::string mbox_record(const MessageRecord& m);
// The Message-ID of message `index` of the log whose message_id_stem is `log_stem`:
// <INDEX.NUMBER.STEM@tanlog.invalid> with the message number the title line holds (in
// decimal, no leading zeros; -1 for none: <INDEX.STEM@tanlog.invalid>). The index makes it
// unique within the log wherever numbers repeat, and the same in every run.
std::string message_id(uint32_t index, int64_t number, std::string_view log_stem);
// The part of a log's name that can go into a Message-ID: its base name with every byte
// but letters, digits, "-" and "_" as "_" ("stdin" for standard input).
std::string message_id_stem(std::string_view log_name);
