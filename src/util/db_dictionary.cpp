// The "MOLT_XML" dictionary: nested dictionaries of the named-object dictionary ending in Xrecords.
//
// State: none.
#include "util/db_helpers.h"

#include "util/cstring_helpers.h"

#include <cstring>

void split_dictionary_path(const char* path, char* folder, char* name)
{
    if (folder != nullptr) folder[0] = '\0';
    if (name != nullptr) name[0] = '\0';
    if (path == nullptr) return;
    const char* slash = std::strrchr(path, '\\');
    if (slash == nullptr) {
        if (name != nullptr) bounded_copy(name, kDictPathSize, path);
        return;
    }
    if (folder != nullptr) {
        size_t length = static_cast<size_t>(slash - path);
        if (length >= static_cast<size_t>(kDictPathSize)) length = kDictPathSize - 1;
        std::memcpy(folder, path, length);
        folder[length] = '\0';
    }
    if (name != nullptr) bounded_copy(name, kDictPathSize, slash + 1);
}

void rb_types_to_dxf(struct resbuf* chain)
{
    for (resbuf* rb = chain; rb != nullptr; rb = rb->rbnext) {
        switch (rb->restype) {
        case RTSTR: rb->restype = 1; break;
        case RTREAL: rb->restype = 40; break;
        case RTSHORT: case RTLONG: rb->restype = 70; break;
        case RTPOINT: case RT3DPOINT: rb->restype = 10; break;
        case RTENAME: rb->restype = 330; break;
        default: break;
        }
    }
}
