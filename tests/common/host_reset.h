// Puts the host's shared state (drawing, system variables, AutoLISP symbols, command line) back
// to its start, before and after a test that changes it.
#pragma once
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/sysvar.h"

// Before a test: default system variables, an empty drawing, no symbols, an empty command line
// that is not echoed and is kept for transcript().
inline void start_fresh_host()
{
    cadhost::set_transcript_capture(true);
    cadhost::set_echo(false);
    cadhost::reset_sysvars();
    cadhost::reset_drawing();
    cadhost::clear_symbols();
    cadhost::clear_transcript();
}

// After a test: an empty drawing, default system variables, no symbols, the command line echoed again.
inline void reset_host()
{
    cadhost::reset_drawing();
    cadhost::reset_sysvars();
    cadhost::clear_symbols();
    cadhost::set_echo(true);
}
