// The description update of a survey raw file (RW5): a text file of records, one a line, fields
// separated by ","; a field beginning with "PN" or "FP" carries a point name after those two
// letters, and the description of a record follows "--".
#pragma once
#include <string>

// The rule for one line (its line end, "\n" or "\r\n", included when it has one). Returns 1 and
// the changed line in out when the line's ",PN" field (else its ",FP" field), read up to the next
// ",", is pointName exactly and the line holds "--": the line is cut right after the first "--"
// and newDesc and the line's own line end ("\n" when it had none) follow. 0 when the line stays as
// it is (out untouched). Lines of any length are read whole.
int rw5_update_line(const std::string& line, const char* pointName, const char* newDesc, std::string* out);

// The whole text of a raw file rewritten by the rule: every line changed or kept byte for byte,
// except lines shorter than 3 characters (a line end counted as one), which are left out.
// changed (may be null) gets the number of records changed.
std::string rw5_update_text(const std::string& text, const char* pointName, const char* newDesc, int* changed);

// Rewrites the raw file: the new text goes to "<user folder>update.rw5" (left there) and is then
// copied over rawPath, both through the safe rewrite. A raw file or "update.rw5" that cannot be
// opened leaves the raw file as it was, silently.
void update_rw5_description(const char* rawPath, const char* pointName, const char* newDesc);

// The problem that keeps a raw file named in a history note from being updated, as a message
// naming it ("" when there is none): a path that names nothing, or a folder.
std::string rw5_path_problem(const char* rawPath);
