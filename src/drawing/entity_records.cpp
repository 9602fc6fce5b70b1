// Entity records and the list that collects them.
#include "drawing/entity_records.h"

namespace {

void copy3(double* to, const double* from)
{
    for (int i = 0; i < 3; ++i) to[i] = from[i];
}

}  // namespace

CPointEntity::CPointEntity(const double p[3]) { copy3(point, p); }

// The header calls the three trailing numbers a, b and c; here the last is d because c is the
// colour. They land in spare1, spare2 and spare3 in that order.
CLine::CLine(const double s[3], const double e[3], const char* lt, int c, int a, int b, int d)
    : linetype(lt), colour(c), spare1(a), spare2(b), spare3(d)
{
    copy3(start, s);
    copy3(end, e);
}

CLayer::CLayer(const char* n, int c, int current) : name(n), colour(c), makeCurrent(current) {}

CLineType::CLineType(const char* n, const char* def) : name(n), definition(def) {}

CPolyline::CPolyline(const PlineProps& p, const VertexNode* c, int bulges, int z, int x)
    : props(p), chain(copyChain(c, 1)), keepBulges(bulges), realZ(z), extra(x)
{
}

// Frees the record's own copy, not the chain the caller passed in. Copying a record is deleted for
// this reason: two records would free one chain.
CPolyline::~CPolyline() { freeChain(chain); }

CCircle::CCircle(const double c[3], double r) : radius(r) { copy3(centre, c); }

CTriangle::CTriangle(const double p1[3], const double p2[3], const double p3[3], int c, int keep)
    : colour(c), keepOrder(keep)
{
    copy3(corners[0], p1);
    copy3(corners[1], p2);
    copy3(corners[2], p3);
}

CMText::CMText(int a, const double at[3], double rot, double h, const char* text)
    : attachment(a), rotation(rot), height(h), contents(text)
{
    copy3(location, at);
}

CText::CText(const char* t, double h, const double at[3], double a, const char* just)
    : text(t), height(h), angle(a), justification(just)
{
    copy3(insertion, at);
}

EntityRecordList::~EntityRecordList() { Clear(); }

// A null is dropped, so the list holds no null entries. A record must come from new and be
// appended once, since Clear deletes each pointer it finds.
void EntityRecordList::Append(CEntity* record)
{
    if (record) records.push_back(record);
}

void EntityRecordList::Clear()
{
    for (CEntity* r : records) delete r;
    // Emptying the vector lets the destructor run Clear again without deleting a record twice.
    records.clear();
}
