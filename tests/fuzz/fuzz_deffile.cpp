// The field-code definition file: read_definition_file_at over any file.
#include "engine/deffile.h"
#include "fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("codes.fld", data, size);
    int count = 0, changed = 0;
    FieldCodeDef* list = read_definition_file_at(path.c_str(), &count, &changed);
    // What was read must format again.
    int n = 0;
    for (FieldCodeDef* d = list; d; d = d->next, ++n) format_definition_line(*d);
    if (n != count) __builtin_trap();
    delete_def_list(list);
    return 0;
}
