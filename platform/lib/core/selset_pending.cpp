// Weak stand-in of the host's selection sets until they exist: no set can be made.
#include "cadhost/adscodes.h"

__attribute__((weak)) int acedSSAdd(const ads_name, const ads_name, ads_name result)
{
    if (result) ads_name_clear(result);
    return RTERROR;
}
