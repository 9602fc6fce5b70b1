// Helpers shared by the drawing-database tests.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>
#include <string>

// A fresh drawing and system variables for every test, checked on the way out.
class DrawingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cadhost::reset_sysvars();
        cadhost::reset_drawing();
    }
    void TearDown() override
    {
        EXPECT_EQ(cadhost::check_drawing(), "");
        cadhost::reset_drawing();
        cadhost::reset_sysvars();
    }
};

// Owns a chain for the length of a test.
struct Chain {
    resbuf* rb = nullptr;
    explicit Chain(resbuf* r) : rb(r) {}
    ~Chain() { acutRelRb(rb); }
    Chain(const Chain&) = delete;
    Chain& operator=(const Chain&) = delete;
    const resbuf* find(int code, int nth = 0) const
    {
        for (const resbuf* r = rb; r; r = r->rbnext)
            if (r->restype == code && nth-- == 0) return r;
        return nullptr;
    }
    std::string str(int code, int nth = 0) const
    {
        const resbuf* r = find(code, nth);
        return r && r->resval.rstring ? r->resval.rstring : "<none>";
    }
    int count(int code) const
    {
        int n = 0;
        for (const resbuf* r = rb; r; r = r->rbnext) n += r->restype == code;
        return n;
    }
    // The group codes in order, as text ("0 330 5 100 8 ...").
    std::string codes() const
    {
        std::string s;
        for (const resbuf* r = rb; r; r = r->rbnext) s += (s.empty() ? "" : " ") + std::to_string(r->restype);
        return s;
    }
};

inline int make(resbuf* list)
{
    int rc = acdbEntMake(list);
    acutRelRb(list);
    return rc;
}

inline short errno_value()
{
    return static_cast<short>(cadhost::sysvar_int("ERRNO", 0));
}
