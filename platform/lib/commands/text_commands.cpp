// TEXT and INSERT.
//
// State: the attribute definitions of each block inserted (by block record) with what they were
// read from, taken again only while all of that is as it was (block_attdefs_cached), and the block
// insert_block_command has just checked for its INSERT (g_confirmedBlock); the groups of the last
// block name and current layer inserted, made again for other texts.
#include "../db/drawing.h"
#include "cadhost/commands.h"
#include "cadhost/db.h"
#include "cadhost/sysvar.h"
#include "command_internal.h"
#include "geometry2d.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace cadhost::cmd {
namespace {

std::string upper(std::string s)
{
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// An owned chain.
struct Owned {
    resbuf* rb = nullptr;
    explicit Owned(resbuf* r) : rb(r) {}
    ~Owned() { acutRelRb(rb); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    const resbuf* find(int code) const
    {
        for (const resbuf* r = rb; r; r = r->rbnext)
            if (r->restype == code) return r;
        return nullptr;
    }
    std::string str(int code) const
    {
        const resbuf* r = find(code);
        return r && r->resval.rstring ? r->resval.rstring : "";
    }
    double real(int code, double fallback) const
    {
        const resbuf* r = find(code);
        return r ? r->resval.rreal : fallback;
    }
    int integer(int code, int fallback) const
    {
        const resbuf* r = find(code);
        return r ? r->resval.rint : fallback;
    }
};

// ---- TEXT ----

struct Justification {
    const char* name;
    int horizontal;  // 72
    int vertical;    // 73
};
const Justification kJustifications[] = {
    {"L", 0, 0},  {"LEFT", 0, 0}, {"C", 1, 0},  {"CENTER", 1, 0}, {"R", 2, 0},  {"RIGHT", 2, 0}, {"M", 4, 0},
    {"MIDDLE", 4, 0}, {"TL", 0, 3}, {"TC", 1, 3}, {"TR", 2, 3}, {"ML", 0, 2}, {"MC", 1, 2}, {"MR", 2, 2},
    {"BL", 0, 1}, {"BC", 1, 1}, {"BR", 2, 1},
};

const Justification* justification_of(const Token* t)
{
    if (!t || t->kind != Token::Word) return nullptr;
    size_t i = t->text.find_first_not_of("_");
    if (i == std::string::npos) return nullptr;
    std::string_view w = std::string_view(t->text).substr(i);
    for (const Justification& j : kJustifications)
        if (same_upper(w, j.name)) return &j;
    return nullptr;
}

// ATTREQ as sysvar_int reads it.
int attreq()
{
    static SysvarNumber value("ATTREQ", 1);
    return static_cast<int>(value.get());
}

// A string group of a text the drawing holds already (shared, not looked up again).
db::Group text_group(int code, const db::GroupText& text)
{
    db::Group g;
    g.code = code;
    g.text = text;
    return g;
}

// A rotation answer: degrees, a point (the angle from `from`), or Enter (0).
bool rotation(Answers& a, const double from[3], double& radians)
{
    double p[3], deg = 0;
    if (a.enter()) radians = 0;
    else if (a.number(deg)) radians = deg * kPi / 180;
    else if (a.point(p)) radians = angle_of(plan(p) - plan(from));
    else return false;
    return true;
}

// The TEXT entity of the command's answers.
Outcome make_text(const double ins[3], double height, std::string_view text, double rot, const db::Group& styleGroup,
                  const Justification& just)
{
    static const db::Group kText = db::make_str(0, "TEXT");
    static const db::Group kTextMarker = db::make_str(100, "AcDbText");
    const bool aligned = just.horizontal || just.vertical;
    NormalData e(kText, 7 + (aligned ? 3 : 0));
    e.group(kTextMarker);
    e.point(10, ins).real(40, height).str(1, text).real(50, normalize_angle(rot)).group(styleGroup);
    if (aligned) e.integer(72, just.horizontal).point(11, ins);
    e.group(kTextMarker);  // the second subclass
    if (aligned) e.integer(73, just.vertical);
    return e.make() == RTNORM ? Outcome::Done : fail("*Invalid*");
}

// TEXTSTYLE, read again only after a system variable changed.
const std::string& current_text_style()
{
    static std::string style;
    static bool read = false;
    static uint64_t readAt = 0;  // sysvar_changes() when read
    if (!read || readAt != sysvar_changes()) {
        style = sysvar_str("TEXTSTYLE", "Standard");
        readAt = sysvar_changes();
        read = true;
    }
    return style;
}

// The style group (7) of a text: the record's name as written, else the name asked.
db::Group style_group_of(const db::Record* style, const std::string& name)
{
    std::optional<db::Group> styleName = style ? db::first_group(style->data, 2) : std::nullopt;
    return styleName && !styleName->text.empty() ? text_group(7, styleName->text) : db::make_str(7, name);
}

Outcome text_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    std::string style = sysvar_str("TEXTSTYLE", "Standard");
    const Justification* just = &kJustifications[0];
    for (;;) {
        if (a.option("JUSTIFY", 1)) {
            just = justification_of(a.peek());
            if (!just) return missing(a);
            a.next();
        } else if (a.option("STYLE", 1)) {
            if (!a.word(style)) return missing(a);
            if (!table_has("STYLE", style)) return fail("Cannot find text style \"" + style + "\".");
        } else if (const Justification* j = justification_of(a.peek())) {
            just = j;
            a.next();
        } else {
            break;
        }
    }
    double ins[3];
    if (!a.point(ins)) return missing(a);
    // The style record as acdbTblSearch finds it: its height (40) and its name as written (2).
    const db::Record* st = db::drawing().table_record("STYLE", style);
    std::optional<db::Group> fixedHeight = st ? db::first_group(st->data, 40) : std::nullopt;
    double height = fixedHeight ? fixedHeight->pt[0] : 0;
    db::Group styleGroup = style_group_of(st, style);
    if (height == 0) {  // a variable-height style: the height is asked
        double p[3];
        height = sysvar_real("TEXTSIZE", 0.2);
        if (a.enter()) {
        } else if (a.number(height)) {
        } else if (a.point(p)) {
            height = length(plan(p) - plan(ins));
        } else {
            return missing(a);
        }
        if (!(height > 0)) return fail("Value must be positive and nonzero.");
    }
    double rot = 0;
    if (!rotation(a, ins, rot)) return missing(a);
    const Token* t = a.peek();
    if (!t || t->kind != Token::Word) return missing(a);
    std::string text = t->text;
    a.next();
    if (text.empty()) return Outcome::Done;  // an empty line ends the command without text
    return make_text(ins, height, text, rot, styleGroup, *just);
}

// ---- INSERT ----

// The data of a definition's ATTRIB as its record keeps it, made once for every INSERT of the block:
// each INSERT puts in its value, placed points, scaled numbers (at the places below) and, for a
// definition on the current layer, the layer (after the AcDbEntity marker).
struct AttribTemplate {
    db::Groups data;
    size_t at = 0, height = 0, value = 0, rotation = 0, width = 0, align = 0;  // align: of an aligned one
};
constexpr size_t kAttribLayer = 1;

// One attribute definition of a block, in definition order.
struct AttDef {
    std::string tag, value, style, layer;
    double at[3] = {0, 0, 0}, align[3] = {0, 0, 0};
    bool aligned = false;
    double height = 0, rotation = 0, width = 1;
    int flags = 0, horizontal = 0, vertical = 0, colour = -1;
    bool onCurrentLayer = false;  // layer "0" or none: the ATTRIB goes on CLAYER
    db::Group tagGroup, valueGroup, styleGroup, layerGroup;  // 2, 1, 7 and 8 as an ATTRIB takes them
    AttribTemplate attrib;
    mutable db::Group lastAnswer;  // the value group of the last answer given (a survey repeats its answers)
};

// A number group as EntityList::integer makes it.
db::Group integer_group(int code, int v)
{
    db::Group g;
    g.code = code;
    g.num = value_kind(code) == ValueKind::Short ? static_cast<short>(v) : static_cast<int32_t>(v);
    return g;
}

// The ATTRIB data of a definition in the order of the normal form, with room for what each INSERT
// puts in.
AttribTemplate attrib_template(const AttDef& d)
{
    static const db::Group kEntityMarker = db::make_str(100, "AcDbEntity");
    static const db::Group kTextMarker = db::make_str(100, "AcDbText");
    static const db::Group kAttributeMarker = db::make_str(100, "AcDbAttribute");
    AttribTemplate t;
    db::Groups& g = t.data;
    const auto place = [&g](db::Group x) {
        g.push_back(std::move(x));
        return g.size() - 1;
    };
    g.push_back(kEntityMarker);
    place(d.onCurrentLayer ? db::make_real(8, 0) : d.layerGroup);  // kAttribLayer
    if (d.colour >= 0) g.push_back(integer_group(62, d.colour));
    g.push_back(kTextMarker);
    t.at = place(db::make_pt(10, 0, 0, 0));
    t.height = place(db::make_real(40, 0));
    t.value = place(db::make_real(1, 0));
    t.rotation = place(db::make_real(50, 0));
    t.width = place(db::make_real(41, 0));
    if (!d.style.empty()) g.push_back(d.styleGroup);
    if (d.aligned) {
        g.push_back(integer_group(72, d.horizontal));
        t.align = place(db::make_pt(11, 0, 0, 0));
    }
    g.push_back(kAttributeMarker);
    g.push_back(d.tagGroup);
    g.push_back(integer_group(70, d.flags & ~2));
    if (d.aligned) g.push_back(integer_group(74, d.vertical));
    g.shrink_to_fit();
    return t;
}

std::vector<AttDef> block_attdefs(const std::string& name, double base[3])
{
    std::vector<AttDef> out;
    Owned block(acdbTblSearch("BLOCK", name.c_str(), 0));
    if (const resbuf* b = block.find(10))
        for (int i = 0; i < 3; ++i) base[i] = b->resval.rpoint[i];
    const resbuf* first = block.find(-2);
    if (!first) return out;
    ads_name ent = {first->resval.rlname[0], first->resval.rlname[1]};
    for (;;) {
        Owned d(acdbEntGet(ent));
        if (d.str(0) == "ATTDEF") {
            AttDef x;
            x.tag = d.str(2);
            x.value = d.str(1);
            x.style = d.str(7);
            x.layer = d.str(8);
            if (const resbuf* p = d.find(10))
                for (int i = 0; i < 3; ++i) x.at[i] = p->resval.rpoint[i];
            if (const resbuf* p = d.find(11)) {
                x.aligned = true;
                for (int i = 0; i < 3; ++i) x.align[i] = p->resval.rpoint[i];
            }
            x.height = d.real(40, 0.2);
            x.rotation = d.real(50, 0);
            x.width = d.real(41, 1);
            x.flags = d.integer(70, 0);
            x.horizontal = d.integer(72, 0);
            x.vertical = d.integer(74, 0);
            x.colour = d.integer(62, -1);
            x.tagGroup = db::make_str(2, x.tag);
            x.valueGroup = db::make_str(1, x.value);
            x.styleGroup = db::make_str(7, x.style);
            x.layerGroup = db::make_str(8, x.layer);
            x.onCurrentLayer = x.layer.empty() || x.layer == "0";
            x.attrib = attrib_template(x);
            out.push_back(std::move(x));
        }
        ads_name next;
        if (acdbEntNext(ent, next) != RTNORM) break;
        ent[0] = next[0];
        ent[1] = next[1];
    }
    return out;
}

// One record a block's attribute definitions were read from, as it was then: its data only for
// the BLOCK marker (the base point) and attribute definitions, the rest matter by their type.
struct PartState {
    uint64_t handle = 0;
    bool erased = false;
    uint64_t parent = 0;
    db::GroupText type;
    bool dataMatters = false;  // an ATTDEF or the BLOCK marker: its data is kept and compared
    db::Groups data;
};

bool data_matters(const std::string& type) { return type == "ATTDEF" || type == "BLOCK"; }

bool same_groups(const db::GroupList& a, const db::Groups& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), db::same_group_bits);
}

bool unchanged(const db::Drawing& d, const PartState& part)
{
    const db::Record* r = d.find(part.handle);
    return r && r->erased == part.erased && r->parent() == part.parent && r->type == part.type &&
           (!part.dataMatters || same_groups(r->data, part.data));
}

PartState state_of(const db::Record& r)
{
    const bool matters = data_matters(r.type);
    return {r.handle, r.erased, r.parent(), r.type, matters, matters ? r.data.unpack() : db::Groups()};
}

// What block_attdefs gave for a block, with the block's marker and entities it read: the entities
// are the same records as then while the block record's lists keep their stamp, and as they were
// then while the drawing's count of block edits is.
struct AttDefSnapshot {
    uint64_t serial = 0;      // of the drawing
    uint64_t blockEdits = 0;  // of the drawing
    uint64_t listsVersion = 0;  // of the block record: the same entities while it is the same
    PartState marker;  // the BLOCK marker
    std::vector<AttDef> defs;
    double base[3] = {0, 0, 0};
};

// The record of a named block (the spaces are none), or null.
const db::Record* named_block(db::Drawing& d, const std::string& name)
{
    const db::Record* br = d.block_record(name);
    return br && br->handle != d.modelSpace && br->handle != d.paperSpace ? br : nullptr;
}

bool still_as_read(const db::Drawing& d, const db::Record& block, const AttDefSnapshot& snap)
{
    return snap.serial == d.serial && snap.blockEdits == d.blockEdits && snap.listsVersion == block.lists_version() &&
           unchanged(d, snap.marker);
}

// A block record whose snapshot was just found as read, for the one next look that comes before
// anything can change the drawing (the INSERT that insert_block_command runs); 0 when none.
uint64_t g_confirmedBlock = 0;

// block_attdefs of a block without walking it again while the block, its marker and its entities
// are as the last walk found them; block is the named block of name, or null. The list stays
// valid until the next call.
const std::vector<AttDef>& block_attdefs_cached(const db::Record* block, const std::string& name, double base[3])
{
    static std::unordered_map<uint64_t, AttDefSnapshot> snapshots;  // by block record
    static std::vector<AttDef> walked;                               // of a name that is no named block
    bool confirmed = block && block->handle == g_confirmedBlock;
    g_confirmedBlock = 0;
    if (!block) return walked = block_attdefs(name, base);
    const db::Drawing& d = db::drawing();
    AttDefSnapshot& snap = snapshots[block->handle];
    if (!confirmed && !still_as_read(d, *block, snap)) {
        snap = AttDefSnapshot();
        snap.defs = block_attdefs(name, snap.base);
        snap.serial = d.serial;
        snap.blockEdits = d.blockEdits;
        snap.listsVersion = block->lists_version();
        const db::Record* begin = d.find(block->blockBegin());
        snap.marker = begin ? state_of(*begin) : PartState();  // a missing marker never matches again
    }
    for (int i = 0; i < 3; ++i) base[i] = snap.base[i];
    return snap.defs;
}

// The string group of code and s, kept in last: made again only when s is another text.
const db::Group& text_group_of(db::Group& last, int code, const std::string& s)
{
    if (last.code != code || last.text != s) last = db::make_str(code, s);
    return last;
}

// Where a block reference puts the block: its base at the insertion point, scaled and turned.
struct Placement {
    const double* base;
    const double* ins;
    double xs, ys;
    double cos, sin;  // of the rotation
};

// Block-space point to world: scaled, turned and moved to the insertion point.
void to_world(const double p[3], const Placement& at, double out[3])
{
    double x = (p[0] - at.base[0]) * at.xs, y = (p[1] - at.base[1]) * at.ys;
    out[0] = at.ins[0] + x * at.cos - y * at.sin;
    out[1] = at.ins[1] + x * at.sin + y * at.cos;
    out[2] = at.ins[2] + (p[2] - at.base[2]) * at.xs;
}

// "C:\dir\NAME.dwg" -> folder "C:\dir", name "NAME".
void split_block_name(const std::string& given, std::string& folder, std::string& name)
{
    size_t slash = given.find_last_of("/\\");
    folder = slash == std::string::npos ? "" : given.substr(0, slash);
    name = slash == std::string::npos ? given : given.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) {
        std::string ext = upper(name.substr(dot));
        if (ext == ".DWG" || ext == ".DXF") name = name.substr(0, dot);
    }
}

// An attribute definition an INSERT answers with the value group (1) its ATTRIB takes.
struct AttribValue {
    const AttDef* def;
    db::Group value;
};
using AttribValues = std::vector<AttribValue>;

// The value group of an answer: the definition's own for the empty answer (its default).
const db::Group& value_group(const AttDef& d, std::string_view answer)
{
    if (answer.empty()) return d.valueGroup;
    db::Group& last = d.lastAnswer;
    if (last.code != 1 || std::string_view(last.text.str()) != answer) {
        last.code = 1;
        last.text.assign(answer.data(), answer.size());
    }
    return last;
}


// The data of the ATTRIB of a definition with its value, placed by an INSERT, in a room of its own:
// the definition's data with the INSERT's numbers put in.
db::Groups attrib_data(const AttDef& d, const db::Group& value, const Placement& placement, double rot,
                       const db::Group& currentLayer)
{
    const AttribTemplate& t = d.attrib;
    db::Groups g(t.data);
    if (d.onCurrentLayer) g[kAttribLayer] = currentLayer;
    to_world(d.at, placement, g[t.at].pt);
    g[t.height].pt[0] = d.height * std::fabs(placement.ys);
    g[t.value] = value;
    g[t.rotation].pt[0] = normalize_angle(d.rotation + rot);
    g[t.width].pt[0] = d.width * std::fabs(placement.xs / placement.ys);
    if (d.aligned) to_world(d.align, placement, g[t.align].pt);
    return g;
}

// The data of the SEQEND of a block reference on a layer (the layer its INSERT took).
db::Groups seqend_data(const db::Group& layer)
{
    static const db::Group kEntityMarker = db::make_str(100, "AcDbEntity");
    db::Groups g;
    g.reserve(2);
    g.push_back(kEntityMarker);
    g.push_back(layer);
    return g;
}

// The block reference INSERT makes of the block named by the group (2): at ins, scaled and turned,
// with an ATTRIB for each of attribs (placed from the block's base) and their SEQEND.
Outcome make_block_reference(const db::Group& name, const double ins[3], double xs, double ys, double rot,
                             const double base[3], const AttribValues& attribs)
{
    const db::Group& currentLayer = db::current_layer_group();
    static const db::Group kInsert = db::make_str(0, "INSERT");
    static const db::Group kBlockReference = db::make_str(100, "AcDbBlockReference");
    NormalData e(kInsert, 7 + (attribs.empty() ? 0 : 1));
    e.group(kBlockReference);
    if (!attribs.empty()) e.integer(66, 1);
    e.group(name).point(10, ins).real(41, xs).real(42, ys).real(43, xs).real(50, normalize_angle(rot));
    if (e.make() != RTNORM) return fail("*Invalid*");
    if (attribs.empty()) return Outcome::Done;
    const Placement placement{base, ins, xs, ys, std::cos(rot), std::sin(rot)};
    static const db::Group kAttrib = db::make_str(0, "ATTRIB");
    for (const auto& [def, value] : attribs) {
        db::Groups data = attrib_data(*def, value, placement, rot, currentLayer);
        if (db::make_entity_from_normal_data(kAttrib, std::move(data), nullptr) != RTNORM) return fail("*Invalid*");
    }
    static const db::Group kSeqend = db::make_str(0, "SEQEND");
    return db::make_entity_from_normal_data(kSeqend, seqend_data(currentLayer), nullptr) == RTNORM
               ? Outcome::Done
               : fail("*Invalid*");
}

Outcome insert_command(Answers& a, std::unique_ptr<PendingCommand>*)
{
    std::string given;
    if (!a.word(given)) return missing(a);
    std::string folder, name;
    split_block_name(given, folder, name);
    const db::Record* block = named_block(db::drawing(), name);
    if (!block) {
        g_confirmedBlock = 0;  // reading a file changes the drawing
        if (load_block_file(name, folder)) block = named_block(db::drawing(), name);
    }
    if (!block) return fail("\"" + name + ".dwg\": Can't find file in search path.");
    double ins[3], xs = 1, ys = 1, rot = 0;
    if (!a.point(ins)) return missing(a);
    if (!a.enter() && !a.number(xs)) return missing(a);
    ys = xs;
    if (!a.enter() && !a.number(ys)) return missing(a);
    if (xs == 0 || ys == 0) return fail("Value must be nonzero.");
    if (!rotation(a, ins, rot)) return missing(a);
    double base[3] = {0, 0, 0};
    const std::vector<AttDef>& defs = block_attdefs_cached(block, name, base);
    bool ask = attreq() == 1;
    // Each definition that is not constant (shown by the block itself) with its value: the answer,
    // or the default for a preset one, ATTREQ 0 and Enter.
    AttribValues attribs;
    attribs.reserve(defs.size());
    for (const AttDef& d : defs) {
        if (d.flags & 2) continue;
        std::string_view answer;
        if (ask && !(d.flags & 8)) {
            const Token* t = a.peek();
            if (!t || t->kind != Token::Word) return missing(a);
            answer = t->text;
            a.next();
        }
        attribs.push_back({&d, value_group(d, answer)});
    }
    static db::Group lastName;
    return make_block_reference(text_group_of(lastName, 2, name), ins, xs, ys, rot, base, attribs);
}

}  // namespace

void register_text_commands(std::vector<std::pair<std::string, CommandFn>>& table)
{
    table.push_back({"TEXT", text_command});
    table.push_back({"DTEXT", text_command});
    table.push_back({"INSERT", insert_command});
}

}  // namespace cadhost::cmd

namespace cadhost {
namespace {

cmd::Token word_token(const char* text)
{
    cmd::Token t;
    t.text = text ? text : "";
    return t;
}

cmd::Token point_token(const double p[3])
{
    cmd::Token t;
    t.kind = cmd::Token::Point;
    t.is3d = true;
    for (int i = 0; i < 3; ++i) t.pt[i] = p ? p[i] : 0.0;
    return t;
}

cmd::Token number_token(double v)
{
    cmd::Token t;
    t.kind = cmd::Token::Number;
    t.value = v;
    return t;
}

// insert_block_command through the command line: its answers as tokens.
int insert_block_by_tokens(const char* name, const double at[3], double xscale, double yscale,
                           const double toward[3], const char* answersOf, const AttributeAnswer& answer)
{
    std::vector<cmd::Token> tokens;
    tokens.reserve(12);
    tokens.push_back(word_token("_.INSERT"));
    tokens.push_back(word_token(name));
    tokens.push_back(point_token(at));
    tokens.push_back(number_token(xscale));
    tokens.push_back(number_token(yscale));
    tokens.push_back(point_token(toward));
    uint64_t answered = 0;  // the block record of the answers
    if (cmd::attreq() == 1) {
        double base[3];
        const std::string block = answersOf ? answersOf : "";
        const db::Record* record = cmd::named_block(db::drawing(), block);
        answered = record ? uint64_t{record->handle} : 0;
        for (const cmd::AttDef& d : cmd::block_attdefs_cached(record, block, base))
            if (!(d.flags & (2 | 8))) tokens.push_back(word_token(answer(d.tag.c_str(), d.value.c_str())));
    }
    // The INSERT comes first unless a command is pending: its look at the block needs no check.
    if (!command_pending()) cmd::g_confirmedBlock = answered;
    int result = cmd::run_tokens(std::move(tokens));
    cmd::g_confirmedBlock = 0;
    return result;
}

// The block of an INSERT of the bare block name when it is there already and is the block of the
// answers (or the answers are not asked); else null.
const db::Record* block_to_insert_directly(const std::string& bare, const char* answersOf, bool ask)
{
    db::Drawing& d = db::drawing();
    const db::Record* block = cmd::named_block(d, bare);
    if (!block || !ask || (answersOf && bare == answersOf)) return block;
    return cmd::named_block(d, answersOf ? answersOf : "") == block ? block : nullptr;
}

// A name given to insert_block_command with its block name and the group (2) of that name.
struct GivenName {
    std::string given, bare;
    db::Group bareGroup;
};

// The block name of a name given (see split_block_name), split again only for a name none of the
// last few given was (a drawing inserts a few blocks in turn).
const GivenName& block_name_of(std::string_view given)
{
    static GivenName kept[4];
    static size_t next = 0;  // the one to replace
    for (const GivenName& k : kept)
        if (!k.bare.empty() && k.given == given) return k;
    GivenName& k = kept[next];
    next = (next + 1) % std::size(kept);
    std::string folder;
    k.given = given;
    cmd::split_block_name(k.given, folder, k.bare);
    k.bareGroup = db::make_str(2, k.bare);
    return k;
}

}  // namespace

// Made as the INSERT command makes it from the same answers, with its echo, without the answers
// going through the command line; by the command line when a command waits for answers, a scale
// is zero, or the block is yet to be read or is not the block of the answers.
int insert_block_command(const char* name, const double at[3], double xscale, double yscale,
                         const double toward[3], const char* answersOf, const AttributeAnswer& answer)
{
    const std::string_view given = name ? name : "";
    const bool ask = cmd::attreq() == 1;
    const bool direct = !command_pending() && !given.empty() && xscale != 0 && yscale != 0;
    if (!direct) return insert_block_by_tokens(name, at, xscale, yscale, toward, answersOf, answer);
    const GivenName& named = block_name_of(given);
    const std::string& bare = named.bare;
    const db::Record* block = block_to_insert_directly(bare, answersOf, ask);
    if (!block) return insert_block_by_tokens(name, at, xscale, yscale, toward, answersOf, answer);
    double ins[3], p[3];
    for (int i = 0; i < 3; ++i) {
        ins[i] = at ? at[i] : 0.0;
        p[i] = toward ? toward[i] : 0.0;
    }
    cmd::CommandEcho echo("_.INSERT");
    echo.word(given).point(ins).number(xscale).number(yscale).point(p);
    double base[3] = {0, 0, 0};
    const std::vector<cmd::AttDef>& defs = cmd::block_attdefs_cached(block, bare, base);
    static cmd::AttribValues attribs;  // kept with its room, emptied after each use
    for (const cmd::AttDef& d : defs) {
        if (d.flags & 2) continue;
        std::string_view reply;  // taken at once: the answer's text need not outlive the next call
        if (ask && !(d.flags & 8)) {
            const char* text = answer(d.tag.c_str(), d.value.c_str());
            reply = text ? text : "";
            echo.word(reply);
        }
        attribs.push_back({&d, cmd::value_group(d, reply)});
    }
    const double rotation = cmd::angle_of(cmd::plan(p) - cmd::plan(ins));
    cmd::Outcome o = cmd::make_block_reference(named.bareGroup, ins, xscale, yscale, rotation, base, attribs);
    attribs.clear();
    echo.print();
    return o == cmd::Outcome::Done ? RTNORM : RTERROR;
}

int text_justified_command(const char* justification, const double at[2], double height, const double toward[2],
                           const char* text)
{
    const std::string_view answer = justification ? justification : "";
    const std::string_view shown = text ? text : "";
    // The justification of the last answer, looked up again only for another answer.
    static std::string lastAnswer;
    static const cmd::Justification* just = nullptr;
    if (!just || answer != lastAnswer) {
        cmd::Token justify;
        justify.text = answer;
        just = cmd::justification_of(&justify);
        lastAnswer = answer;
    }
    const std::string& style = cmd::current_text_style();
    const db::Record* st = just ? db::drawing().table_record("STYLE", style) : nullptr;
    std::optional<db::Group> fixedHeight = st ? db::first_group(st->data, 40) : std::nullopt;
    // The command line takes what asks other answers: a fixed-height style, a bad height or
    // justification, no text, a pending command.
    bool direct = just && !(fixedHeight && fixedHeight->pt[0] != 0) && height > 0 && !shown.empty() && !command_pending();
    const double z = cmd::current_elevation();
    const double ins[3] = {at[0], at[1], z}, p[3] = {toward[0], toward[1], z};
    if (!direct)
        return acedCommand(RTSTR, "_.TEXT", RTSTR, "Justify", RTSTR, justification ? justification : "", RTPOINT, ins,
                           RTREAL, height, RTPOINT, p, RTSTR, text ? text : "", 0);
    cmd::CommandEcho echo("_.TEXT");
    echo.word("Justify").word(answer).plan_point(ins).number(height).plan_point(p).word(shown);
    const double rotation = cmd::angle_of(cmd::plan(p) - cmd::plan(ins));
    cmd::Outcome o = cmd::make_text(ins, height, shown, rotation, cmd::style_group_of(st, style), *just);
    echo.print();
    return o == cmd::Outcome::Done ? RTNORM : RTERROR;
}

namespace {

// The tag (2), value (1) and layer (8) of an ATTRIB's data, the first group of each, in one pass.
void take_attribute_texts(const db::Groups& data, BlockAttribute& a)
{
    bool tag = false, value = false, layer = false;
    int missing = 3;
    for (const db::Group& g : data) {
        bool* seen;
        std::string* text;
        switch (g.code) {
        case 2: seen = &tag, text = &a.tag; break;
        case 1: seen = &value, text = &a.value; break;
        case 8: seen = &layer, text = &a.layer; break;
        default: continue;
        }
        if (*seen) continue;
        *seen = true;
        *text = g.text.str();
        if (--missing == 0) return;
    }
}

}  // namespace

std::vector<BlockAttribute> block_attributes(const ads_name insert)
{
    static const db::GroupText kAttrib("ATTRIB");
    std::vector<BlockAttribute> out;
    db::Drawing& d = db::drawing();
    uint64_t h = 0;
    if (!insert || ads_name_nil(insert) || !db::decode_name(d, insert, &h)) return out;
    const db::Record* r = d.find(h);
    const std::vector<uint64_t>* list = r && db::is_entity_type(r->type) ? d.list_of(*r) : nullptr;
    if (!list) return out;
    for (size_t i = d.position_in(*list, h) + 1; i < list->size(); ++i) {
        const db::Record* s = d.find((*list)[i]);
        if (!s || db::effectively_erased(d, *s)) continue;
        if (!(s->type == kAttrib)) break;
        if (out.empty()) out.reserve(4);  // room for a few without growing
        BlockAttribute& a = out.emplace_back();
        db::encode_name(d, s->handle, a.ent);
        static db::GroupsReadOut readOut;
        take_attribute_texts(readOut.of(s->data), a);
    }
    return out;
}

}  // namespace cadhost
