// Table calls: acdbRegApp, acdbTblSearch, acdbTblNext.
#include "drawing.h"

using namespace cadhost::db;

namespace {

// The DXF table behind an ADS table name ("BLOCK" is the block-record table).
std::string table_key(const char* tblname)
{
    // A null name gives an empty key; both search functions treat an empty key as no table.
    if (!tblname) return "";
    std::string t = upper(tblname);
    if (t == "BLOCK") return "BLOCK_RECORD";
    // The DXF name itself is refused, so block records are reachable only as "BLOCK". This test
    // has to stay after the one above, which produces the same string as a result.
    if (t == "BLOCK_RECORD") return "";
    return t;
}

bool listed(const Drawing& d, const std::string& key, const Record& r)
{
    // Erased records stay among the table's children, so they are filtered out here for both
    // lookup functions. In the block table the model space and paper space records are hidden as
    // well, recognised by handle.
    if (r.erased) return false;
    return key != "BLOCK_RECORD" || (r.handle != d.modelSpace && r.handle != d.paperSpace);
}

// Builds the list handed to the caller. Most tables copy the record's own groups; a block gets a
// header put together from two records, its name from the block record and its flags and base
// point from the BLOCK entity.
resbuf* record_list(Drawing& d, const std::string& key, const Record& r)
{
    if (key != "BLOCK_RECORD") {
        // (0 . type), then the record's data read in place.
        resbuf* head = new_rb(0);
        if (!head) return nullptr;
        head->resval.rstring = acad_strdup(r.type.c_str());
        head->rbnext = r.data.empty() ? nullptr : chain_from_groups(d, r.data);
        // A null rbnext is an error only when the record had data to convert, since an empty
        // record leaves it null too.
        if (!head->resval.rstring || (!r.data.empty() && !head->rbnext)) {
            acutRelRb(head);
            return nullptr;
        }
        return head;
    }
    const Record* begin = d.find(r.blockBegin());
    Groups g = {make_str(0, "BLOCK"), make_str(2, first_group(r.data, 2)->text)};
    auto flags = begin ? first_group(begin->data, 70) : std::nullopt;
    auto base = begin ? first_group(begin->data, 10) : std::nullopt;
    // Without a BLOCK entity, or without the group in it, flags default to 0 and the base point to
    // the origin.
    g.push_back(flags ? *flags : make_int(70, 0));
    g.push_back(base ? *base : make_pt(10, 0, 0, 0));
    // Group -2 refers to the first live child that has no parent of its own. A block without such
    // a child gets no -2 group.
    for (uint64_t h : r.children()) {
        const Record* e = d.find(h);
        if (e && !e->parent() && !e->erased) {
            g.push_back(make_ref(-2, h));
            break;
        }
    }
    return chain_from_groups(d, g);
}

}  // namespace

int acdbRegApp(const char* appname)
{
    if (!appname || !valid_table_name(appname)) {
        set_errno(1);
        return RTERROR;
    }
    Drawing& d = drawing();
    // An application already registered gives RTERROR too, but leaves errno alone, unlike the
    // invalid name above.
    if (d.table_record("APPID", appname)) return RTERROR;
    d.add_table_record("APPID", "APPID", {make_str(2, appname), make_int(70, 0)});
    return RTNORM;
}

resbuf* acdbTblSearch(const char* tblname, const char* sym, int setnext)
{
    Drawing& d = drawing();
    std::string key = table_key(tblname);
    Record* t = key.empty() ? nullptr : d.table(key);
    if (!t || !sym) return nullptr;
    for (size_t i = 0; i < t->children().size(); ++i) {
        Record* r = d.find(t->children()[i]);
        if (!r || !listed(d, key, *r) || !same_name(first_group(r->data, 2)->text, sym)) continue;
        // The cursor is set past the match: a hit at index 2 stores 3, so the next acdbTblNext
        // starts with the following record.
        if (setnext) d.tableCursor[key] = i + 1;
        return record_list(d, key, *r);
    }
    return nullptr;
}

resbuf* acdbTblNext(const char* tblname, int rewind)
{
    Drawing& d = drawing();
    std::string key = table_key(tblname);
    Record* t = key.empty() ? nullptr : d.table(key);
    if (!t) return nullptr;
    // A reference, so the advance below is remembered between calls, separately for each table.
    size_t& at = d.tableCursor[key];
    if (rewind) at = 0;
    while (at < t->children().size()) {
        // The cursor moves before the record is tested, so hidden records are passed over once. At
        // the end it stays there, and later calls return null until a rewind.
        Record* r = d.find(t->children()[at++]);
        if (r && listed(d, key, *r)) return record_list(d, key, *r);
    }
    return nullptr;
}
