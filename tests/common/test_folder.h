// Temporary folders named after the running test, so tests running in parallel never share one.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

// "Suite_Name" of the running test, safe as a file name.
inline std::string current_test_name()
{
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

// A new, empty folder under the temporary folder: prefix, the test's name and the process id.
inline std::filesystem::path fresh_test_folder(const std::string& prefix)
{
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (prefix + current_test_name() + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

// A folder of its own for the running test; removed with the object.
class TestFolder {
public:
    explicit TestFolder(const std::string& prefix = "tarnex_") : path_(fresh_test_folder(prefix)) {}
    ~TestFolder()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TestFolder(const TestFolder&) = delete;
    TestFolder& operator=(const TestFolder&) = delete;
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};
