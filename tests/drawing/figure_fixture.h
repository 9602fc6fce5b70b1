// Small figures of field points run through the linework phase, and readers of the vertices and
// positions of what it drew.
#pragma once
#include "linework_fixture.h"

#include "drawing/draw_command.h"
#include "drawing/linework.h"
#include "drawing/run_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include <array>
#include <memory>

// One point of a figure: name, position, figure_state, figure_open, special codes.
struct FigPt {
    const char* name;
    double x, y, z;
    short state;
    short open = 1;
    const char* desc = "";
};

using Vertex3 = std::array<double, 3>;

// A test makes its codes with def, adds points with add, calls run, then reads the drawing through
// the static helpers. The order matters: run publishes the address of the vector's storage, so
// adding points afterwards may move that storage, and only another run makes the globals valid
// again.
class FigureTest : public LineworkTest {
protected:
    // Owned by the fixture and released with acad_free in clear_points.
    std::vector<FieldPoint*> points;
    // Points keep raw pointers to these definitions, so each has its own heap block and stays put
    // when the vector grows. clear_points leaves them alone, so a definition can serve several
    // cases of a table.
    std::vector<std::unique_ptr<FieldCodeDef>> defs;

    void SetUp() override
    {
        LineworkTest::SetUp();
        acdbRegApp("HARDBRK");
        free_defs_and_points();
        reset_settings();
        giRealZMode_Lines = 0;
        // The name is a global, so TearDown empties it again.
        bounded_copy(CRDName, "site.crd");
    }
    void TearDown() override
    {
        clear_points();
        bounded_copy(CRDName, "");
        LineworkTest::TearDown();
    }
    // An empty drawing and no points, for the next case of a table.
    void fresh_drawing()
    {
        cadhost::reset_drawing();
        // Xdata can only be attached under a registered application name, so both names are
        // registered again after the reset.
        acdbRegApp("TARNEX");
        acdbRegApp("HARDBRK");
        clear_points();
    }
    void clear_points()
    {
        // The globals let go first, since they point at the vector's storage and at the blocks
        // freed next.
        sorted_points = nullptr;
        pt_root = nullptr;
        for (FieldPoint* p : points) acad_free(p);
        points.clear();
        num_pnts = 0;
    }
    // The defaults leave linetype and colour to the layer; 256 is AutoCAD's BYLAYER colour. The
    // fixture keeps ownership of the result.
    FieldCodeDef* def(const char* code, short entityType, const char* layer, const char* linetype = "BYLAYER",
                      int colour = 256)
    {
        defs.push_back(std::make_unique<FieldCodeDef>());
        FieldCodeDef* d = defs.back().get();
        bounded_copy(d->code, code);
        bounded_copy(d->layer, layer);
        bounded_copy(d->linetype, linetype);
        d->entityType = entityType;
        d->color = colour;
        return d;
    }
    // May be called repeatedly: the first new point is linked after the last one already there, so
    // figures of several codes form one list in the order added.
    void add(FieldCodeDef* d, std::initializer_list<FigPt> pts)
    {
        for (const FigPt& p : pts) {
            FieldPoint* f = new_field_point();
            bounded_copy(f->name, p.name);
            bounded_copy(f->codeText, d->code);
            // Special codes follow the code after a space: code "EP" with "PC" gives "EP PC".
            // Without special codes the trailing space stays.
            bounded_copy(f->desc, (std::string(d->code) + " " + p.desc).c_str());
            f->x = p.x, f->y = p.y, f->z = p.z;
            f->figure_state = p.state;
            f->figure_open = p.open;
            f->draw_flag = 1;
            f->def = d;
            if (!points.empty()) points.back()->next = f;
            points.push_back(f);
        }
    }
    // Nothing is sorted here: the phase sees the points in the order they were added. With no
    // points the root is null and the count 0.
    int run()
    {
        sorted_points = points.data();
        num_pnts = static_cast<int>(points.size());
        pt_root = points.empty() ? nullptr : points.front();
        RunState state(kModeCurrent, nullptr);
        return linework_phase(state);
    }
    // The entities of the drawing of one type, in drawing order.
    static std::vector<std::array<long, 2>> of_type(const std::string& type)
    {
        // An ads_name is a C array, which a vector cannot hold, so its two longs are copied into a
        // std::array.
        std::vector<std::array<long, 2>> out;
        for (uint64_t h : handles()) {
            ads_name e;
            cadhost::name_of_handle(h, e);
            if (cadhost::entity_type(e) == type) out.push_back({e[0], e[1]});
        }
        return out;
    }
    // Vertices of a LWPOLYLINE (z its elevation) or of a POLYLINE.
    static std::vector<Vertex3> vertices(const std::array<long, 2>& name)
    {
        ads_name e = {name[0], name[1]};
        std::vector<Vertex3> out;
        Data d(e);
        if (d.str(0) == "LWPOLYLINE") {
            const double z = d[38] ? d[38]->resval.rreal : 0.0;
            for (const resbuf* rb = d.list; rb; rb = rb->rbnext)
                if (rb->restype == 10) out.push_back({rb->resval.rpoint[0], rb->resval.rpoint[1], z});
            return out;
        }
        // The vertices of a POLYLINE are entities of their own that follow it, so the walk ends at
        // the first entity of another type.
        ads_name at = {e[0], e[1]}, next;
        while (acdbEntNext(at, next) == RTNORM && cadhost::entity_type(next) == "VERTEX") {
            Data v(next);
            const double* p = v[10]->resval.rpoint;
            out.push_back({p[0], p[1], p[2]});
            at[0] = next[0], at[1] = next[1];
        }
        return out;
    }
    static int closed_flag(const std::array<long, 2>& name)
    {
        ads_name e = {name[0], name[1]};
        // Bit 1 of group 70 marks a closed polyline, for both polyline types.
        return Data(e).num(70) & 1;
    }
    static std::string points_of(const std::array<long, 2>& name)
    {
        ads_name e = {name[0], name[1]};
        return tag_points(e);
    }
};

// Vertices compared within 1e-9.
inline void expect_vertices(const std::vector<Vertex3>& got, const std::vector<Vertex3>& want)
{
    // A wrong count ends this function before want is indexed past its end, but the calling test
    // goes on.
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[i][k], want[i][k], 1e-9) << "vertex " << i << " axis " << k;
}
