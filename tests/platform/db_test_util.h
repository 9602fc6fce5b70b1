// Helpers shared by the drawing-database tests.
#pragma once
#include "cadhost/adscodes.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "common/chain.h"

#include <gtest/gtest.h>
#include <string>

// A fresh drawing and system variables for every test, checked on the way out.
class DrawingTest : public ::testing::Test {
protected:
    // A derived fixture calls this before making entities of its own, since the reset would
    // discard them.
    void SetUp() override
    {
        cadhost::reset_sysvars();
        cadhost::reset_drawing();
    }
    void TearDown() override
    {
        // An empty text means the check found nothing to report. It has to run before the reset,
        // which would throw away the drawing under test, so a derived TearDown calls this one
        // last.
        EXPECT_EQ(cadhost::check_drawing(), "");
        cadhost::reset_drawing();
        cadhost::reset_sysvars();
    }
};

// Takes over the list and frees it whether or not the entity was made, so a caller can pass a
// freshly built list directly and must not use it afterwards.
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

#include "common/dxf_audit.h"
#include "common/run_command.h"
#include "common/test_folder.h"

#include <cstdio>
#include <sstream>

// A text form of one entity's data with its extended data (names as handles).
inline std::string describe_entity(const ads_name e)
{
    // The wildcard asks for the extended data of every registered application, not just one.
    resbuf* all = acutBuildList(RTSTR, "*", 0);
    resbuf* list = acdbEntGetX(e, all);
    acutRelRb(all);
    std::ostringstream s;
    for (const resbuf* r = list; r; r = r->rbnext) {
        // Group -1 is the entity's own name in this session and not part of its data, so it is
        // left out.
        if (r->restype == -1) continue;
        s << r->restype << "=";
        switch (cadhost::value_kind(r->restype)) {
        case cadhost::ValueKind::Real: s << r->resval.rreal; break;
        case cadhost::ValueKind::Point:
            s << r->resval.rpoint[0] << "," << r->resval.rpoint[1] << "," << r->resval.rpoint[2];
            break;
        case cadhost::ValueKind::Short: s << r->resval.rint; break;
        case cadhost::ValueKind::Long: s << r->resval.rlong; break;
        case cadhost::ValueKind::String: s << (r->resval.rstring ? r->resval.rstring : "<null>"); break;
        // Written by its stored length, since binary data may contain zero bytes.
        case cadhost::ValueKind::Binary: s << std::string(r->resval.rbinary.buf, r->resval.rbinary.clen); break;
        // Back to decimal at once, because the stream keeps the base and the next group codes
        // would come out in hex.
        case cadhost::ValueKind::Name: s << std::hex << r->resval.rlname[0] << std::dec; break;
        case cadhost::ValueKind::None: break;
        }
        s << "\n";
    }
    acutRelRb(list);
    return s.str();
}

// A text form of the drawing: entities (with sub-entities), block contents and table records.
inline std::string describe_drawing()
{
    std::ostringstream s;
    ads_name e;
    // The null name starts at the first entity; after that the same variable is both the place to
    // step from and the result.
    for (int rc = acdbEntNext(nullptr, e); rc == RTNORM; rc = acdbEntNext(e, e)) s << describe_entity(e) << "--\n";
    for (const char* t : {"LAYER", "LTYPE", "STYLE", "APPID", "BLOCK", "VPORT", "DIMSTYLE"}) {
        // The 1 rewinds the table to its first record and the 0 goes on from there, until null
        // ends the table.
        for (resbuf* r = acdbTblNext(t, 1); r; r = acdbTblNext(t, 0)) {
            for (const resbuf* g = r; g; g = g->rbnext) {
                if (g->restype == -2) {
                    s << "block contents:\n";
                    ads_name b;
                    // Stepping works on a copy, so the record's own list keeps its first entity
                    // for the pass below.
                    ads_name_set(g->resval.rlname, b);
                    // Group -2 already names the first entity of the block, so it is described
                    // before the first step.
                    do s << describe_entity(b) << "--\n";
                    while (acdbEntNext(b, b) == RTNORM);
                } else if (g->restype == 2) {
                    s << t << " " << g->resval.rstring << "\n";
                }
            }
            Chain c(r);
            // A second pass puts the real, short and string values of the record on one line;
            // groups of other kinds, such as points and names, are not written.
            std::ostringstream one;
            for (const resbuf* g = r; g; g = g->rbnext)
                if (cadhost::value_kind(g->restype) == cadhost::ValueKind::Real) one << g->restype << "=" << g->resval.rreal << " ";
                else if (cadhost::value_kind(g->restype) == cadhost::ValueKind::Short) one << g->restype << "=" << g->resval.rint << " ";
                else if (cadhost::value_kind(g->restype) == cadhost::ValueKind::String) one << g->restype << "=" << g->resval.rstring << " ";
            s << one.str() << "\n";
        }
    }
    return s.str();
}

// A file name under the build folder unique to the running test.
inline std::string test_file(const std::string& suffix)
{
    // The test's name keeps files of different tests apart, but two calls with the same suffix in
    // one test give the same file.
    return bin_path("../" + current_test_name() + suffix);
}

// Runs the independent DXF reader over a file; skips the test when it is not installed.
#define EXPECT_DXF_AUDIT_CLEAN(path)                                                                 \
    do {                                                                                            \
        CommandResult audit_ = run_dxf_audit(path);                                                 \
        if (audit_.exitCode == kDxfAuditUnavailable) GTEST_SKIP() << "python3-ezdxf is not installed"; \
        EXPECT_EQ(audit_.exitCode, 0) << audit_.output;                                             \
    } while (0)
