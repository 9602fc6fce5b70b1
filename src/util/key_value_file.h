// KeyValueFile: a small settings file of "key=value" lines, keys compared without case.
//
// File layout: one "%s=%s\n" line per entry, in entry order. Reading accepts "\n" and "\r\n" line
// ends and stops at the end of the file or at the first empty line; a line without '=' is ignored.
// A rewritten file goes to a temporary file beside it and is renamed over the old one.
#pragma once
#include "util/files.h"

#include <cstdio>
#include <string>
#include <vector>

struct KeyValuePair {
    std::string key;
    std::string value;
};

class KeyValueFile {
public:
    KeyValueFile();
    ~KeyValueFile();
    KeyValueFile(const KeyValueFile&) = delete;
    KeyValueFile& operator=(const KeyValueFile&) = delete;

    // Closes the old contents (written when dirty), stores path when given, adds the defaults, then
    // reads the file; with onlyKnown only keys already present (the defaults) take values from it.
    // 1, or 0 when the file cannot be opened (the defaults stay and are written at Close). A path
    // too long for the path field is refused with a message: 0 with the defaults and no path, so
    // nothing is read or written.
    int Load(const char* path, const char* const defaults[][2], int nDefaults, int onlyKnown);
    // Replaces the value of a key (the key takes this call's letter case) or appends a new entry
    // unless onlyExisting. Storage grows to 16 entries, then doubles.
    void Set(const char* key, const char* value, int onlyExisting);
    // The entry of a key (without case); null for a null key or when none.
    const KeyValuePair* Find(const char* key) const;
    // 1 when the key exists (*out = atoi of its value when out is given), else 0.
    int GetInt(const char* key, int* out) const;
    // Writes the file when dirty and a path is set. 1 when written or nothing to write, 0 when the
    // file could not be written (the old file is left as it was; the object stays dirty).
    int Save();
    // Save first when asked; then every entry is dropped, the path emptied, dirty cleared.
    void Clear(int save);
    void Close() { Clear(1); }

    // Reads up to a line feed or the end of the file, at most size - 1 characters; stores them
    // terminated (no line feed) and returns how many were stored. size 0 returns 0.
    static int ReadLine(FILE* f, char* buffer, int size);

    int count() const { return static_cast<int>(pairs.size()); }
    int capacity() const { return capacityEntries; }
    int dirty() const { return dirtyFlag; }
    const char* path() const { return pathText; }
    const KeyValuePair& entry(int i) const { return pairs[static_cast<size_t>(i)]; }

private:
    static constexpr int kLineSize = 1024;
    void Grow();
    KeyValuePair* FindEntry(const char* key);

    std::vector<KeyValuePair> pairs;  // entries in insertion order, owned
    int capacityEntries;              // entries allocated
    int dirtyFlag;                    // 1 after any change, until the file is written
    char pathText[kPathSize];         // the file; empty for an object without a file
};
