// User input on the command line: prompts answered from the answers file, never by a person.
//
// Each call writes its prompt to the transcript and takes the next "prompt" event. An answer that
// does not fit the request (text at a point prompt, a point at an integer prompt, an unknown
// keyword) prints the host's message and the next answer is taken, as the host asks again.
// A request with no answer left is cancelled (RTCAN) with a "[no answer]" transcript line.
//
// Results: RTNORM a value; RTNONE the empty answer (Enter); RTCAN cancel (Esc); RTKWORD a keyword
// or, with RSG_OTHER, arbitrary text (read it with acedGetInput); RTERROR a bad argument.
// Text results are copied into buffers of at least CADHOST_INPUT_SIZE characters (132 and the
// terminator); longer answers are cut there.
#pragma once
#include "cadhost/adscodes.h"

// acedInitGet flags: they apply to the next input call only.
enum {
    RSG_NONULL = 0x01,  // Enter is refused
    RSG_NOZERO = 0x02,  // 0 is refused
    RSG_NONEG = 0x04,   // negative numbers are refused
    RSG_NOLIM = 0x08,
    RSG_GETZ = 0x10,
    RSG_DASH = 0x20,
    RSG_2D = 0x40,      // distances in plan
    RSG_OTHER = 0x80    // arbitrary input is returned as RTKWORD
};

enum { CADHOST_INPUT_SIZE = 133 };

// Keywords blank-separated; capitals mark the shortest abbreviation ("Yes No": Y, N); a part after a
// lone "_" (global names) is ignored. kwl may be null.
int acedInitGet(int val, const char* kwl);
// cronly 0: a blank ends the answer, as the host's space bar does. Enter gives "" and RTNORM.
int acedGetString(int cronly, const char* prompt, char* result);
// pt: base point or null. A typed "x,y" is a point; 2D answers get z = ELEVATION.
int acedGetPoint(const ads_point pt, const char* prompt, ads_point result);
int acedGetCorner(const ads_point pt, const char* prompt, ads_point result);
int acedGetInt(const char* prompt, int* result);
int acedGetReal(const char* prompt, ads_real* result);
// A number, or a point: the distance from pt (from a second point when pt is null).
int acedGetDist(const ads_point pt, const char* prompt, ads_real* result);
// Degrees typed become radians; a point gives the direction from pt (counter-clockwise from east).
int acedGetAngle(const ads_point pt, const char* prompt, ads_real* result);
// Copies the full keyword that the answer abbreviates.
int acedGetKword(const char* prompt, char* result);
// The keyword or arbitrary text of the last RTKWORD.
int acedGetInput(char* str);

// The user picks one object: the first entity of the next "pick" event, with its pick point (the
// middle of the object when the event gives none); without pick events, the next prompt answer: a
// point picks the last main entity whose extents hold it. RTNORM; RTERROR when nothing was picked
// ("*Invalid selection*" for a miss, Enter or text); RTCAN.
int acedEntSel(const char* prompt, ads_name ent, ads_point pt);
