// Whole files as bytes in tests (no line-end translation).
#pragma once
#include <fstream>
#include <sstream>
#include <string>

// The file's contents; "" when it cannot be read.
inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces the file's contents with the text.
inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}
