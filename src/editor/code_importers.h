// The code-list importers of the Code Table Settings dialog: a C&G description table, Land Desktop
// description keys (through the family's converter), a TDS code file, a Tolvik field code list
// and an Eagle Point field code list.
//
// Each reads its file, makes a definition per code and appends the codes the table lacks at its
// end in file order (existing codes are found by exact, case-sensitive comparison); the Tolvik and
// Eagle Point importers also update the definitions that exist. A field longer than the
// definition's field is refused with a message naming the file and the line; a text importer
// given binary data (a NUL byte, or 64 KB without a line end) reports it as not a code list.
#pragma once
#include <string>
#include <vector>

class CWnd;

struct ImportResult {
    int count = 0;                    // new records (C&G, TDS, LDD), accepted lines (Tolvik, Eagle Point)
    std::string failure;              // why the file could not be read at all; empty when read
    std::vector<std::string> refused;  // one message per refused line or record
};

ImportResult import_cg_table(const char* path);
ImportResult import_tds_codes(const char* path);
ImportResult import_tolvik_codes(const char* path);
ImportResult import_eagle_point_codes(const char* path);
// Reads the converter's output (definition-file layout); symbolFolder is put in front of symbols.
ImportResult import_converted_desc_keys(const char* path, const char* symbolFolder);

// The text of the message box after an import: "Imported %d codes", and why the file could not
// be read when it could not.
std::string import_message(const ImportResult& result);

// Runs the converter on a Land Desktop database into "tmp.fld" of the user folder and reads it.
// False after a converter failure (its message already shown); result untouched then.
bool import_desc_keys_database(const char* databasePath, ImportResult* result);

// The tile actions (import_cg_table_cb, ...) are declared in code_table_settings.h.
