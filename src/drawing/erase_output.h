// Erasing what earlier runs drew from the current coordinate file, before a run draws again.
//
// Every entity a run makes carries the TARNEX tag: the coordinate-file name and the point names.
// The erase step (erase_earlier_output, declared with the other phases in drawing/run_state.h; run
// only when erase_old is 1) selects every tagged entity, keeps those of CRDName (case ignored), and
// erases those of the kinds the run draws (drawing_mode: 1 points, 2 linework, 4 symbols, 8 3D
// faces); with erase_old_in_range 1 only those whose point names overlap the range rons. In mode 4
// point blocks, symbols, POINT, TEXT, MTEXT and AECC_POINT entities stay.
#pragma once
#include "drawing/run_state.h"
#include "util/qlstring.h"

#include "cadhost/adscodes.h"

class PointDrawMgr;

class EraseRangeFilter {
public:
    EraseRangeFilter(const char* range, int kinds, int inRangeOnly);

    // 0 for null data; 1 when not in-range-only; else 1 when the entity's point text overlaps the
    // range (an entity without point text counts as in range).
    int InRange(const struct resbuf* data) const;
    // With a manager the point block is read back and every entity the point part names goes;
    // without one (a Land Desktop point) the entity alone.
    void ErasePointBlock(const struct resbuf* data, ads_name ent, PointDrawMgr* manager);
    void EraseSymbol(const struct resbuf* data, ads_name ent);
    void ErasePointEntity(const struct resbuf* data, ads_name ent);
    void EraseLinework(const struct resbuf* data, ads_name ent);
    void EraseFace(const struct resbuf* data, ads_name ent);

    int Erased() const { return erased; }
    void CountErased(int n) { erased += n; }

private:
    void EraseIf(int bit, const struct resbuf* data, ads_name ent);

    qlString range;
    int kinds;
    int inRangeOnly;
    int erased = 0;
};

// The erase step over explicit settings (the phase calls it with CRDName, rons, drawing_mode,
// erase_old_in_range, its mode and its erase manager). With a manager and kind bit 1 (not in mode
// 4), every point the manager reads back from the drawing whose name lies in range (always tested)
// and whose recorded coordinate file is crdName (case ignored) or empty goes with all its
// entities. The number of entities erased.
int erase_tagged_output(const char* crdName, const char* range, int kinds, int inRangeOnly, int mode,
                        PointDrawMgr* manager = nullptr);
