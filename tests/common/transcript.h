// Reading the host's command line in tests.
#pragma once
#include "cadhost/console.h"

#include <string>

// Whether the command line shows the text since it was last cleared.
inline bool printed(const std::string& text) { return cadhost::transcript().find(text) != std::string::npos; }
