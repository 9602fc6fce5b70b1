// Linework entity makers over the host's entity calls and object interface.
//
// State: none (CRDName and the other settings are read where a caller passes them).
#include "drawing/linework_makers.h"
#include "drawing/entity_records.h"
#include "drawing/point_xdata.h"
#include "drawing/polyline_entities.h"
#include "drawing/tags.h"
#include "util/db_helpers.h"
#include "util/qlstring.h"

#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbentities.h"
#include "cadhost/dbobjects.h"

namespace {

// RTNORM when an entity was made since lastBefore, else the report and RTERROR.
int check_made(const ads_name lastBefore, const char* what)
{
    ads_name made;
    if (entity_made_since(lastBefore, made)) return RTNORM;
    acutPrintf("\nError: the %s could not be made.", what);
    return RTERROR;
}

// A null list gives null back, yet the callers write through the result's rbnext at once, so they
// need a list with at least one item.
resbuf* last_item(resbuf* list)
{
    while (list && list->rbnext) list = list->rbnext;
    return list;
}

}  // namespace

int make_polyline(VertexNode* chain, PlineProps* props, int keepBulges, int realZ, EntityRecordList* records,
                  int extra)
{
    // An empty chain is no error: RTNONE lets a caller tell nothing to draw from a polyline that
    // failed.
    if (!chain) return RTNONE;
    if (records) {
        // The record path dereferences props, so it must not be null here, and it is the one path
        // that uses extra.
        records->Append(new CPolyline(*props, chain, keepBulges, realZ, extra));
        return RTNORM;
    }
    ads_name before;
    // The last entity has to be noted before create_polyline runs, because the check afterwards
    // compares against it.
    last_entity_or_null(before);
    if (create_polyline(chain, props, keepBulges, realZ, nullptr) != RTNORM) return RTERROR;
    ads_name made;
    if (entity_made_since(before, made)) return RTNORM;
    acutPrintf("\nError: the polyline could not be made.");
    return RTERROR;
}

int make_line(const double p1[3], const double p2[3], const char* layer, const char* linetype, int colour,
              const char* crdName, PointNumberList* tag, EntityRecordList* records)
{
    if (records) {
        // The layer record goes in ahead of the line, so a reader of the list meets the layer
        // before the entity that belongs on it.
        records->Append(new CLayer(layer, -1, 1));
        records->Append(new CLine(p1, p2, linetype, colour));
        return RTNORM;
    }
    // Group 0 with the entity type has to lead the list for acdbEntMake. The closing 0 of each
    // acutBuildList call only ends its arguments and adds no item.
    resbuf* list = acutBuildList(RTDXF0, "LINE", 8, layer && layer[0] ? layer : "0", 0);
    if (linetype) last_item(list)->rbnext = acutBuildList(6, linetype, 0);
    // Colour 0 is a real value (ByBlock), so only a negative colour leaves group 62 out, and the
    // line then follows its layer's colour.
    if (colour >= 0) last_item(list)->rbnext = acutBuildList(62, colour, 0);
    last_item(list)->rbnext = acutBuildList(10, p1, 11, p2, 0);
    ads_name before;
    last_entity_or_null(before);
    const int status = acdbEntMake(list);
    // The list is released before the status is looked at, so the failure path frees it too.
    acutRelRb(list);
    if (status != RTNORM) {
        acutPrintf("\nError: the line could not be made.");
        return RTERROR;
    }
    if (check_made(before, "line") != RTNORM) return RTERROR;
    // The same "before" entity that proved the line was made now tells the tagging where the new
    // entity starts.
    if (tag) tag_new_entity(before, crdName, tag, nullptr);
    return RTNORM;
}

int make_text(const char* text, double height, const double insertion[3], double angle, const char* justification,
              EntityRecordList* records)
{
    if (records) {
        records->Append(new CText(text, height, insertion, angle, justification));
        return RTNORM;
    }
    ads_name before;
    last_entity_or_null(before);
    ads_point at = {insertion[0], insertion[1], insertion[2]};
    if (!draw_text_angle(text ? text : "", height, at, angle, justification)) return RTERROR;
    return check_made(before, "text");
}

int make_mtext(int attachment, const double location[3], double rotation, double height, const qlString& contents,
               EntityRecordList* records, const char* layer, const char* crdName, const char* pointList,
               const char* extra)
{
    // The record path stores neither crdName, pointList nor extra, and it returns before the
    // height check below.
    if (records) {
        records->Append(new CLayer(layer, -1, 1));
        records->Append(new CMText(attachment, location, rotation, height, contents.buffer));
        return RTNORM;
    }
    if (height <= 0) {
        acutPrintf("\nError: invalid text size for make_mtext()");
        return RTERROR;
    }
    AcDbDatabase* db = acdbHostApplicationServices()->workingDatabase();
    AcDbBlockTable* table = nullptr;
    if (db->getBlockTable(table, AcDb::kForRead) != Acad::eOk || !table) return RTERROR;
    AcDbBlockTableRecord* model = nullptr;
    const Acad::ErrorStatus opened = table->getAt(ACDB_MODEL_SPACE, model, AcDb::kForWrite);
    // The table is closed whether or not the model space record opened, so neither early return
    // leaves it open.
    table->close();
    if (opened != Acad::eOk || !model) return RTERROR;
    auto* text = new AcDbMText();
    text->setAttachment(static_cast<AcDbMText::AttachmentPoint>(attachment));
    text->setLocation(AcGePoint3d(location[0], location[1], location[2]));
    text->setRotation(rotation);
    text->setTextHeight(height);
    if (layer && layer[0]) text->setLayer(layer);
    text->setContents(contents.buffer ? contents.buffer : "");
    // Once appended, the text belongs to the database and must be closed, not deleted. If the
    // append fails it is still owned here and has to be deleted.
    const bool appended = model->appendAcDbEntity(text) == Acad::eOk;
    model->close();
    if (!appended) {
        delete text;
        acutPrintf("\nError: the text could not be made.");
        return RTERROR;
    }
    // The extended data is written while the new text is still open, so this has to come before
    // close().
    tarnex_xdata_write(nullptr, crdName, pointList, extra, text);
    text->close();
    return RTNORM;
}

int tag_hardbreak()
{
    ads_name last;
    if (acdbEntLast(last) != RTNORM) return RTNONE;
    resbuf* data = acdbEntGet(last);
    if (!data) return RTNONE;
    // Extended data hangs off a -3 group at the end of the entity's list, and the 1001 application
    // name must come before the values that belong to it.
    last_item(data)->rbnext = acutBuildList(-3, 1001, "HARDBRK", 1000, "HARD", 0);
    const int status = entmod_regen(data);
    acutRelRb(data);
    if (status != RTNORM) acutPrintf("\nError: the hard breakline mark could not be written.");
    return status == RTNORM ? RTNORM : RTERROR;
}
