// The host's support path.
#include "cadhost/support.h"
#include "cadhost/adscodes.h"

#include <cctype>
#include <filesystem>
#include <cstring>

#ifndef CADHOST_SUPPORT_DIR
// Finds support files by name in an ordered list of folders that starts with one fixed at build
// time. The search widens step by step: the name as given, then the folders, then their symbols
// subfolders, and for a .dwg name a .dxf with the same base name. A failed step passes an empty
// string on, and acedFindFile turns the last one into RTERROR.
#define CADHOST_SUPPORT_DIR "platform/support"
#endif

namespace {

std::vector<std::string>& folders()
{
    // Built on first use, so it is ready even when called while other static objects are being set
    // up.
    static std::vector<std::string> f = {CADHOST_SUPPORT_DIR};
    return f;
}

bool same_without_case(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

}  // namespace

namespace cadhost {

const std::vector<std::string>& support_folders() { return folders(); }

// Folders are searched in the order added, so an earlier one wins when two hold the same name.
void add_support_folder(const std::string& folder) { folders().push_back(folder); }

// The file of that name (without case) in a folder; empty when none.
static std::string file_in(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path direct = fs::path(folder) / name;
    if (fs::is_regular_file(direct, ec)) return direct.string();
    // Reached only when the exact spelling is not there. The error-code forms do not throw, so a
    // folder that is absent or unreadable simply ends the loop.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && same_without_case(it->path().filename().string(), name)) return it->path().string();
    return "";
}

std::string find_support_file(const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (name.empty()) return "";
    if (fs::is_regular_file(name, ec)) return name;
    // A name with a directory part is tried only as it stands, not under the support folders.
    if (name.find_first_of("/\\") != std::string::npos) return "";
    for (const std::string& folder : folders())
        if (std::string f = file_in(folder, name); !f.empty()) return f;
    return "";
}

std::string find_symbol_file(const std::string& name)
{
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) return "";
    for (const std::string& folder : folders()) {
        if (std::string f = file_in(folder, name); !f.empty()) return f;
        // A folder's symbols are tried before the next folder, so folder order outranks the kind
        // of place.
        if (std::string f = file_in(folder + "/symbols", name); !f.empty()) return f;
    }
    return "";
}

}  // namespace cadhost

namespace {

bool ends_with_dwg(const std::string& s)
{
    if (s.size() < 4) return false;
    std::string tail = s.substr(s.size() - 4);
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail == ".dwg";
}

std::string find_as_host(const std::string& name)
{
    if (std::string f = cadhost::find_support_file(name); !f.empty()) return f;
    size_t slash = name.find_last_of("/\\");
    // The directory part is dropped for the symbol search: "old/part.dwg" is looked up as
    // "part.dwg".
    std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
    if (std::string f = cadhost::find_symbol_file(base); !f.empty()) return f;
    if (!ends_with_dwg(base)) return "";
    // A drawing stands for its symbol drawing beside it.
    std::error_code ec;
    // The .dwg name is returned although only the .dxf was tested for: "a/door.dwg" is the answer
    // when "a/door.dxf" exists.
    if (std::filesystem::is_regular_file(name.substr(0, name.size() - 4) + ".dxf", ec)) return name;
    std::string dxf = cadhost::find_symbol_file(base.substr(0, base.size() - 4) + ".dxf");
    // Puts the caller's own extension back: "Door.DWG" matched by "symbols/door.dxf" gives
    // "symbols/door.DWG".
    return dxf.empty() ? "" : dxf.substr(0, dxf.size() - 4) + base.substr(base.size() - 4);
}

}  // namespace

int acedFindFile(const char* fname, char* result)
{
    if (!fname || !result || !*fname) return RTERROR;
    std::string found = find_as_host(fname);
    // The terminator counts towards the size, and a path that does not fit leaves the buffer
    // untouched.
    if (found.empty() || found.size() + 1 > CADHOST_FIND_FILE_SIZE) return RTERROR;
    std::memcpy(result, found.c_str(), found.size() + 1);
    return RTNORM;
}
