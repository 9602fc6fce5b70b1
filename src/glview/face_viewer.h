// The viewer's frames: a scene over the 3D faces of a saved drawing or over a TIN file, shown in a
// view tile of a window of the window model and taken as pictures from given camera angles.
#pragma once

#include "cadhost/painter.h"
#include "glview/vectors.h"

#include <string>
#include <vector>

namespace QLNGL {

struct ViewerOptions {
    std::string dxf;     // the drawing whose 3D faces are shown, or
    std::string tin;     // the TIN file whose triangles are
    std::string prefix;  // PREFIX-N.png per angle; empty writes no files
    int width = 960, height = 720;
    std::vector<Vector3D> angles;  // the scene's turns in degrees about x, y and z
    double zscale = 0;             // 0: flat surveys get their relief at a fifth of their extent
    bool grid = true, legend = true;
};

// Draws a frame per angle (the window's picture, caption bar included) and writes it when a
// prefix is given; progress lines go to stdout. False with a message naming the file and the
// problem.
bool RunViewer(const ViewerOptions& options, std::vector<cadhost::Picture>* pictures, std::string* error);

}  // namespace QLNGL
