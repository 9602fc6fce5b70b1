// Helpers of the definition-file tests: temporary files named after the running test, and lists
// of definitions owned by the test.
#pragma once
#include "engine/codetable.h"
#include "engine/deffile.h"

#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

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
