// The host's support path.
#include "cadhost/support.h"

#include <cctype>
#include <filesystem>

#ifndef CADHOST_SUPPORT_DIR
#define CADHOST_SUPPORT_DIR "platform/support"
#endif

namespace {

std::vector<std::string>& folders()
{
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

void add_support_folder(const std::string& folder) { folders().push_back(folder); }

// The file of that name (without case) in a folder; empty when none.
static std::string file_in(const std::string& folder, const std::string& name)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path direct = fs::path(folder) / name;
    if (fs::is_regular_file(direct, ec)) return direct.string();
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
        if (std::string f = file_in(folder + "/symbols", name); !f.empty()) return f;
    }
    return "";
}

}  // namespace cadhost
