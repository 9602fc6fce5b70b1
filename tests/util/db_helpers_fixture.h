// A fresh drawing, system variables and AutoLISP symbols for every drawing-helper test.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/transcript.h"
#include "common/chain.h"

#include <gtest/gtest.h>
#include <string>

class DrawingHelperTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        start_fresh_host();
    }
    void TearDown() override
    {
        EXPECT_EQ(cadhost::check_drawing(), "");
        reset_host();
    }
    // A POINT at x, y; its name in ent.
    static void make_point(double x, double y, ads_name ent)
    {
        ads_point p = {x, y, 0};
        resbuf* list = acutBuildList(RTDXF0, "POINT", 10, p, 0);
        ASSERT_EQ(acdbEntMake(list), RTNORM);
        acutRelRb(list);
        ASSERT_EQ(acdbEntLast(ent), RTNORM);
    }
    // A LINE carrying extended data of the (registered) application.
    static void make_tagged_line(const char* app, const char* text, ads_name ent)
    {
        acdbRegApp(app);
        ads_point a = {0, 0, 0}, b = {1, 1, 0};
        resbuf* list = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, -3, 1001, app, 1000, text, 0);
        ASSERT_EQ(acdbEntMake(list), RTNORM);
        acutRelRb(list);
        ASSERT_EQ(acdbEntLast(ent), RTNORM);
    }
};
