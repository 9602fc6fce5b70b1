// The 3D-face phase of a drawing run: the FACE3D, HOLE3D, BLOCK3D and WALL3D codes of the points
// collect mesh figures, which are drawn once every point has been walked.
#include "drawing/draw_command.h"
#include "drawing/face3d_mesh.h"
#include "drawing/point_preparation.h"
#include "drawing/run_state.h"

#include "engine/code_tokens.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"

#include "cadhost/console.h"

namespace {

// 1 when the special code is on the point (whose description begins the tokens of starts); its
// number in value and the text behind it in rest.
int has_code(FieldPoint* p, const TokenStarts& starts, const char* code, double* value, char** rest)
{
    if (!code || !code[0]) return 0;
    *value = 0;
    *rest = nullptr;
    return starts.may_begin(code) && find_special(p->desc, code, value, rest, 0);
}

void start_meshes(MeshList& meshes, RunState& run, FieldPoint* p)
{
    double value = 0;
    char* rest = nullptr;
    const TokenStarts starts(p->desc);
    char layer[kDefLayerSize];
    auto figure_layer = [&]() {
        figure_def(p)->LineLayerName(layer, 1, layer_prefix, run.startLayer, sizeof layer);
        return layer;
    };
    if (has_code(p, starts, gszFace3D, &value, &rest))
        meshes.StartFace(p->name, point_code_name(p), figure_layer(), figure_def(p)->color);
    if (has_code(p, starts, gszHole3D, &value, &rest)) {
        FieldPoint* target = rest && rest[0] ? FindLongestPointName(pt_root, rest) : nullptr;
        meshes.StartHole(p->name, target ? target->name : nullptr);
    }
    if (has_code(p, starts, gszBlock3D, &value, &rest))
        meshes.StartBlock(p->name, point_code_name(p), value, figure_layer(), figure_def(p)->color);
    if (has_code(p, starts, gszWall3D, &value, &rest))
        meshes.StartWall(p->name, point_code_name(p), value, figure_layer(), figure_def(p)->color);
}

}  // namespace

int faces_phase(RunState& run)
{
    MeshList meshes;
    PointNameScope names(pt_root);  // hole codes name their points
    for (int i = 0; i < num_pnts; ++i) {
        FieldPoint* p = sorted_points[i];
        if (!p || p->draw_flag != 1) continue;
        if (!p->def) {
            acutPrintf("\nERROR in 'draw_tarnex'.  pt_curr->def was NULL.");
            restore_point_codes();
            run.codesSaved = 0;
            return 1;
        }
        start_meshes(meshes, run, p);
        const double at[3] = {p->x, p->y, p->z};
        meshes.AddPoint(at, p->name);
        if (p->figure_state == -1) meshes.EndActive();
    }
    meshes.DrawAll(run.records);
    return 0;
}
