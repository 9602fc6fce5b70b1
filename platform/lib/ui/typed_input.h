// What the user types, read the way the command line reads it.
#pragma once
#include "cadhost/adscodes.h"
#include <cstddef>
#include <string>

namespace cadhost {

// "x,y" or "x,y,z" (blanks around numbers allowed); a 2D point gets z = 0.
bool parse_point_text(const std::string& text, ads_point p);
// A whole real number (no trailing text).
bool parse_real_text(const std::string& text, double& value);
// Copies at most size - 1 characters and the terminator; nothing when size is 0. True when it all fit.
bool copy_bounded(char* buffer, size_t size, const std::string& text);

}  // namespace cadhost
