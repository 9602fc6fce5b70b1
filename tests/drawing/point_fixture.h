// A fresh drawing, system variables and AutoLISP symbols for the point-drawing tests, with the
// companion stand-ins loaded and their call record emptied.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/arx.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/transcript.h"
#include "common/chain.h"
#include "common/run_command.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

// Brackets each test between a fresh host and a full reset, so a test may change system variables,
// layers or entities freely. A derived fixture that overrides SetUp or TearDown has to call these
// versions too.
class PointDrawingTest : public ::testing::Test {
protected:
    cadhost::Module* companions = nullptr;

    void SetUp() override
    {
        start_fresh_host();
        std::string error;
        companions = cadhost::load_module(bin_path("companions.arx"), &error);
        // A failed load ends SetUp here, before the log is cleared, and leaves companions null,
        // which is why TearDown tests the pointer.
        ASSERT_NE(companions, nullptr) << error;
        clear_calls();
    }
    void TearDown() override
    {
        // Checked while the companions are still loaded and the host is not yet reset, so it
        // judges the drawing as the test left it.
        EXPECT_EQ(cadhost::check_drawing(), "");
        if (companions) cadhost::unload_module(companions);
        reset_host();
    }

    static void clear_calls()
    {
        resbuf* args = acutBuildList(RTSTR, "clear", 0);
        resbuf* result = nullptr;
        cadhost::invoke("vx:companion_log", args, &result);
        acutRelRb(args);
        acutRelRb(result);
    }
    // The calls the companion stand-ins received, as "(name args...)".
    static std::vector<std::string> calls()
    {
        std::vector<std::string> out;
        resbuf* result = nullptr;
        cadhost::invoke("vx:companion_log", nullptr, &result);
        for (const resbuf* rb = result; rb; rb = rb->rbnext)
            if (rb->restype == RTSTR) out.push_back(rb->resval.rstring);
        acutRelRb(result);
        return out;
    }
    // Matches the whole function name: for "foo" it takes "(foo 1)" and "(foo)" but not "(foobar
    // 1)".
    static std::vector<std::string> calls_of(const std::string& function)
    {
        std::vector<std::string> out;
        for (const std::string& c : calls())
            if (c.rfind("(" + function + " ", 0) == 0 || c == "(" + function + ")") out.push_back(c);
        return out;
    }
    static void fail_companion(const char* function)
    {
        resbuf* v = acutBuildList(RTSTR, function, 0);
        // Only sets a Lisp symbol; nothing is called here, and the list is released by this
        // helper.
        acedPutSym("vx:companion_fail", v);
        acutRelRb(v);
    }
};

