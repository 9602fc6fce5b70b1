// The host's support path: folders where it finds DCL files, linetype files and symbol drawings
// that are named without a folder. The project's own support folder comes first.
#pragma once
#include <string>
#include <vector>

// Room of acedFindFile's result: a Windows path with its terminator.
enum { CADHOST_FIND_FILE_SIZE = 260 };

// Finds a file as the host does: as given, then by its name on the support path and in its
// "symbols" subfolders. A drawing "NAME.dwg" is also found where its symbol drawing "NAME.dxf"
// lies (the answer then names NAME.dwg in that folder, which readDwgFile reads from the .dxf).
// result gets the path (CADHOST_FIND_FILE_SIZE characters at least). RTNORM; RTERROR when the file
// is not found or its path does not fit.
int acedFindFile(const char* fname, char* result);

namespace cadhost {

const std::vector<std::string>& support_folders();
// Adds a folder after those already searched.
void add_support_folder(const std::string& folder);
// The path of an existing file: as given when it exists; else, for a name, the first support folder
// holding it (the name compared without case). Empty when not found.
std::string find_support_file(const std::string& name);
// A symbol drawing: the name in each support folder and then in its "symbols" subfolder.
std::string find_symbol_file(const std::string& name);

}  // namespace cadhost
