// The converter's output of Land Desktop description keys: import_converted_desc_keys over any file.
#include "fuzz_code_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzz::import_code_list("tmp.fld", data, size,
                                  [](const char* path) { return import_converted_desc_keys(path, "sym/"); });
}
