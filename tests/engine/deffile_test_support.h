// Helpers of the definition-file tests: temporary files named after the running test, and lists
// of definitions owned by the test.
#pragma once
#include "engine/codetable.h"
#include "engine/deffile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

// A folder of its own for the running test; removed with the object.
class TestFolder {
public:
    TestFolder()
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "_" + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        path_ = std::filesystem::temp_directory_path() /
                ("tarnex_" + name + "_" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~TestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
