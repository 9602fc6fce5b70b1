// The code-list importers under fuzzing: each input imported twice into one table, which must stay
// consistent and hold only codes that fit their fields.
#pragma once
#include "editor/code_importers.h"
#include "engine/codetable.h"
#include "fuzz_input.h"

#include <cstring>

namespace fuzz {

template <typename Import>
int import_code_list(const char* name, const uint8_t* data, size_t size, Import import)
{
    const std::string path = write_input(name, data, size);
    for (int pass = 0; pass < 2; ++pass) {
        const ImportResult r = import(path.c_str());
        if (r.count < 0 || !code_table_consistent()) __builtin_trap();
        for (const FieldCodeDef* d = rooter; d; d = d->next)
            if (!d->code[0] || std::strlen(d->code) >= sizeof d->code || std::strlen(d->layer) >= sizeof d->layer)
                __builtin_trap();
    }
    free_code_table();
    return 0;
}

}  // namespace fuzz
