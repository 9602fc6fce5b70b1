// A scene of triangles for looking at surfaces: the 3D faces of a saved drawing (DXF) or of a TIN
// file, shaded by elevation, each face pickable by its index.
#pragma once

#include "glview/scene_view.h"

#include <string>
#include <vector>

namespace QLNGL {

struct Face3 {
    Point3D p[3];
};

// The 3DFACE entities of a DXF file, a four-cornered face as two triangles (one when its last
// two corners coincide). False with a message naming the file and the problem.
bool ReadDxfFaces(const std::string& path, std::vector<Face3>* faces, std::string* error);
// The triangles of a TIN file.
bool ReadTinFaces(const std::string& path, std::vector<Face3>* faces, std::string* error);

class FaceScene : public MtScene {
public:
    explicit FaceScene(std::vector<Face3> faces);
    int DoDraw(int pass) override;
    int DoDrawLit(int pass) override;
    void GetExtents(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax) override;
    int GetShowGrid() override { return showGrid; }
    int GetShowLegends() override { return showLegends; }
    int GetShowExtents() override { return showExtents; }
    short GetGridDecimals() override { return 1; }

    // The identifier of face i in the selection pass (never white).
    static COLORREF FaceId(size_t i) { return static_cast<COLORREF>(i + 1); }
    size_t FaceCount() const { return faces_.size(); }
    double ZMin() const { return zmin_; }
    double ZMax() const { return zmax_; }

    double zScale = 1.0;  // applied about the lowest elevation
    int showGrid = 1;
    int showLegends = 1;
    int showExtents = 1;
    bool showEdges = true;  // the face edges drawn dark over the shading

private:
    void drawFaces(bool selection);

    std::vector<Face3> faces_;
    std::vector<Vector3D> normals_;
    double bounds_[6] = {0, 0, 0, 0, 0, 0};
    double zmin_ = 0, zmax_ = 0;
};

}  // namespace QLNGL
