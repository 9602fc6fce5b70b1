// A fresh drawing, settings, code table and field points for the drawing-command tests, with the
// message boxes recorded and a phase table the tests fill.
#pragma once
#include "drawing/draw_command.h"
#include "drawing/result_set.h"
#include "drawing/run_state.h"
#include "engine/codetable.h"
#include "engine/fieldpoint.h"
#include "engine/settings.h"
#include "engine/tarnex.h"
#include "util/cstring_helpers.h"

#include "cadhost/adscodes.h"
#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/lisp.h"
#include "cadhost/msgbox.h"
#include "cadhost/selection.h"
#include "cadhost/sysvar.h"
#include "common/host_reset.h"
#include "common/host_values.h"
#include "common/message_boxes.h"
#include "common/transcript.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Gives each drawing-command test an empty host and engine state and then checks that the test
// left nothing behind. SetUp resets the host first and then the engine's global lists and
// settings, which the helpers fill directly. Tests push code definitions and points into those
// globals, run a command with a DrawPhases table, and look at the entities and recorded boxes.
// TearDown releases the lists before it checks the drawing and resets the host, so a derived
// fixture must call both base methods.
class DrawTest : public ::testing::Test {
protected:
    std::vector<std::string> boxes;  // texts of the message boxes shown

    void SetUp() override
    {
        start_fresh_host();
        free_defs_and_points();
        reset_settings();
        rons = "";
        preview = 0;
        ads_name_clear(pick_set);
        record_message_boxes(boxes);
    }
    void TearDown() override
    {
        free_defs_and_points();
        // Checked after the lists are freed, so a pointer left over from a run shows up here and
        // not in the next test.
        EXPECT_EQ(sorted_points, nullptr) << "every run releases sorted_points";
        EXPECT_EQ(default_def, nullptr);
        // The selection set belongs to the host, so it is released before reset_host runs.
        if (!ads_name_nil(pick_set)) acedSSFree(pick_set);
        ads_name_clear(pick_set);
        EXPECT_EQ(cadhost::check_drawing(), "");
        // Detached while the fixture still exists, because boxes is destroyed with it.
        cadhost::set_message_box_answerer(nullptr);
        reset_host();
        preview = 0;
        rons = "";
    }

    // Pushes to the front of rooter, so adding A and then B leaves the list as B, A. The index is
    // rebuilt after each push so that it covers the new node. The list owns the result; the test
    // must not delete it.
    static FieldCodeDef* add_def(const char* code, short entityType = 0)
    {
        auto* d = new FieldCodeDef;
        bounded_copy(d->code, code);
        d->entityType = entityType;
        d->next = rooter;
        rooter = d;
        build_def_index();
        return d;
    }
    // Appends a field point at the end of pt_root.
    static FieldPoint* add_point(const char* name, double x, double y, double z, const char* code = "CODE")
    {
        FieldPoint* pt = new_field_point();
        bounded_copy(pt->name, name);
        bounded_copy(pt->codeText, code);
        bounded_copy(pt->desc, code);
        pt->x = x;
        pt->y = y;
        pt->z = z;
        // Walks the link slots rather than the nodes, so an empty list needs no special case: the
        // slot is then pt_root itself.
        FieldPoint** tail = &pt_root;
        while (*tail) tail = &(*tail)->next;
        *tail = pt;
        ++num_pnts;
        return pt;
    }
    static int live_entities() { return static_cast<int>(cadhost::entity_handles().size()); }

    static void force_str(const char* name, const char* v)
    {
        resbuf rb{};
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<char*>(v);
        cadhost::force_sysvar(name, rb);
    }

public:
    // Entities the phases of a test make.
    static void make_point_entity(double x, double y)
    {
        ads_point p = {x, y, 0};
        // RTDXF0 stands for group code 0 here, because a plain 0 ends the argument list.
        resbuf* list = acutBuildList(RTDXF0, "POINT", 10, p, 0);
        acdbEntMake(list);
        acutRelRb(list);
    }
    static void make_line_entity(double x1, double y1, double x2, double y2)
    {
        ads_point a = {x1, y1, 0}, b = {x2, y2, 0};
        resbuf* list = acutBuildList(RTDXF0, "LINE", 10, a, 11, b, 0);
        acdbEntMake(list);
        acutRelRb(list);
    }
    static void make_polyline_entity()
    {
        ads_point a = {0, 0, 0}, b = {5, 5, 0};
        // Group 66 with value 1 announces the vertices that follow. The last 0 ends the list; the
        // one before it is the value of group 70.
        resbuf* head = acutBuildList(RTDXF0, "POLYLINE", 66, 1, 70, 0, 0);
        acdbEntMake(head);
        acutRelRb(head);
        for (ads_point* p : {&a, &b}) {
            resbuf* v = acutBuildList(RTDXF0, "VERTEX", 10, *p, 0);
            acdbEntMake(v);
            acutRelRb(v);
        }
        resbuf* end = acutBuildList(RTDXF0, "SEQEND", 0);
        acdbEntMake(end);
        acutRelRb(end);
    }
    static void make_face_entity()
    {
        ads_point a = {0, 0, 0}, b = {1, 0, 0}, c = {0, 1, 0};
        // The fourth corner repeats the third, which is how a 3DFACE holds a triangle.
        resbuf* list = acutBuildList(RTDXF0, "3DFACE", 10, a, 11, b, 12, c, 13, c, 0);
        acdbEntMake(list);
        acutRelRb(list);
    }
protected:
    // Gives an empty string when the handle leads to no entity, so a test can compare the result
    // without checking first.
    static std::string type_of(uint64_t handle)
    {
        ads_name ent;
        if (!cadhost::name_of_handle(handle, ent)) return "";
        return cadhost::entity_type(ent);
    }
};

// Phases that draw nothing and ask nobody: the frame alone.
inline int phase_ok(RunState&) { return 1; }
inline int phase_go_on(RunState&) { return 0; }
inline int phase_break(RunState&) { return 1; }
inline void phase_none(RunState&) {}

// The meaning of a result depends on the slot: options answers 1 to proceed, while points, faces
// and linework answer 0 to go on. Members not assigned here keep the defaults of DrawPhases.
inline DrawPhases quiet_phases()
{
    DrawPhases p;
    p.options = phase_ok;
    p.erase = phase_none;
    p.points = phase_go_on;
    p.faces = phase_go_on;
    p.linework = phase_go_on;
    return p;
}
