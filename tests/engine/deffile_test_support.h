// Helpers of the definition-file tests: temporary files named after the running test, and lists
// of definitions owned by the test.
#pragma once
#include "engine/codetable.h"
#include "engine/deffile.h"

#include "common/test_folder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

inline void write_text(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::string read_text(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

struct ListDeleter {
    void operator()(FieldCodeDef* list) const { delete_def_list(list); }
};
using DefList = std::unique_ptr<FieldCodeDef, ListDeleter>;

inline std::vector<FieldCodeDef*> as_vector(FieldCodeDef* list)
{
    std::vector<FieldCodeDef*> v;
    for (; list; list = list->next) v.push_back(list);
    return v;
}
