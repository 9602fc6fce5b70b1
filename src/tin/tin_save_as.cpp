// MtTIN::SaveAs: the TIN, or its part chosen by the boundary marks, as a TIN file or a fault
// file, written through the rewrite of the host (the old file stays whole on any failure).
#include "tin/mt_buffered_file.h"
#include "tin/mt_tin.h"
#include "tin/tin_file_services.h"
#include "tin/tin_services.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

namespace {

// The text after the last '.'; empty when there is none or it is longer than 79 characters.
std::string extensionOf(const char* path)
{
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr || std::strlen(dot + 1) > 79) return "";
    return dot + 1;
}

// An exact comparison is meant: the constant is a marker stored in z, not a measured height.
bool noElevation(const MtPoint* p) { return p->z == kTinNoElevation; }

void unableToSave(const char* path)
{
    std::string message = std::string("Unable to save TIN file \"") + path + "\".";
    tinMessageBox(message.c_str());
}

}  // namespace

// Checks the name against the format, picks the edges, then writes them either as fault lines or,
// through marks left on points, edges and triangles, with WriteTo. Those marks replace the earlier
// flags and selection of the TIN. Returns 1 only after the commit has succeeded.
int MtTIN::SaveAs(const char* path, int inside, int outside, int boundary, int all, int formatCode)
{
    if (path == nullptr) return 0;
    const std::string ext = extensionOf(path);
    // The .flt extension overrides the code passed in, so "a.flt" with code 2 is written as a
    // fault file. The two tests below then refuse code 0 without .flt and a nonzero code without
    // .tin, before any file is opened.
    if (strcasecmp(ext.c_str(), "flt") == 0) formatCode = 0;
    if (formatCode == 0 && strcasecmp(ext.c_str(), "flt") != 0) {
        tinMessageBox("The specified TIN format uses .FLT extension");
        return 0;
    }
    if (formatCode != 0 && strcasecmp(ext.c_str(), "tin") != 0) {
        tinMessageBox("The specified TIN format uses .TIN extension");
        return 0;
    }
    const bool faultFile = formatCode < 1 || formatCode > 3;
    std::unique_ptr<MtRewrite> rewrite = tinOpenRewrite(path);
    if (rewrite == nullptr) {
        unableToSave(path);
        return 0;
    }
    // The chosen edges, in handle order.
    std::vector<int> chosen;
    for (int h = 1; h <= edges->count; ++h) {
        MtUniEdge* e = Edge(h);
        // An edge with no triangle on either side is considered only when the whole TIN is asked
        // for.
        if (e == nullptr || (e->negTri == 0 && e->posTri == 0 && !all)) continue;
        MtPoint* lo = Point(e->Lower());
        MtPoint* hi = Point(e->Higher());
        if (lo == nullptr || hi == nullptr) continue;
        bool take = all != 0;
        // negTri holds its triangle handle negated, so the sign is turned before the lookup. One
        // suitable neighbour is enough to take the edge.
        for (int side : {e->posTri, -e->negTri}) {
            MtTri* t = side > 0 ? Triangle(side) : nullptr;
            if (t == nullptr) continue;
            if ((t->inside == 1 && inside == 1) || (t->inside == 0 && outside == 1)) take = true;
        }
        // The states are read as signed bytes, so 255 counts as -1. A sum of 1 arises when one end
        // has state 1 and the other 0.
        if (static_cast<int8_t>(lo->state) + static_cast<int8_t>(hi->state) == 1 && boundary == 1) take = true;
        // Elevation has the last word, even with all set: an edge with a marker height at either
        // end is left out.
        if (take && !noElevation(lo) && !noElevation(hi)) chosen.push_back(h);
    }
    MtBufferedFile out(rewrite.get());
    if (faultFile) {
        const char* header = "#Vorlix DTM 12.00 User defined fault file.\n";
        out.Write(header, 1, std::strlen(header));
        // The longest double takes 317 characters with six decimals, so a line with three of them
        // stays below 1000 and n is never cut short.
        char line[1100];
        for (int h : chosen) {
            MtUniEdge* e = Edge(h);
            MtPoint* lo = Point(e->Lower());
            MtPoint* hi = Point(e->Higher());
            // An edge takes two lines, the first opening with S and the second with a blank.
            // readFaultPoint skips that one character when the file is loaded.
            int n = std::snprintf(line, sizeof line, "S%.6f %.6f %.6f tin\n", lo->x, lo->y, lo->z);
            out.Write(line, 1, static_cast<size_t>(n));
            n = std::snprintf(line, sizeof line, " %.6f %.6f %.6f\n", hi->x, hi->y, hi->z);
            out.Write(line, 1, static_cast<size_t>(n));
        }
    } else {
        // Old marks are cleared first, because WriteTo below is called with selectedOnly and takes
        // whatever carries a 1.
        for (int h = 1; h <= edges->count; ++h)
            if (MtUniEdge* e = Edge(h)) e->flags = 0;
        for (int h = 1; h <= points->count; ++h)
            if (MtPoint* p = Point(h)) p->flags = 0;
        for (int h : chosen) {
            MtUniEdge* e = Edge(h);
            e->flags = 1;
            // Both ends are marked with the edge, so that an edge line can refer to points that
            // are written too.
            Point(e->p1)->flags = 1;
            Point(e->p2)->flags = 1;
        }
        for (int h = 1; h <= triangles.count; ++h) {
            MtTri* t = Triangle(h);
            if (t == nullptr) continue;
            MtPoint* c[3] = {t->VertexObject(this, 1), t->VertexObject(this, 2), t->VertexObject(this, 3)};
            if (c[0] == nullptr || c[1] == nullptr || c[2] == nullptr) continue;
            if (all) {
                t->selected = 1;
                continue;
            }
            // The kinds are 3 for inside, 1 for three corners of state 0, and 2 for the rest. The
            // corner test comes second and overrides: a triangle with inside 1 but all corner
            // states 0 is kind 1 and follows the outside choice.
            int kind = t->inside == 1 ? 3 : 2;
            if (c[0]->state == 0 && c[1]->state == 0 && c[2]->state == 0) kind = 1;
            if (noElevation(c[0]) || noElevation(c[1]) || noElevation(c[2])) t->selected = 0;
            else
                t->selected = (kind == 3 && inside) || (kind == 2 && boundary) || (kind == 1 && outside) ? 1 : 0;
        }
        // Codes 1, 2 and 3 become the writer's formats 0, 2 and 1, where 0 is the text form.
        WriteTo(out, formatCode == 1 ? 0 : (formatCode == 2 ? 2 : 1), 1, 0);
    }
    if (!rewrite->Commit()) {
        unableToSave(path);
        return 0;
    }
    tinAfterSave(path, this);
    return 1;
}
