// The settings file, both layouts: what read_settings makes of any file.
#include "engine/settings.h"
#include "fuzz_input.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzz::write_input("fld2tnx.ini", data, size);
    read_settings(path.c_str());
    // Every text setting must come back terminated inside its array.
    const SettingKey* keys = setting_keys();
    for (int i = 0; i < kSettingCount; ++i)
        if (keys[i].kind == SettingKind::Text &&
            strnlen(static_cast<const char*>(keys[i].value), keys[i].size) >= static_cast<size_t>(keys[i].size))
            __builtin_trap();
    return 0;
}
