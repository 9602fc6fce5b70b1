// The sewer-network reader: structures, links of both layouts and subareas of any network file.
#include "cadhost/console.h"
#include "fuzz_input.h"
#include "tin/sewer_link.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    cadhost::set_echo(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string path = fuzz::write_input("network.swr", data, size);
    int areaType = 0;
    SewerNetworkHeader header;
    FreeSewerNetwork(ReadSewerNetwork(path.c_str(), &areaType, 1, &header));
    FreeSewerNetwork(ReadSewerNetwork(path.c_str(), nullptr, 0, nullptr));
    cadhost::clear_transcript();
    return 0;
}
