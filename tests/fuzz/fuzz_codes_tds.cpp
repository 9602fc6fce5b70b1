// The code-list importer import_tds_codes over any file.
#include "fuzz_code_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::import_code_list("codes.txt", data, size, import_tds_codes);
}
