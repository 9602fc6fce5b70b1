// The code-list importer import_cg_table over any file.
#include "fuzz_code_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::import_code_list("codes.tbl", data, size, import_cg_table);
}
