// Stand-in of the settings library "DuRerevede.dll" (companions.arx installed under that name):
// twelve exports that store options in an ini file of plain key=value lines.
//   OpenIni(app, section, path)  keys of an existing file are kept; 1, or 0 for an empty path
//   StoreIniChar / StoreIniDouble / StoreIniLong (key, value)  1, or 0 when no file is open
//   CommitIni()  writes every key=value line; 1, or 0 when the file cannot be written
//   ReadIniChar / ReadIniDouble / ReadIniLong (key, out...)  1 when the key is stored
//   InitIni, CategoryStorageIni, LoadIni, UnLoadIni  start, pick a category, open, forget
//
// State:
//   g_ini  the open file's path and its entries in first-stored order; one file at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <strings.h>
#include <utility>
#include <vector>

namespace {

struct IniFile {
    std::string path;
    bool open = false;
    std::vector<std::pair<std::string, std::string>> entries;
};

IniFile g_ini;

std::string* value_of(const char* key)
{
    for (auto& e : g_ini.entries)
        if (strcasecmp(e.first.c_str(), key) == 0) return &e.second;
    return nullptr;
}

int store(const char* key, const std::string& value)
{
    if (!g_ini.open || !key || !*key || std::strchr(key, '=') || value.find('\n') != std::string::npos) return 0;
    if (std::string* v = value_of(key)) *v = value;
    else g_ini.entries.emplace_back(key, value);
    return 1;
}

}  // namespace

extern "C" {

int InitIni()
{
    g_ini = IniFile();
    return 1;
}

int OpenIni(const char*, const char*, const char* path)
{
    g_ini = IniFile();
    if (!path || !*path) return 0;
    g_ini.path = path;
    g_ini.open = true;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t eq = line.find('=');
        if (eq != std::string::npos && eq > 0) store(line.substr(0, eq).c_str(), line.substr(eq + 1));
    }
    return 1;
}

int LoadIni(const char* path) { return OpenIni(nullptr, nullptr, path); }

int UnLoadIni()
{
    g_ini = IniFile();
    return 1;
}

int CategoryStorageIni(const char*) { return g_ini.open ? 1 : 0; }

int StoreIniChar(const char* key, const char* text) { return store(key, text ? text : ""); }

int StoreIniLong(const char* key, long value) { return store(key, std::to_string(value)); }

int StoreIniDouble(const char* key, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", value);
    return store(key, text);
}

int ReadIniChar(const char* key, char* out, int size)
{
    const std::string* v = key ? value_of(key) : nullptr;
    if (!v || !out || size <= 0) return 0;
    std::snprintf(out, static_cast<size_t>(size), "%s", v->c_str());
    return 1;
}

int ReadIniLong(const char* key, long* out)
{
    const std::string* v = key ? value_of(key) : nullptr;
    if (!v || !out) return 0;
    *out = std::strtol(v->c_str(), nullptr, 10);
    return 1;
}

int ReadIniDouble(const char* key, double* out)
{
    const std::string* v = key ? value_of(key) : nullptr;
    if (!v || !out) return 0;
    *out = std::strtod(v->c_str(), nullptr);
    return 1;
}

int CommitIni()
{
    if (!g_ini.open) return 0;
    const std::string temp = g_ini.path + ".new";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        for (const auto& e : g_ini.entries) out << e.first << '=' << e.second << '\n';
        if (!out.flush()) return 0;
    }
    return std::rename(temp.c_str(), g_ini.path.c_str()) == 0 ? 1 : 0;
}

}  // extern "C"
