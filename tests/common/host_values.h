// Setters of AutoLISP symbols and system variables for tests.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"

#include <gtest/gtest.h>
#include <string>

inline void set_lisp_text(const char* symbol, const std::string& text)
{
    resbuf* v = acutBuildList(RTSTR, text.c_str(), 0);
    acedPutSym(symbol, v);
    acutRelRb(v);
}

inline void set_lisp_short(const char* symbol, int value)
{
    resbuf* v = acutBuildList(RTSHORT, value, 0);
    acedPutSym(symbol, v);
    acutRelRb(v);
}

// Sets a system variable as the user would; the test fails when the host refuses.
inline void set_sysvar_short(const char* name, int value)
{
    resbuf rb{};
    rb.restype = RTSHORT;
    rb.resval.rint = static_cast<short>(value);
    ASSERT_EQ(acedSetVar(name, &rb), RTNORM) << name;
}

inline void set_sysvar_real(const char* name, double value)
{
    resbuf rb{};
    rb.restype = RTREAL;
    rb.resval.rreal = value;
    ASSERT_EQ(acedSetVar(name, &rb), RTNORM) << name;
}
