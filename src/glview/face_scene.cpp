// The surface scene and its readers.
#include "glview/face_scene.h"

#include "glview/grid_legend.h"
#include "tin/mt_tin.h"

#include <GL/glu.h>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>

namespace QLNGL {

namespace {

// Reads triangles from DXF or TIN files and draws them as a surface coloured by elevation. Either
// reader fills a vector of faces, which the scene takes over; its constructor derives the bounds
// and one normal per face, kept at the same index as the face. Elevations stay unscaled in
// storage, and the vertical scale is applied about the lowest one when extents are reported or
// vertices are sent. Visible and selection passes share one drawing routine, which replaces the
// shading by index colours when faces are to be picked.
bool readDouble(const std::string& text, double* out)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtod sets errno on overflow but does not clear it, so an earlier error would otherwise
    // reject a good number.
    errno = 0;
    const double v = std::strtod(begin, &end);
    while (end && (*end == ' ' || *end == '\t' || *end == '\r')) ++end;
    if (end == begin || !end || *end != '\0' || errno == ERANGE || !std::isfinite(v)) return false;
    *out = v;
    return true;
}

std::string trimmed(std::string s)
{
    while (!s.empty() && (s.back() == '\r' || s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
    return s.substr(i);
}

}  // namespace

// Walks the file as pairs of lines, a group code and its value. Group 0 begins an entity, so it
// also completes the 3DFACE collected before it; other groups count only while inside a face. A
// failed opening leaves faces untouched, while a later failure can leave the ones read so far.
bool ReadDxfFaces(const std::string& path, std::vector<Face3>* faces, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        if (error) *error = path + ": cannot be opened";
        return false;
    }
    faces->clear();
    std::string codeLine, value;
    long line = 0;
    bool inFace = false;
    double c[4][3] = {};
    auto finish = [&] {
        const Point3D p0(c[0][0], c[0][1], c[0][2]), p1(c[1][0], c[1][1], c[1][2]);
        const Point3D p2(c[2][0], c[2][1], c[2][2]), p3(c[3][0], c[3][1], c[3][2]);
        faces->push_back(Face3{{p0, p1, p2}});
        if (p3.Distance(p2) > 0) faces->push_back(Face3{{p0, p2, p3}});
    };
    while (std::getline(in, codeLine)) {
        ++line;
        if (!std::getline(in, value)) {
            if (error) *error = path + ": line " + std::to_string(line) + ": a group code without a value";
            return false;
        }
        ++line;
        char* end = nullptr;
        const std::string code = trimmed(codeLine);
        const long group = std::strtol(code.c_str(), &end, 10);
        if (code.empty() || *end != '\0') {
            // The counter already includes the value, hence the step back to the line of the code
            // itself.
            if (error) *error = path + ": line " + std::to_string(line - 1) + ": expected a group code";
            return false;
        }
        value = trimmed(value);
        if (group == 0) {
            if (inFace) finish();
            inFace = value == "3DFACE";
            // Cleared so that a coordinate the entity leaves out does not carry over from the
            // previous face.
            if (inFace) std::fill(&c[0][0], &c[0][0] + 12, 0.0);
            continue;
        }
        if (!inFace) continue;
        // The units digit selects the corner and the tens digit the axis: group 21 gives corner 1
        // and axis 1, the y of the second corner.
        const long corner = group % 10, axis = group / 10 - 1;
        if (group >= 10 && group <= 33 && corner <= 3 && axis >= 0 && axis <= 2) {
            if (!readDouble(value, &c[corner][axis])) {
                if (error) *error = path + ": line " + std::to_string(line) + ": a 3DFACE coordinate is not a number";
                return false;
            }
        }
    }
    // A file that ends without another group 0 still has its last face pending.
    if (inFace) finish();
    if (faces->empty()) {
        if (error) *error = path + ": holds no 3DFACE entities";
        return false;
    }
    return true;
}

bool ReadTinFaces(const std::string& path, std::vector<Face3>* faces, std::string* error)
{
    MtTIN tin;
    tin.quiet = 1;
    if (!tin.LoadTinFile(path.c_str(), 1)) {
        if (error) *error = path + ": not read as a TIN file (the reader's message is above)";
        return false;
    }
    // Triangles are numbered from 1, and a number without a triangle is skipped. Faces are
    // appended to the vector, which is not cleared here.
    for (int t = 1; t <= tin.triangles.count; ++t) {
        if (tin.Triangle(t) == nullptr) continue;
        int v[3];
        tin.TriangleVertices(t, &v[0], &v[1], &v[2]);
        Face3 f;
        bool whole = true;
        for (int i = 0; i < 3; ++i) {
            const MtPoint* p = tin.Point(v[i]);
            if (p == nullptr) whole = false;
            else f.p[i] = Point3D(p->x, p->y, p->z);
        }
        if (whole) faces->push_back(f);
    }
    if (faces->empty()) {
        if (error) *error = path + ": the TIN has no triangles";
        return false;
    }
    return true;
}

FaceScene::FaceScene(std::vector<Face3> faces) : faces_(std::move(faces))
{
    const double inf = std::numeric_limits<double>::infinity();
    double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
    normals_.reserve(faces_.size());
    for (const Face3& f : faces_) {
        for (const Point3D& p : f.p) {
            const double v[3] = {p.x, p.y, p.z};
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], v[a]);
                hi[a] = std::max(hi[a], v[a]);
            }
        }
        Vector3D n = (f.p[1] - f.p[0]).Cross(f.p[2] - f.p[0]);
        // Turning downward normals up makes the shading independent of the order in which a face
        // lists its corners.
        if (n.z < 0) n = -n;
        normals_.push_back(n.Normalized());
    }
    // Without faces the bounds would stay infinite.
    if (faces_.empty()) lo[0] = lo[1] = lo[2] = hi[0] = hi[1] = hi[2] = 0;
    for (int a = 0; a < 3; ++a) {
        bounds_[a * 2] = lo[a];
        bounds_[a * 2 + 1] = hi[a];
    }
    zmin_ = lo[2];
    zmax_ = hi[2];
    polygonFace = 1;
    mode = kModeShaded;
}

// With elevations 100 to 110 and zScale 2 the top is reported as 120, matching the vertices that
// drawFaces sends.
void FaceScene::GetExtents(double* xmin, double* xmax, double* ymin, double* ymax, double* zmin, double* zmax)
{
    *xmin = bounds_[0];
    *xmax = bounds_[1];
    *ymin = bounds_[2];
    *ymax = bounds_[3];
    *zmin = bounds_[4];
    *zmax = zmin_ + (bounds_[5] - zmin_) * zScale;
}

void FaceScene::drawFaces(bool selection)
{
    ApplyCamera();
    glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    glEnable(GL_DEPTH_TEST);
    // Lighting would alter the colours, and in the selection pass a colour has to carry the exact
    // face number.
    if (selection) glDisable(GL_LIGHTING);
    else {
        glEnable(GL_COLOR_MATERIAL);
        glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
        glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, GL_TRUE);
        glShadeModel(GL_FLAT);
    }
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pushes the filled faces slightly back in depth, so that the edges drawn later at the same
    // coordinates are not hidden by them.
    glPolygonOffset(1.0f, 1.0f);
    glBegin(GL_TRIANGLES);
    for (size_t i = 0; i < faces_.size(); ++i) {
        const Face3& f = faces_[i];
        // Index 299 has the identifier 300, sent as red 44, green 1, blue 0. The ramp colour
        // instead comes from the mean unscaled elevation of the three corners.
        COLORREF c;
        if (selection) c = FaceId(i);
        else c = RampColour(zmin_, zmax_, (f.p[0].z + f.p[1].z + f.p[2].z) / 3);
        glColor3ub(GetRValue(c), GetGValue(c), GetBValue(c));
        if (!selection) glNormal3d(normals_[i].x, normals_[i].y, normals_[i].z);
        for (const Point3D& p : f.p) glVertex3d(p.x, p.y, zmin_ + (p.z - zmin_) * zScale);
    }
    glEnd();
    if (!selection && showEdges) {
        // The face edges, dark over the shading.
        glDisable(GL_LIGHTING);
        glColor3ub(20, 20, 20);
        glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
        glBegin(GL_TRIANGLES);
        for (const Face3& f : faces_)
            for (const Point3D& p : f.p) glVertex3d(p.x, p.y, zmin_ + (p.z - zmin_) * zScale);
        glEnd();
    }
    glPopAttrib();
}

int FaceScene::DoDraw(int pass)
{
    drawFaces(pass == 3);
    return 1;
}

int FaceScene::DoDrawLit(int pass)
{
    drawFaces(pass == 3);
    return 1;
}

}  // namespace QLNGL
