// A fresh drawing, system variables and symbols for the linework tests, and readers of the
// entities they make.
#pragma once
#include "drawing/point_xdata.h"
#include "drawing/tags.h"
#include "engine/tarnex.h"
#include "util/progress.h"
#include "util/qlstring.h"

#include "cadhost/adscodes.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/test_folder.h"
#include "common/text_file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

// The first group of the code in a data list.
inline const resbuf* group(const resbuf* list, int code)
{
    for (const resbuf* rb = list; rb; rb = rb->rbnext)
        if (rb->restype == code) return rb;
    return nullptr;
}

class LineworkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_fresh_host();
        cadhost::reset_commands();
        next_layer_color = 7;
        clear_user_break();
        acdbRegApp("TARNEX");  // registered by the drawing command at its start
    }
    void TearDown() override
    {
        EXPECT_EQ(cadhost::check_drawing(), "");
        cadhost::reset_commands();
        reset_host();
        clear_user_break();
    }

    // A folder of its own for the running test (with the trailing separator); removed with the
    // fixture.
    std::string test_folder()
    {
        if (!own_folder) own_folder.emplace();
        return own_folder->path().string() + "/";
    }
    std::optional<TestFolder> own_folder;

    static std::vector<uint64_t> handles() { return cadhost::entity_handles(); }
    static void name_of(uint64_t h, ads_name out) { ASSERT_TRUE(cadhost::name_of_handle(h, out)); }
    static void last(ads_name out) { ASSERT_EQ(acdbEntLast(out), RTNORM); }
    static std::string type_of_last()
    {
        ads_name e;
        if (acdbEntLast(e) != RTNORM) return "";
        return cadhost::entity_type(e);
    }
    struct Data {
        resbuf* list = nullptr;
        explicit Data(const ads_name e)
        {
            resbuf* apps = acutBuildList(RTSTR, "*", 0);
            list = acdbEntGetX(e, apps);
            acutRelRb(apps);
        }
        ~Data() { acutRelRb(list); }
        Data(const Data&) = delete;
        Data& operator=(const Data&) = delete;
        const resbuf* operator[](int code) const { return group(list, code); }
        std::string str(int code) const
        {
            const resbuf* rb = group(list, code);
            return rb ? rb->resval.rstring : "";
        }
        int num(int code) const
        {
            const resbuf* rb = group(list, code);
            return rb ? rb->resval.rint : -9999;
        }
        bool has_app(const char* app) const
        {
            for (const resbuf* rb = list; rb; rb = rb->rbnext)
                if (rb->restype == 1001 && std::string(rb->resval.rstring) == app) return true;
            return false;
        }
    };
    // The TARNEX point text of an entity ("" when untagged).
    static std::string tag_points(const ads_name e)
    {
        qlString points;
        if (!read_tarnex_xdata(const_cast<long*>(e), nullptr, &points, nullptr, nullptr)) return "";
        return points.buffer ? points.buffer : "";
    }
};
