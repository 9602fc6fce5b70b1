// The binary TIN reader (snapshots nested): the input after a header record, loaded with and
// without the structure analysis; what was loaded is written again in both binary forms.
#include "cadhost/console.h"
#include "fuzz_input.h"
#include "fuzz_tin.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string bytes(2, '\0');
    bytes[1] = static_cast<char>(255);
    std::string header = "#Quenlor DTM $Revision: 1.28.4.1 $\n";
    header.resize(255, '\0');
    bytes += header;
    bytes.append(reinterpret_cast<const char*>(data), size);
    const std::string path = fuzz::write_input("surface.tin", reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    fuzz::load_and_rewrite(path, 0, 0);
    fuzz::load_and_rewrite(path, 1, 1);
    cadhost::clear_transcript();
    return 0;
}
