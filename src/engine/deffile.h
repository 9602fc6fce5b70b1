// The field-code definition file ("fld"): reader, writer and the symbol check of a reload.
//
// Format: one record per line. Lines beginning with '#' and lines shorter than 7 characters
// (line end included) are skipped. A definition line holds 108 fields separated by '|'; a line
// with fewer than two '|' is read with ',' (older files). A category row is
// "@|name|0|0|0|0|0|0|0|0|0". Lines are read whole at any length, with "\r\n" or "\n" ends; the
// writer ends lines with "\r\n" (the Windows family reads these files).
#pragma once
#include "engine/codetable.h"

#include <string>

class PopDialog;

constexpr int kDefFieldCount = 108;
constexpr int kDefMinLineLength = 7;  // shorter lines (line feed included) are skipped
extern const char kDefFileHeader[];   // the writer's first line, without line end

// Splits a definition line in place. A non-null line starts a walk, null continues it. Returns
// the next field (empty fields between separators as empty texts), null at the end of the line.
// A separator cut before is put back when the walk continues past it; a line feed ending the
// last field is removed.
struct FieldSplitter {
    char* next(char* line, int commaSeparated);

private:
    char* pos_ = nullptr;
    char* cut_ = nullptr;  // separator replaced by NUL, put back on the next call
    char cutChar_ = 0;
};
// The same over one module-wide splitter.
char* next_field(char* line, int commaSeparated);

// Fills def (constructor defaults expected) from one definition line (modified in place, may
// end in a line feed). *changed becomes 1 when the legacy code "MT_DFLT" was turned into
// "DEFAULT"; changed may be null.
void read_definition_line(char* line, FieldCodeDef* def, int* changed);
// The definition line of def without line end; a category row for a code beginning with '@'.
std::string format_definition_line(const FieldCodeDef& def);

// Reads a definition file into a new list (null when the file cannot be opened or holds none).
// count and changed may be null. A read error keeps the definitions before it and says so on the
// command line with the file's name.
FieldCodeDef* read_definition_file_at(const char* path, int* count, int* changed);
// The same for DefName.
FieldCodeDef* read_definition_file(int* count, int* changed);

// Writes the header and every definition of list to path through a temporary file beside it
// that is renamed over it. 1 on success; 0 when anything failed, and then path is unchanged.
int write_definition_file_at(const char* path, const FieldCodeDef* list);
// Writes rooter into DefName. On success stores the settings file, shows "Saved %s" in the
// dialog's message tile when a dialog is given and clears defs_changed; RTNORM. On failure shows
// "Error: unable to open file for saving!" (dialog tile, else the command line), leaves the old
// file and defs_changed as they were; RTERROR.
int write_definitions(PopDialog* dialog);

// Mode of the symbol check: what happens to an unknown symbol.
enum BadSymbolMode {
    kChooseNewSymbol = 0,
    kEraseThisSymbol = 1,
    kEraseAllBadSymbols = 2,
    kSkipThisSymbol = 3,
    kSkipAllBadSymbols = 4
};
// Set by every reload: 0 interactive, 2 not; then by the bad-symbol dialog.
extern int bad_symbol_mode;

// Asks what to do with the unknown symbol of def and sets *mode; leaving *mode alone is a
// cancelled dialog. The default is the bad-symbol dialog (dialogs/bad_symbol_dialog.h).
using BadSymbolChooser = void (*)(const FieldCodeDef& def, int* mode);
extern BadSymbolChooser bad_symbol_chooser;

// Checks the symbols of every definition of list through "vx:moltutil" (57, 58, 8, 59) and
// handles unknown ones by bad_symbol_mode. 1 when the table was changed by it, else 0.
int check_definition_symbols(FieldCodeDef* list, const char* usrdir, const char* lspdir,
                             int interactive);

// Reloads the code table from DefName (taking a pending name first) and checks its symbols.
// 1, or 0 when DefName names a file that cannot be opened or is no definition file
// (definition_file_sound): that is said on the command line and the table is left empty.
int read_definitions(int interactive);
// 1 when path is empty (no definition file used) or the file opens for reading; else 0 with
// "\nError: Field code definition file %s could not be opened." on the command line.
int definition_file_opens(const char* path);
// 1 when path is empty, does not open, or holds nothing but definition and category rows,
// comments and short lines (an empty table included); else 0 with a message naming the file and
// its first line that is no definition line (binary data, another format), or saying that it
// holds short lines and no definition at all.
int definition_file_sound(const char* path);

// The names of the fields of a definition line, in file order (kDefFieldCount of them): the
// record's member names, with the numbered ones (sequence codes, custom attributes) numbered.
const char* const* definition_field_names();
