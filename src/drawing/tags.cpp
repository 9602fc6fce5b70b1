// Point-number lists and the TARNEX tags of drawn entities.
//
// State: none.
#include "drawing/tags.h"

#include "coordfiles/crd_range.h"
#include "drawing/drawing_services.h"

#include "cadhost/db.h"
#include "cadhost/selection.h"

#include <cctype>
#include <cstring>

PointNumberList::~PointNumberList() { Clear(); }

void PointNumberList::Clear()
{
    while (first) {
        PointNumberNode* next = first->next;
        delete first;
        first = next;
    }
    last = nullptr;
    count = 0;
    names.clear();
}

void PointNumberList::RemoveAll() { Clear(); }

// A short list is walked; a long one answers from the set of its names, its last name first
// (a figure often comes back to the point it just had).
int PointNumberList::Contains(const char* name) const
{
    if (!name) name = "";
    if (count > kWalkedNames)
        return std::strcmp(last->text.buffer, name) == 0 || names.count(std::string_view(name)) != 0;
    for (const PointNumberNode* n = first; n; n = n->next)
        if (std::strcmp(n->text.buffer, name) == 0) return 1;
    return 0;
}

void PointNumberList::Append(const char* name)
{
    auto* node = new PointNumberNode(name);
    if (last) last->next = node;
    else first = node;
    last = node;
    ++count;
    if (count > kWalkedNames + 1) {
        names.insert(std::string_view(node->text.buffer));
    } else if (count == kWalkedNames + 1) {
        for (const PointNumberNode* n = first; n; n = n->next) names.emplace(n->text.buffer);
    }
}

void PointNumberList::AddUnique(const char* name)
{
    if (!Contains(name)) Append(name);
}

void PointNumberList::SetPair(const char* a, const char* b)
{
    Clear();
    Append(a);
    Append(b);
}

void PointNumberList::SetExtra(const char* text) { extra = text; }

void PointNumberList::ReadFromEntity(ads_name entity)
{
    Clear();
    qlString text;
    qlString tagExtra;
    int hasExtra = 0;
    if (!read_tarnex_xdata(entity, nullptr, &text, &tagExtra, &hasExtra)) return;
    if (text.GetLength() > 0) Append(text.buffer);
    extra = tagExtra;
}

// Each name after the first goes through the range rule; names that are no plain numbers (and
// any "-" or "," inside a name) are kept apart so the text stays a valid range.
void PointNumberList::BuildText(qlString* out) const
{
    RangeTextBuilder text(out->buffer);
    for (const PointNumberNode* n = first; n; n = n->next) text.Add(n->text.buffer);
    out->Assign(text.Text());
}

int is_all_digits(const char* text)
{
    if (!text || !text[0]) return 0;
    for (const char* p = text; *p; ++p)
        if (!std::isdigit(static_cast<unsigned char>(*p))) return 0;
    return 1;
}

void tag_entity(ads_name entity, const char* crdName, PointNumberList* list, void* entityList)
{
    if (entityList || !list) return;
    qlString text;
    list->BuildText(&text);
    tarnex_xdata_write(entity, crdName, text.buffer, list->GetExtra(), nullptr);
}

void tag_selection_set(ads_name ss, const char* crdName, PointNumberList* list, void* entityList)
{
    if (entityList || !list) return;
    qlString text;
    list->BuildText(&text);
    long length = 0;
    if (acedSSLength(ss, &length) != RTNORM) return;
    for (long i = 0; i < length; ++i) {
        ads_name ent;
        if (acedSSName(ss, i, ent) == RTNORM) tarnex_xdata_write(ent, crdName, text.buffer, list->GetExtra(), nullptr);
    }
}

void last_entity_or_null(ads_name last)
{
    if (acdbEntLast(last) != RTNORM) ads_name_clear(last);
}

int entity_made_since(const ads_name lastBefore, ads_name made)
{
    last_entity_or_null(made);
    if (ads_name_nil(made)) return 0;
    return ads_name_equal(made, lastBefore) ? 0 : 1;
}

int tag_new_entity(const ads_name lastBefore, const char* crdName, PointNumberList* list, void* entityList)
{
    ads_name made;
    if (!entity_made_since(lastBefore, made)) return 0;
    if (entityList || !list) return 0;
    tag_entity(made, crdName, list, entityList);
    return 1;
}
