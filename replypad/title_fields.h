// The fields cut out of the message's title line by byte columns: the message number,
// the sender ID and the title, and the sender's handle name from the ID file.
//
// The ID file lists one sender per line: the ID at the start, TABs, the handle name (a
// ";" starts a comment). Only a line whose ID is the whole sender ID counts.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "replypad/kelpa_settings.h"

extern std::string g_msgNo;
extern std::string g_senderId;
extern std::string g_titleText;
extern std::string g_handleName;

// All four fields empty.
void reset_title_fields();

// The bytes of `line` from column field.start for field.length bytes (fewer at the end
// of the line), trailing spaces removed. A double-byte character that the field's first
// or last column would split is left out whole, as is a lead byte that ends the line.
std::string extract_field(const FieldSpec& field, std::string_view line);

// Fills the four fields from the title line (without its line end). The handle name is
// the sender ID unless the first ID file of `id_files` that can be read lists it.
void read_title_fields(std::string_view line, const std::vector<std::string>& id_files);

// The handle name of `id` in a loaded ID block; false when it is not listed.
bool find_handle_name(BlockHandle ids, std::string_view id, std::string& name);
