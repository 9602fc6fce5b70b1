// Helpers of the command tests: a fresh drawing, the commands reset, the transcript kept quiet.
#pragma once
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "db_test_util.h"

#include <string>
#include <vector>

// Resets the command state on both sides of a test, so that a chain left waiting for input cannot
// reach the next one.
class CommandTest : public DrawingTest {
protected:
    void SetUp() override
    {
        DrawingTest::SetUp();
        cadhost::reset_commands();
        cadhost::set_echo(false);
        cadhost::clear_transcript();
    }
    void TearDown() override
    {
        cadhost::reset_commands();
        DrawingTest::TearDown();
    }
    bool has(const std::string& s) const { return cadhost::transcript().find(s) != std::string::npos; }
    // The data of the last main entity.
    resbuf* last() const
    {
        // Returns null in a drawing without entities. Otherwise the caller gets a new list, which
        // tests hand to a Chain.
        ads_name e;
        return acdbEntLast(e) == RTNORM ? acdbEntGet(e) : nullptr;
    }
    std::string last_type() const
    {
        ads_name e;
        return acdbEntLast(e) == RTNORM ? cadhost::entity_type(e) : "";
    }
    size_t count() const { return cadhost::entity_handles().size(); }
};

// Null when the group is absent; nth counts from zero.
inline const double* pt(const Chain& c, int code, int nth = 0)
{
    const resbuf* r = c.find(code, nth);
    return r ? r->resval.rpoint : nullptr;
}

// Gives -999 for an absent group, so a comparison fails instead of reading through null.
inline double real(const Chain& c, int code, int nth = 0)
{
    const resbuf* r = c.find(code, nth);
    return r ? r->resval.rreal : -999;
}

inline int integer(const Chain& c, int code, int nth = 0)
{
    const resbuf* r = c.find(code, nth);
    return r ? r->resval.rint : -999;
}
