// Runs of the cadhost program in a folder of its own that holds a copy of the example's inputs.
#pragma once
#include "cadhost/console.h"
#include "cadhost/lisp.h"
#include "common/run_command.h"
#include "common/test_folder.h"
#include "common/text_file.h"
#include "coordfiles/crd_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

class CadhostRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::set_echo(false);
        cadhost::clear_symbols();
        copy_example_into(folder.path());
    }
    void TearDown() override { cadhost::clear_symbols(); }

    // The example's inputs (site.crd, survey.fld, fld2tnx.ini) copied into dir.
    static void copy_example_into(const std::filesystem::path& dir)
    {
        for (const char* name : {"site.crd", "survey.fld", "fld2tnx.ini"})
            std::filesystem::copy_file(source_path(std::string("examples/") + name), dir / name,
                                       std::filesystem::copy_options::overwrite_existing);
    }

    std::string file(const std::string& name) const { return folder.file(name); }

    // cadhost with both modules and options, run in dir (the test's folder by default).
    static CommandResult cadhost_in(const std::filesystem::path& dir, const std::string& options)
    {
        return run_command("cd '" + dir.string() + "' && " + bin_path("cadhost") + " --module " + bin_path("tarnex.arx") +
                           " --module " + bin_path("companions.arx") + " " + options);
    }
    CommandResult cadhost(const std::string& options) const { return cadhost_in(folder.path(), options); }

    // The example's main job, saving site.dxf (and opening it when it exists).
    static CommandResult main_job_in(const std::filesystem::path& dir, const std::string& options = "")
    {
        std::string open = std::filesystem::exists(dir / "site.dxf") ? "--open site.dxf " : "";
        return cadhost_in(dir, open + "--save site.dxf " + options + " " + source_path("examples/start.lsp"));
    }

    // The points of a coordinate file, as "name n e z description" (z 0 = none), in file order.
    static std::vector<std::string> points_of(const std::string& crd)
    {
        std::vector<std::string> out;
        CrdFile f;
        if (!std::filesystem::exists(crd) || !f.Open(crd.c_str(), 0, -1)) return out;
        f.SetRange(nullptr);
        CrdPoint p;
        char line[600];
        while (f.Next(&p)) {
            std::snprintf(line, sizeof line, "%s %.3f %.3f %.3f %s", p.name, p.y, p.x, p.z, p.description);
            out.push_back(line);
        }
        return out;
    }

    TestFolder folder;
};
