// System variables of the drawing. Names are compared without case; the defaults are those of a
// fresh release-15 drawing. acedGetVar fills the caller's resbuf; a string result is malloc'd and
// the caller frees it (acad_free).
#pragma once
#include "cadhost/adscodes.h"
#include <cstdint>
#include <string>

int acedGetVar(const char* name, struct resbuf* result);
// RTNORM, or RTERROR for an unknown or read-only variable or a value of the wrong type.
// Numbers convert between RTSHORT, RTLONG and RTREAL where the value fits.
int acedSetVar(const char* name, const struct resbuf* value);

namespace cadhost {

// Puts every system variable back to its default.
void reset_sysvars();
// Sets a variable even when it is read-only (tests and the host itself), creating it when new.
void force_sysvar(const std::string& name, const struct resbuf& value);
// Convenience readers for host code; fall back when unknown.
int sysvar_int(const std::string& name, int fallback = 0);
double sysvar_real(const std::string& name, double fallback = 0.0);
std::string sysvar_str(const std::string& name, const std::string& fallback = "");
// Counts every change of the variables (acedSetVar, force_sysvar, reset_sysvars): what is worked
// out from them holds while the count stays the same.
uint64_t sysvar_changes();

}  // namespace cadhost
