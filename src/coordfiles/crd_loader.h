// The coordinate-file picker and point loader: the step of a drawing request that fills the
// module's field points (engine/fieldpoint.h) from the current coordinate file.
//
// State (module-wide):
//   read_named_crd  int  1: read the file named by CRDName without asking the user for one.
//                        Set by the start-up when the caller named a coordinate file; cleared by
//                        the code-table editor once its dialog has read that file.
// The highest point name read is kept in highest_point (engine/tarnex.h): "0" before each read.
#pragma once

extern int read_named_crd;

// Unless read_named_crd is set, asks "Select Coordinate File to Read" (extensions
// "crd;cgc;mdb;zak", starting in the temporary folder); the choice becomes CRDName and the AutoLISP
// variable "crdfile2". Then replaces the field points by every point of CRDName in the file's
// order; a point whose northing, easting or elevation is not finite is named and left out (the
// counts go to run_report, drawing/run_report.h). RTNORM when every point was read; RTCAN when
// the file choice was cancelled (nothing changed); RTERROR when the file does not open or the
// user breaks (the points read so far stay).
int read_crd_file();

