// Stand-ins of the family's companion modules: AutoLISP functions served by companions.arx.
#pragma once

// A companion function: reads its arguments with acedGetArgs and answers with the acedRet...
// calls. Returns RSRSLT; never throws.
using CompanionHandler = int (*)();

struct CompanionFunction {
    const char* name;          // AutoLISP name
    CompanionHandler handler;
};

// "vx:moltutil" (usrdir option ...): the family's symbol and layer utility (moltutil.cpp).
int moltutil();
// "vx:cogoutil" (usrdir option range): the family's coordinate-geometry utility; the stand-in
// records the call (cogoutil.cpp).
int cogoutil();
