// A DXF file's model space defined as a block of the current drawing.
#include "dxf_internal.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace cadhost::db {

namespace {

// Copies records of a source drawing into the current one under new handles.
class BlockImporter {
public:
    BlockImporter(const Drawing& src, Drawing& dst) : src_(src), dst_(dst) {}

    // Defines (or redefines) block `name` with the entities of `list` from the source.
    bool define(const std::string& name, const std::vector<uint64_t>& list, const double* base, int64_t flags,
                int depth)
    {
        // Depth is 0 for the outermost block and grows by one for each nested definition. A block
        // that inserts itself is not yet in the destination while its references are gathered, so
        // this limit is what ends that recursion.
        if (depth > 16) return false;
        // Nested blocks and table records first, so that the copies find them.
        for (uint64_t h : list) {
            const Record* r = src_.find(h);
            if (r && !effectively_erased(src_, *r)) need_references(*r, depth);
        }
        // Looked up only after the nested blocks are done, because their definitions add records
        // to the same table.
        Record* br = dst_.block_record(name);
        if (br) {
            // A redefinition empties the block but keeps its record and its BLOCK and ENDBLK
            // records, so handles that point at the block record stay valid.
            for (uint64_t h : br->children()) dst_.objects.erase(h);
            br->lists().children.clear();
        } else {
            br = dst_.add_table_record("BLOCK_RECORD", "BLOCK_RECORD", {make_str(2, name)});
            auto b = std::make_unique<Record>();
            b->type = "BLOCK";
            b->owner = br->handle;
            br->lists().blockBegin = dst_.add(std::move(b))->handle;
            auto e = std::make_unique<Record>();
            e->type = "ENDBLK";
            e->owner = br->handle;
            e->data = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockEnd")};
            br->lists().blockEnd = dst_.add(std::move(e))->handle;
        }
        // Written for new and redefined blocks alike, so the name, flags and base point are those
        // of this call even when the BLOCK record is an old one.
        dst_.find(br->blockBegin())->data = {make_str(100, "AcDbEntity"), make_str(8, "0"),
                                           make_str(100, "AcDbBlockBegin"), make_str(2, name),
                                           make_int(70, flags), make_pt(10, base[0], base[1], base[2]),
                                           make_str(3, name), make_str(1, "")};
        uint64_t blockHandle = br->handle;
        // Maps source handles to the handles of their copies; it drives both the parent links and
        // the reference pass at the end.
        std::map<uint64_t, uint64_t> map;
        for (uint64_t h : list) {
            const Record* r = src_.find(h);
            if (!r || effectively_erased(src_, *r)) continue;
            auto c = std::make_unique<Record>(*r);
            // The copy must not carry the source's handle, which may belong to another object
            // here; add gives it a fresh one.
            c->handle = 0;
            Groups& cd = c->data.edit();
            // Group 67 marks paper space, which has no meaning for an entity inside a block
            // definition.
            cd.erase(std::remove_if(cd.begin(), cd.end(), [](const Group& g) { return g.code == 67; }), cd.end());
            if (r->parent()) {
                // A parent has to come before its sub-entities in the list, since only copies
                // already made are in the map. A sub-entity whose parent was not copied gets 0 and
                // is left out.
                c->set_parent(map.count(r->parent()) ? map[r->parent()] : 0);
                c->owner = c->parent();
                if (!c->parent()) continue;
            } else {
                c->owner = blockHandle;
            }
            uint64_t nh = dst_.add(std::move(c))->handle;
            map[h] = nh;
            dst_.find(blockHandle)->lists().children.push_back(nh);
        }
        // References between the copied entities follow the copies; others are dropped.
        for (auto& [oldH, newH] : map)
            for (Group& g : dst_.find(newH)->data.edit())
                if (value_kind(g.code) == ValueKind::Name) g.ref = map.count(g.ref) ? map[g.ref] : 0;
        return true;
    }

private:
    // Copies one table record by name unless the destination already has that name, in which case
    // the destination's own definition wins and the source's is ignored.
    void copy_record(const char* tbl, const std::string& name)
    {
        if (name.empty() || dst_.table_record(tbl, name)) return;
        Record* s = const_cast<Drawing&>(src_).table_record(tbl, name);
        if (!s) return;
        // The layer's linetype goes in first, so the layer never names a linetype that the source
        // had but the destination lacks.
        if (std::string(tbl) == "LAYER")
            if (auto lt = first_group(s->data, 6)) copy_record("LTYPE", lt->text);
        Groups data = s->data.unpack();
        // Handles in the source record name source objects and would point at unrelated records
        // here, so they are cleared.
        for (Group& g : data)
            if (value_kind(g.code) == ValueKind::Name) g.ref = 0;
        dst_.add_table_record(tbl, s->type, data);
    }

    // Brings over what an entity names: layer (8), linetype (6), text style (7), the applications
    // of its extended data and, for an INSERT, the block it shows.
    void need_references(const Record& r, int depth)
    {
        if (auto g = first_group(r.data, 8)) copy_record("LAYER", g->text);
        if (auto g = first_group(r.data, 6)) copy_record("LTYPE", g->text);
        if (auto g = first_group(r.data, 7)) copy_record("STYLE", g->text);
        GroupsReadOut room;
        for (const XDataList::App x : r.xdata.apps(room)) copy_record("APPID", x.app);
        if (r.type == "INSERT") {
            auto b = first_group(r.data, 2);
            // A nested block that the destination already defines is kept as it is; only the
            // outermost name is redefined.
            if (b && !dst_.block_record(b->text)) {
                const Record* sb = const_cast<Drawing&>(src_).block_record(b->text);
                if (sb && sb->handle != src_.modelSpace && sb->handle != src_.paperSpace) {
                    const Record* begin = src_.find(sb->blockBegin());
                    auto base = begin ? first_group(begin->data, 10) : std::nullopt;
                    auto fl = begin ? first_group(begin->data, 70) : std::nullopt;
                    double zero[3] = {0, 0, 0};
                    // Recurses with the nested block's own base point and flags from its BLOCK
                    // record, or the origin and 0 where it gives none.
                    define(b->text, sb->children(), base ? base->pt : zero, fl ? fl->num : 0, depth + 1);
                }
            }
        }
    }

    const Drawing& src_;
    Drawing& dst_;
};

}  // namespace

}  // namespace cadhost::db

namespace cadhost::db {

bool insert_drawing_as_block(const Drawing& src, const std::string& blockName, std::string* error)
{
    Drawing& d = drawing();
    Record* existing = d.block_record(blockName);
    // The model and paper space records are refused because define would erase the contents of the
    // block it redefines.
    if (!valid_table_name(blockName) ||
        (existing && (existing->handle == d.modelSpace || existing->handle == d.paperSpace))) {
        if (error) *error = "invalid block name " + blockName;
        return false;
    }
    std::vector<uint64_t> model;
    for (uint64_t h : src.sequence) {
        const Record* r = src.find(h);
        // A sub-entity is judged by its parent, since its own owner is the parent and not the
        // space. The sequence holds both spaces, so paper space entities are filtered out here.
        const Record* main = r && r->parent() ? src.find(r->parent()) : r;
        if (main && main->owner == src.modelSpace) model.push_back(h);
    }
    try {
        BlockImporter(src, d).define(blockName, model, src.insbase, 0, 0);
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot insert the drawing: ") + e.what();
        return false;
    }
    return true;
}

// Header variables other than the insertion base are not applied, so reading a file this way
// leaves the current system variables alone.
std::unique_ptr<Drawing> read_dxf_file(const std::string& path, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open " + path;
        return nullptr;
    }
    std::ostringstream s;
    s << f.rdbuf();
    std::string parseError;
    std::unique_ptr<Drawing> src = parse_dxf(s.str(), &parseError);
    if (!src && error) *error = path + ": " + parseError;
    return src;
}

}  // namespace cadhost::db

namespace cadhost {

bool insert_dxf_as_block(const std::string& path, const std::string& blockName, std::string* error)
{
    using namespace cadhost::db;
    // Checked before the file is read, so a bad name fails without the cost of parsing. The source
    // drawing lives only until this function returns; what the block needs is copied out of it.
    if (!valid_table_name(blockName)) {
        if (error) *error = "invalid block name " + blockName;
        return false;
    }
    std::unique_ptr<Drawing> src = read_dxf_file(path, error);
    return src && insert_drawing_as_block(*src, blockName, error);
}

}  // namespace cadhost
