// The key=value settings file.
#include "util/key_value_file.h"

#include "util/cstring_helpers.h"
#include "util/safe_rewrite.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

KeyValueFile::KeyValueFile() : capacityEntries(0), dirtyFlag(0) { pathText[0] = 0; }

KeyValueFile::~KeyValueFile() { Close(); }

KeyValuePair* KeyValueFile::FindEntry(const char* key)
{
    if (!key) return nullptr;
    for (KeyValuePair& p : pairs)
        if (strcasecmp(p.key.c_str(), key) == 0) return &p;
    return nullptr;
}

const KeyValuePair* KeyValueFile::Find(const char* key) const
{
    // The cast only lets both lookups share one loop: FindEntry changes nothing, and the result
    // goes out as const.
    return const_cast<KeyValueFile*>(this)->FindEntry(key);
}

void KeyValueFile::Grow()
{
    // From 0 the first growth gives 16 and the next 32; after a Load with 20 defaults the first
    // growth gives 40.
    capacityEntries = capacityEntries <= 8 ? 16 : capacityEntries * 2;
    pairs.reserve(static_cast<size_t>(capacityEntries));
}

void KeyValueFile::Set(const char* key, const char* value, int onlyExisting)
{
    if (!key) return;
    if (!value) value = "";
    if (KeyValuePair* p = FindEntry(key)) {
        // An equal value leaves both the stored letter case of the key and the dirty flag alone.
        if (p->value == value) return;
        p->key = key;
        p->value = value;
        dirtyFlag = 1;
        return;
    }
    if (onlyExisting) return;
    if (count() >= capacityEntries) Grow();
    pairs.push_back({key, value});
    dirtyFlag = 1;
}

int KeyValueFile::GetInt(const char* key, int* out) const
{
    const KeyValuePair* p = Find(key);
    if (!p) return 0;
    if (out) *out = atoi(p->value.c_str());
    return 1;
}

int KeyValueFile::ReadLine(FILE* f, char* buffer, int size)
{
    if (size <= 0) return 0;
    int n = 0;
    int c;
    while (n < size - 1 && (c = fgetc(f)) != EOF && c != '\n') buffer[n++] = static_cast<char>(c);
    buffer[n] = 0;
    return n;
}

int KeyValueFile::Load(const char* path, const char* const defaults[][2], int nDefaults, int onlyKnown)
{
    // Must come before the new path is stored, so that unsaved entries still go to the old file.
    Close();
    // A path too long for the field is refused: a cut one would name (and later write) another file.
    bool refused = path && !copy_path_field(pathText, path, "Settings file name");
    if (nDefaults > 0) {
        capacityEntries = nDefaults;
        pairs.reserve(static_cast<size_t>(nDefaults));
    }
    // Set marks the object dirty for a default it adds, and reading does not clear the flag, so
    // the next Save writes the file even when it could not be opened here.
    for (int i = 0; i < nDefaults; ++i) Set(defaults[i][0], defaults[i][1], 0);
    if (refused) return 0;
    if (!pathText[0]) return 1;
    FILE* f = open_file(pathText, "rb");
    if (!f) return 0;
    char line[kLineSize];
    while (!feof(f)) {
        int n = ReadLine(f, line, sizeof line);
        // The carriage return goes before the length test, so a blank line ends the reading with
        // either line end.
        if (n > 0 && line[n - 1] == '\r') line[--n] = 0;
        if (n == 0) break;
        // Only the first '=' separates: "a=b=c" gives the key "a" and the value "b=c".
        char* eq = strchr(line, '=');
        if (!eq) continue;
        *eq = 0;
        Set(line, eq + 1, onlyKnown);
    }
    fclose(f);
    return 1;
}

int KeyValueFile::Save()
{
    if (!dirtyFlag || !pathText[0]) return 1;
    SafeRewrite out(pathText);
    bool ok = out.Ok();
    // After one failed write the rest are skipped and Commit is not called; the flag stays set, so
    // a later Save tries again.
    for (const KeyValuePair& p : pairs) ok = ok && out.Write(p.key + "=" + p.value + "\n");
    if (!ok || !out.Commit()) return 0;
    dirtyFlag = 0;
    return 1;
}

void KeyValueFile::Clear(int save)
{
    if (save) Save();
    pairs.clear();
    pairs.shrink_to_fit();
    capacityEntries = 0;
    dirtyFlag = 0;
    pathText[0] = 0;
}
