// The DXF reader: what the writer saves and ordinary AC1015 files of the same object types.
#include "dxf_internal.h"

#include "cadhost/sysvar.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <set>
#include <sstream>

namespace cadhost::db {

namespace {

// Thrown from any depth of the reader and turned into "line N: expected ..." by parse_dxf and
// load_dxf. The line is 1-based, and the expected text has to read well after the word "expected".
struct ParseError {
    size_t line;
    std::string expected;
};

// One group code and its value text; line is the 1-based line of the code.
struct Tag {
    int code;
    // Untrimmed, apart from a carriage return at the line's end, because leading and trailing
    // blanks belong to string values; the numeric parsers and keyword tests trim for themselves.
    std::string value;
    size_t line;
};

std::string trim(const std::string& s)
{
    size_t a = s.find_first_not_of(" \t");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t");
    return s.substr(a, b - a + 1);
}

std::vector<Tag> read_tags(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        std::string l = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
        // Files with CR LF line ends are opened in binary mode, so the carriage return is still
        // there.
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(std::move(l));
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    std::vector<Tag> tags;
    for (size_t i = 0; i < lines.size(); i += 2) {
        std::string c = trim(lines[i]);
        if (c.empty() && i + 1 == lines.size()) break;  // a final empty line
        int code = 0;
        auto res = std::from_chars(c.data(), c.data() + c.size(), code);
        // The whole trimmed line must be the number: "10x" stops before the end and is refused, as
        // is an empty line that is not the last.
        if (c.empty() || res.ec != std::errc() || res.ptr != c.data() + c.size())
            throw ParseError{i + 1, "a group code"};
        // The index is 0-based, so i + 2 is the 1-based number of the line where the value should
        // have been.
        if (i + 1 >= lines.size()) throw ParseError{i + 2, "a value for group " + std::to_string(code)};
        // Dropped only after its value line is known to exist, so the pairing and the line numbers
        // of later tags are unaffected.
        if (code == 999) continue;  // a comment
        tags.push_back({code, lines[i + 1], i + 1});
    }
    return tags;
}

// Errors name line + 1 because the tag holds the line of its code and the value stands on the next
// one. A value out of the 64-bit range fails through res.ec.
int64_t parse_int(const Tag& t)
{
    std::string v = trim(t.value);
    int64_t n = 0;
    auto res = std::from_chars(v.data(), v.data() + v.size(), n);
    if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size())
        throw ParseError{t.line + 1, "an integer for group " + std::to_string(t.code)};
    return n;
}

double parse_real(const Tag& t)
{
    std::string v = trim(t.value);
    double x = 0;
    const char* b = v.data();
    // std::from_chars does not accept a leading plus sign, so it is stepped over. A lone "+" then
    // leaves nothing to convert and is refused.
    if (!v.empty() && v[0] == '+') ++b;
    auto res = std::from_chars(b, v.data() + v.size(), x);
    // std::from_chars reads "inf" and "nan" as numbers, so finiteness is tested separately to keep
    // such values out of the drawing.
    if (v.empty() || res.ec != std::errc() || res.ptr != v.data() + v.size() || !std::isfinite(x))
        throw ParseError{t.line + 1, "a number for group " + std::to_string(t.code)};
    return x;
}

uint64_t parse_handle(const Tag& t)
{
    uint64_t h = 0;
    std::string v = trim(t.value);
    if (!parse_hex(v, &h)) throw ParseError{t.line + 1, "a handle for group " + std::to_string(t.code)};
    return h;
}

// Two hexadecimal digits make one byte: "0A1F" becomes the bytes 10 and 31. An empty value gives
// an empty string.
std::string parse_binary(const Tag& t)
{
    std::string v = trim(t.value), out;
    if (v.size() % 2) throw ParseError{t.line + 1, "hexadecimal bytes for group " + std::to_string(t.code)};
    for (size_t i = 0; i < v.size(); i += 2) {
        uint64_t b = 0;
        if (!parse_hex(v.substr(i, 2), &b))
            throw ParseError{t.line + 1, "hexadecimal bytes for group " + std::to_string(t.code)};
        out += static_cast<char>(b);
    }
    return out;
}

// One object: its type tag and its groups (points merged), with the line of each group.
struct Object {
    // Kept as read; read_object and entity_record make their own upper case form for comparing and
    // storing.
    std::string type;
    size_t line = 0;
    Groups groups;
};

// A cursor over the tags. The section readers look at the current tag with peek and consume tags
// through the read functions, so after each call the cursor stands on the first tag not yet used.
class Parser {
public:
    explicit Parser(std::vector<Tag> tags) : tags_(std::move(tags)) {}

    bool at_end() const { return pos_ >= tags_.size(); }
    // Has no end check of its own; callers test at_end first.
    const Tag& peek() const { return tags_[pos_]; }
    size_t end_line() const { return tags_.empty() ? 1 : tags_.back().line + 2; }

    // The groups from here to the next group 0 (or 9 in the header).
    Groups read_groups(bool header)
    {
        Groups out;
        while (!at_end() && peek().code != 0 && !(header && peek().code == 9)) out.push_back(read_group());
        return out;
    }

    // The cursor must stand on the object's type tag. That tag is consumed without a test, and the
    // groups up to the next 0 tag follow it.
    Object read_object()
    {
        Object o;
        o.type = tags_[pos_].value;
        o.line = tags_[pos_].line;
        ++pos_;
        o.groups = read_groups(false);
        const std::string type = upper(trim(o.type));
        // Angles can only be converted once the type is known, as the same code is degrees in one
        // type and radians in another. An ARC's group 50 of 90 becomes about 1.5708, while an
        // MTEXT's group 50 stays as read.
        for (Group& g : o.groups)
            if (value_kind(g.code) == ValueKind::Real) g.pt[0] = real_from_file(type, g.code, g.pt[0]);
        return o;
    }

    // Consumes the tag if it matches and otherwise throws with the line of the tag found. The
    // comparison ignores blanks around the value but not case.
    void expect(int code, const std::string& value)
    {
        if (at_end()) throw ParseError{end_line(), std::to_string(code) + " " + value};
        if (peek().code != code || trim(peek().value) != value)
            throw ParseError{peek().line, std::to_string(code) + " " + value};
        ++pos_;
    }

    // Open to the section readers, which step over single tags such as variable and section names
    // themselves.
    size_t pos_ = 0;

private:
    Group read_group()
    {
        // The reference outlives the increment because the tag list does not change after
        // construction.
        const Tag& t = tags_[pos_++];
        Group g;
        g.code = t.code;
        switch (value_kind(t.code)) {
        case ValueKind::Real: g.pt[0] = parse_real(t); break;
        case ValueKind::Short:
            g.num = parse_int(t);
            // Checked here so that later narrowing to a 16-bit type, as for TILEMODE in
            // apply_header, loses nothing.
            if (g.num < INT16_MIN || g.num > INT16_MAX)
                throw ParseError{t.line + 1, "a 16-bit integer for group " + std::to_string(t.code)};
            break;
        case ValueKind::Long:
            g.num = parse_int(t);
            if (g.num < INT32_MIN || g.num > INT32_MAX)
                throw ParseError{t.line + 1, "a 32-bit integer for group " + std::to_string(t.code)};
            break;
        case ValueKind::String: g.text = decode_dxf_string(t.value); break;
        case ValueKind::Binary: g.text = parse_binary(t); break;
        case ValueKind::Name: g.ref = parse_handle(t); break;
        case ValueKind::None: break;
        case ValueKind::Point: {
            g.pt[0] = parse_real(t);
            // The y coordinate must follow directly under the code plus 10, so 10 must be followed
            // by 20. The z coordinate under the code plus 20 is optional, and without it the
            // group's initial z stays.
            if (at_end() || peek().code != t.code + 10)
                throw ParseError{at_end() ? end_line() : peek().line, "group " + std::to_string(t.code + 10)};
            g.pt[1] = parse_real(tags_[pos_++]);
            if (!at_end() && peek().code == t.code + 20) g.pt[2] = parse_real(tags_[pos_++]);
            break;
        }
        }
        return g;
    }

    std::vector<Tag> tags_;
};

// Removes the groups the drawing derives: the handle, the owner and the 102 groups around them.
Groups own_groups(const Groups& in, HandleField* handle, HandleField* owner, bool keepMarkers)
{
    // Handle and owner are returned through the pointers, and handle must be 0 on entry for the
    // file's value to be taken. What is left keeps its order.
    Groups out;
    bool inBraces = false, ownerSeen = false;
    for (const Group& g : in) {
        // A value starting with "{" opens a bracketed run and any other closes it. The 102 groups
        // and everything between them are dropped, so a 330 inside a reactor list is not mistaken
        // for the owner.
        if (g.code == 102) {
            inBraces = !g.text.empty() && g.text[0] == '{';
            continue;
        }
        if (inBraces) continue;
        // DIMSTYLE records give their handle under 105 instead of 5. Once a nonzero handle is
        // known, later groups with these codes are kept as ordinary data; one that does not parse
        // is dropped and the handle stays 0.
        if ((g.code == 5 || g.code == 105) && *handle == 0) {
            uint64_t h = 0;
            if (parse_hex(g.text, &h)) *handle = h;
            continue;
        }
        // Only the first 330 outside brackets is the owner; later ones are references that belong
        // to the record's data.
        if (g.code == 330 && !ownerSeen) {
            *owner = g.ref;
            ownerSeen = true;
            continue;
        }
        if (g.code == 100 && !keepMarkers) continue;
        out.push_back(g);
    }
    return out;
}

// State gathered over one parse. The sections are read into it and into lists of raw record
// pointers, and assemble links them at the end. After parse the drawing has been moved out, but
// the header values remain for apply_header.
struct Loaded {
    std::unique_ptr<Drawing> d = std::make_unique<Drawing>();
    std::vector<std::unique_ptr<Record>> pending;  // records not yet filed (handles may be 0)
    // Pointers and not handles, because either record may still be waiting for its handle when the
    // pair is noted.
    std::vector<std::pair<Record*, Record*>> parentOf;  // sub-entity, its POLYLINE or INSERT
    std::map<std::string, double> headerReal;
    std::map<std::string, std::string> headerText;
    std::map<std::string, int64_t> headerInt;
    uint64_t handseed = 0;
    double insbase[3] = {0, 0, 0};
};

// Splits an object at its first 1001 group: what comes before is the record's data, that group and
// all after it are extended data. Handle and owner are taken out of the data, and the subclass
// markers stay.
std::unique_ptr<Record> entity_record(const Object& o)
{
    auto r = std::make_unique<Record>();
    r->type = upper(o.type);
    Groups main;
    bool x = false;
    for (const Group& g : o.groups) {
        if (g.code == 1001 && !x) {
            x = true;
            r->xdata.reserve(static_cast<size_t>(o.groups.data() + o.groups.size() - &g));  // the rest is extended data
        }
        if (!x) {
            main.push_back(g);
            continue;
        }
        // Each 1001 starts a new application, and the items that follow belong to it.
        if (g.code == 1001) r->xdata.add_app(g.text);
        else r->xdata.add_item(g);
    }
    r->data = own_groups(main, &r->handle, &r->owner, true);
    return r;
}

void read_header(Parser& p, Loaded& L)
{
    // Each variable is a 9 tag with its name, followed by its value groups. Only the first value
    // group is used, and a variable without one is skipped.
    while (!p.at_end() && p.peek().code == 9) {
        std::string name = upper(trim(p.peek().value));
        ++p.pos_;
        Groups g = p.read_groups(true);
        if (g.empty()) continue;
        const Group& v = g.front();
        // The two variables with a place of their own are picked by name before the rest are
        // sorted by the kind of their value. Kinds other than real, short and string are ignored.
        if (name == "$HANDSEED") parse_hex(v.text, &L.handseed);
        else if (name == "$INSBASE") std::copy(v.pt, v.pt + 3, L.insbase);
        else if (value_kind(v.code) == ValueKind::Real) L.headerReal[name] = v.pt[0];
        else if (value_kind(v.code) == ValueKind::Short) L.headerInt[name] = v.num;
        else if (value_kind(v.code) == ValueKind::String) L.headerText[name] = v.text;
    }
}

// Takes ownership of the record and hands back a raw pointer through out, which may be null. The
// pointer is taken before the move and is used until the drawing is assembled.
void file_record(Loaded& L, std::unique_ptr<Record> r, Record** out)
{
    Record* raw = r.get();
    // The first record with a handle keeps it, so references to that handle go to the first one.
    if (r->handle && L.d->objects.count(r->handle)) r->handle = 0;  // duplicate: a fresh one later
    if (r->handle) L.d->add(std::move(r));
    else L.pending.push_back(std::move(r));
    if (out) *out = raw;
}

// Records whose handle the file did not give get fresh ones once every given handle is known.
void file_pending(Loaded& L)
{
    // Runs after all sections are read; a fresh handle given earlier could collide with one that
    // appears later in the file.
    for (auto& r : L.pending) L.d->add(std::move(r));
    L.pending.clear();
}

struct TableRead {
    Record* table = nullptr;
    std::vector<Record*> records;
};

// Consumes TABLE ... ENDTAB runs and stops at the first tag that is not a TABLE, leaving ENDSEC
// for the caller.
void read_tables(Parser& p, Loaded& L, std::vector<TableRead>* tables)
{
    while (!p.at_end() && p.peek().code == 0 && trim(p.peek().value) == "TABLE") {
        Object t = p.read_object();
        auto tr = std::make_unique<Record>();
        tr->type = "TABLE";
        Groups g = own_groups(t.groups, &tr->handle, &tr->owner, false);
        const Group* name = first_group(g, 2);
        if (!name) throw ParseError{t.line, "a table name (group 2)"};
        // Only the name is kept from the table's own groups, in upper case so that assemble can
        // look it up by its fixed names.
        tr->data = {make_str(2, upper(name->text))};
        tr->owner = 0;
        TableRead read;
        file_record(L, std::move(tr), &read.table);
        while (!p.at_end() && !(p.peek().code == 0 && trim(p.peek().value) == "ENDTAB")) {
            // Without this test a table missing its ENDTAB would swallow the end of its section as
            // a record.
            if (p.peek().code != 0 || trim(p.peek().value) == "ENDSEC" || trim(p.peek().value) == "EOF")
                throw ParseError{p.peek().line, "0 ENDTAB"};
            Object o = p.read_object();
            auto r = std::make_unique<Record>();
            r->type = upper(o.type);
            Groups main;
            bool x = false;
            for (const Group& gg : o.groups) {
                if (gg.code == 1001) x = true;
                if (!x) main.push_back(gg);
                else if (gg.code == 1001) r->xdata.add_app(gg.text);
                else r->xdata.add_item(gg);
            }
            r->data = own_groups(main, &r->handle, &r->owner, false);
            // Required here because later steps read a record's name without testing that it is
            // there.
            if (!first_group(r->data, 2)) throw ParseError{o.line, "a record name (group 2)"};
            Record* raw = nullptr;
            file_record(L, std::move(r), &raw);
            read.records.push_back(raw);
        }
        p.expect(0, "ENDTAB");
        tables->push_back(read);
    }
}

struct BlockRead {
    Record* begin = nullptr;
    Record* end = nullptr;
    std::vector<Record*> entities;
};

// Reads entities up to a 0 tag of the stop type; sub-entities are tied to their header.
std::vector<Record*> read_entities(Parser& p, Loaded& L, const char* stop)
{
    std::vector<Record*> out;
    // The POLYLINE or INSERT whose sub-entities are being read, or null. While it is set only
    // sub-entities may follow, until SEQEND clears it. A POLYLINE with two VERTEX records and a
    // SEQEND gives four records in out and three pairs in parentOf.
    Record* open = nullptr;
    while (!p.at_end() && p.peek().code == 0) {
        std::string type = upper(trim(p.peek().value));
        // The stopping tag is left unread, so that the caller can check it and report what is
        // missing.
        if (type == stop || type == "ENDSEC" || type == "EOF") break;
        Object o = p.read_object();
        auto r = entity_record(o);
        bool sub = is_sub_type(r->type);
        if (sub && !open) throw ParseError{o.line, "a POLYLINE or INSERT before " + r->type};
        if (!sub && open) throw ParseError{o.line, "0 SEQEND"};
        Record* raw = nullptr;
        // A POLYLINE always has a sequence after it; an INSERT has one only when group 66 is 1,
        // which says that attributes follow.
        bool complex = r->type == "POLYLINE" ||
                       (r->type == "INSERT" && first_group(r->data, 66) && first_group(r->data, 66)->num == 1);
        // Copied because the next line moves the record away.
        std::string t = r->type;
        file_record(L, std::move(r), &raw);
        out.push_back(raw);
        if (sub) L.parentOf.push_back({raw, open});
        if (complex) open = raw;
        if (t == "SEQEND") open = nullptr;
    }
    // The input ended or the section closed while a sequence was still open.
    if (open) throw ParseError{p.at_end() ? p.end_line() : p.peek().line, "0 SEQEND"};
    return out;
}

// Reads each BLOCK, its entities and its ENDBLK as one unit. The owners and the block records are
// linked later, in assemble, when the handles are known.
void read_blocks(Parser& p, Loaded& L, std::vector<BlockRead>* blocks)
{
    while (!p.at_end() && p.peek().code == 0 && upper(trim(p.peek().value)) == "BLOCK") {
        BlockRead b;
        Object o = p.read_object();
        auto r = entity_record(o);
        if (!first_group(r->data, 2)) throw ParseError{o.line, "a block name (group 2)"};
        file_record(L, std::move(r), &b.begin);
        b.entities = read_entities(p, L, "ENDBLK");
        if (p.at_end() || upper(trim(p.peek().value)) != "ENDBLK")
            throw ParseError{p.at_end() ? p.end_line() : p.peek().line, "0 ENDBLK"};
        file_record(L, entity_record(p.read_object()), &b.end);
        blocks->push_back(b);
    }
}

void read_objects(Parser& p, Loaded& L, std::vector<Record*>* objects)
{
    while (!p.at_end() && p.peek().code == 0 && trim(p.peek().value) != "ENDSEC" && trim(p.peek().value) != "EOF") {
        Object o = p.read_object();
        auto r = entity_record(o);
        const Groups& rd = r->data.edit();  // read records are open
        // An entry is a name (3) directly followed by a handle (350 or 360). Such pairs move from
        // the groups to the entry list, which assemble uses to set owners and to drop entries
        // whose object is missing.
        if (r->type == "DICTIONARY") {
            Groups kept;
            for (size_t i = 0; i < rd.size(); ++i) {
                const Group& g = rd[i];
                if (g.code == 3 && i + 1 < rd.size() && (rd[i + 1].code == 350 || rd[i + 1].code == 360)) {
                    r->lists().entries.push_back({g.text, rd[i + 1].ref});
                    // The handle group was consumed together with its name.
                    ++i;
                } else if (g.code != 100 && g.code != 280 && g.code != 281) {
                    kept.push_back(g);
                }
            }
            r->data = kept;
        } else if (r->type.rfind("ACDBDICTIONARY", 0) == 0) {
            // Dictionaries of other kinds keep their groups as read; their entries are also filed so
            // that the objects they hold are kept.
            for (size_t i = 0; i + 1 < rd.size(); ++i)
                if (rd[i].code == 3 && (rd[i + 1].code == 350 || rd[i + 1].code == 360))
                    r->lists().entries.push_back({rd[i].text, rd[i + 1].ref});
        } else if (r->type == "XRECORD") {
            // Keeps only the contents after the AcDbXrecord marker. A 280 directly after the
            // marker is the record's duplicate handling flag and is dropped once; a second 280, or
            // one after other contents, is kept as data. So the marker, 280 1, 280 5 leaves just
            // 280 5.
            Groups kept;
            bool afterMarker = false, flagSkipped = false;
            for (const Group& g : r->data) {
                if (g.code == 100 && g.text == "AcDbXrecord") {
                    afterMarker = true;
                    continue;
                }
                if (!afterMarker) continue;
                if (g.code == 280 && !flagSkipped && kept.empty()) {
                    flagSkipped = true;
                    continue;
                }
                kept.push_back(g);
            }
            r->data = kept;
        }
        Record* raw = nullptr;
        file_record(L, std::move(r), &raw);
        objects->push_back(raw);
    }
}

// Ties the read records together and adds what a drawing must hold.
void assemble(Loaded& L, const std::vector<TableRead>& tables, const std::vector<BlockRead>& blocks,
              const std::vector<Record*>& entities, const std::vector<Record*>& objects)
{
    Drawing& d = *L.d;
    // Must come first: from here on every record read has its handle, and all the links below are
    // made of handles.
    file_pending(L);
    // The counter is only ever raised, so a seed lower than the handles already in use cannot make
    // them be given out again.
    if (L.handseed > d.nextHandle) d.nextHandle = L.handseed;
    // Sub-entities: parent pointers become handles.
    for (auto [child, parent] : L.parentOf) {
        child->set_parent(parent->handle);
        child->owner = parent->handle;
    }
    for (const TableRead& t : tables) {
        std::string name = first_group(t.table->data, 2)->text;
        // When a table appears twice the first one counts, and the records of the second are not
        // listed in it.
        if (d.tables.count(name)) continue;
        d.tables[name] = t.table->handle;
        for (Record* r : t.records) {
            r->owner = t.table->handle;
            t.table->lists().children.push_back(r->handle);
        }
    }
    // Later steps look up these tables without testing for them, so the ones the file left out are
    // added empty.
    for (const char* name : {"VPORT", "LTYPE", "LAYER", "STYLE", "VIEW", "UCS", "APPID", "DIMSTYLE", "BLOCK_RECORD"}) {
        if (d.tables.count(name)) continue;
        auto t = std::make_unique<Record>();
        t->type = "TABLE";
        t->data = {make_str(2, name)};
        d.tables[name] = d.add(std::move(t))->handle;
    }
    for (const BlockRead& b : blocks) {
        std::string name = first_group(b.begin->data, 2)->text;
        Record* br = d.block_record(name);
        // A block that the BLOCKS section defines but the BLOCK_RECORD table does not list gets
        // its record here.
        if (!br) br = d.add_table_record("BLOCK_RECORD", "BLOCK_RECORD", {make_str(2, name)});
        br->lists().blockBegin = b.begin->handle;
        br->lists().blockEnd = b.end->handle;
        b.begin->owner = b.end->owner = br->handle;
        bool space = same_name(name, "*Model_Space") || same_name(name, "*Paper_Space");
        if (same_name(name, "*Model_Space")) d.modelSpace = br->handle;
        if (same_name(name, "*Paper_Space")) d.paperSpace = br->handle;
        for (Record* e : b.entities) {
            // Sub-entities already have their parent as owner and must keep it.
            if (!e->parent()) e->owner = br->handle;
            // Contents of the two spaces live in the drawing's sequence, those of other blocks in
            // the children of their record.
            if (space) d.append_to_sequence(e->handle);
            else br->lists().children.push_back(e->handle);
        }
    }
    // Completes a block definition: finds or adds the record, stores its handle through h and adds
    // whichever of BLOCK and ENDBLK is missing. A complete definition is left untouched.
    auto ensure_space = [&](const char* name, bool paper, uint64_t* h) {
        if (*h && d.find(*h) && d.find(*h)->blockBegin() && d.find(*h)->blockEnd()) return;
        Record* br = d.block_record(name);
        if (!br) br = d.add_table_record("BLOCK_RECORD", "BLOCK_RECORD", {make_str(2, name)});
        *h = br->handle;
        Groups begin = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockBegin"),
                        make_str(2, name), make_int(70, 0), make_pt(10, 0, 0, 0), make_str(3, name), make_str(1, "")};
        // Index 1 puts the paper space flag right after the AcDbEntity marker.
        if (paper) begin.insert(begin.begin() + 1, make_int(67, 1));
        if (!br->blockBegin()) {
            auto r = std::make_unique<Record>();
            r->type = "BLOCK";
            r->owner = br->handle;
            r->data = begin;
            br->lists().blockBegin = d.add(std::move(r))->handle;
        }
        if (!br->blockEnd()) {
            auto r = std::make_unique<Record>();
            r->type = "ENDBLK";
            r->owner = br->handle;
            r->data = {make_str(100, "AcDbEntity"), make_str(8, "0"), make_str(100, "AcDbBlockEnd")};
            br->lists().blockEnd = d.add(std::move(r))->handle;
        }
    };
    ensure_space("*Model_Space", false, &d.modelSpace);
    ensure_space("*Paper_Space", true, &d.paperSpace);
    // Block records that the BLOCKS section did not describe get empty definitions.
    std::vector<std::string> bare;
    // Names are collected first and completed afterwards, so no record is added while the table's
    // children are being walked.
    for (uint64_t h : d.table("BLOCK_RECORD")->children()) {
        Record* br = d.find(h);
        if (br && (!br->blockBegin() || !br->blockEnd())) bare.push_back(first_group(br->data, 2)->text);
    }
    for (const std::string& name : bare) {
        uint64_t h = d.block_record(name)->handle;
        ensure_space(name.c_str(), false, &h);
    }
    // An owner that is one of the two spaces is trusted; any other is replaced by paper space when
    // group 67 is 1 and by model space otherwise. Sub-entities go into the sequence too, right
    // where the file has them.
    for (Record* e : entities) {
        if (!e->parent()) {
            auto ps = first_group(e->data, 67);
            if (e->owner != d.modelSpace && e->owner != d.paperSpace)
                e->owner = ps && ps->num == 1 ? d.paperSpace : d.modelSpace;
        }
        d.append_to_sequence(e->handle);
    }
    // Dictionaries: the first object is the named-object dictionary.
    for (Record* o : objects) {
        if (o->type == "DICTIONARY" && !d.namedDictionary) {
            d.namedDictionary = o->handle;
            o->owner = 0;
        }
        if (o->entries().empty()) continue;
        auto& entries = o->lists().entries;
        for (auto& entry : entries) {
            // The dictionary that lists an object becomes its owner, whatever owner the file gave.
            Record* e = d.find(entry.second);
            if (e) e->owner = o->handle;
        }
        entries.erase(std::remove_if(entries.begin(), entries.end(),
                                     [&](const auto& entry) { return !d.find(entry.second); }),
                      entries.end());
    }
    if (!d.namedDictionary) {
        auto root = std::make_unique<Record>();
        root->type = "DICTIONARY";
        d.namedDictionary = d.add(std::move(root))->handle;
    }
    // Looked up by handle, as the dictionary may come from the file or have just been added.
    Record* root = d.find(d.namedDictionary);
    if (std::none_of(root->entries().begin(), root->entries().end(), [](const auto& e) { return e.first == "ACAD_GROUP"; })) {
        auto g = std::make_unique<Record>();
        g->type = "DICTIONARY";
        g->owner = root->handle;
        uint64_t gh = d.add(std::move(g))->handle;
        root->lists().entries.push_back({"ACAD_GROUP", gh});
    }
}

// Standard records a drawing needs, and layers that entities name.
void add_standard_records(Drawing& d)
{
    // Records that the file defines are left as they are; only missing names are added.
    for (const char* lt : {"ByBlock", "ByLayer", "Continuous"})
        if (!d.table_record("LTYPE", lt))
            d.add_table_record("LTYPE", "LTYPE", {make_str(2, lt), make_int(70, 0), make_str(3, ""), make_int(72, 65),
                                                  make_int(73, 0), make_real(40, 0.0)});
    auto ensure_layer_in = [&](const std::string& name) {
        if (!d.table_record("LAYER", name) && valid_table_name(name))
            d.add_table_record("LAYER", "LAYER", {make_str(2, name), make_int(70, 0), make_int(62, 7),
                                                  make_str(6, "Continuous")});
    };
    ensure_layer_in("0");
    // A snapshot of the handles, since the loops below add records to the drawing while they run.
    const std::vector<uint64_t> handles = d.handles();
    for (uint64_t h : handles)
        if (const Record* r = d.find(h); is_entity_type(r->type))
            if (auto l = first_group(r->data, 8)) ensure_layer_in(l->text);
    if (!d.table_record("STYLE", "Standard"))
        d.add_table_record("STYLE", "STYLE", {make_str(2, "Standard"), make_int(70, 0), make_real(40, 0.0),
                                              make_real(41, 1.0), make_real(50, 0.0), make_int(71, 0),
                                              make_real(42, 0.2), make_str(3, "txt"), make_str(4, "")});
    if (!d.table_record("APPID", "ACAD")) d.add_table_record("APPID", "APPID", {make_str(2, "ACAD"), make_int(70, 0)});
    GroupsReadOut room;
    for (uint64_t h : handles)
        for (const XDataList::App x : d.find(h)->xdata.apps(room))
            if (!d.table_record("APPID", x.app) && valid_table_name(x.app))
                d.add_table_record("APPID", "APPID", {make_str(2, x.app), make_int(70, 0)});
}

// Sections may come in any order or more than once, because each only collects records and nothing
// is linked until EOF is reached. Errors leave by exception, and the half-built drawing goes with
// L.
std::unique_ptr<Drawing> parse(const std::string& text, Loaded& L)
{
    Parser p(read_tags(text));
    std::vector<TableRead> tables;
    std::vector<BlockRead> blocks;
    std::vector<Record*> entities, objects;
    while (true) {
        if (p.at_end()) throw ParseError{p.end_line(), "0 EOF"};
        if (p.peek().code == 0 && trim(p.peek().value) == "EOF") break;
        p.expect(0, "SECTION");
        if (p.at_end() || p.peek().code != 2) throw ParseError{p.at_end() ? p.end_line() : p.peek().line, "2 and a section name"};
        std::string name = upper(trim(p.peek().value));
        ++p.pos_;
        if (name == "HEADER") read_header(p, L);
        else if (name == "TABLES") read_tables(p, L, &tables);
        else if (name == "BLOCKS") read_blocks(p, L, &blocks);
        else if (name == "ENTITIES") {
            // With ENDSEC as the stop type the section's end is left for the expect below.
            std::vector<Record*> e = read_entities(p, L, "ENDSEC");
            entities.insert(entities.end(), e.begin(), e.end());
        } else if (name == "OBJECTS") read_objects(p, L, &objects);
        else
            while (!p.at_end() && !(p.peek().code == 0 && trim(p.peek().value) == "ENDSEC")) ++p.pos_;
        p.expect(0, "ENDSEC");
    }
    // The standard records go in second, as they need the tables that assemble makes sure of.
    assemble(L, tables, blocks, entities, objects);
    add_standard_records(*L.d);
    std::copy(L.insbase, L.insbase + 3, L.d->insbase);
    return std::move(L.d);
}

bool read_file(const std::string& path, std::string* text, std::string* error)
{
    std::ifstream f(path, std::ios::binary);
    if (!f) {
        if (error) *error = "cannot open " + path;
        return false;
    }
    std::ostringstream s;
    s << f.rdbuf();
    *text = s.str();
    return true;
}

// Sets the system variables that the header gave; those it did not mention keep their values.
// Names in the maps carry the "$" and are in upper case.
void apply_header(const Loaded& L)
{
    auto set_str = [](const char* var, const std::string& v) {
        resbuf rb{};
        rb.restype = RTSTR;
        rb.resval.rstring = const_cast<char*>(v.c_str());
        force_sysvar(var, rb);
    };
    auto set_real = [](const char* var, double v) {
        resbuf rb{};
        rb.restype = RTREAL;
        rb.resval.rreal = v;
        force_sysvar(var, rb);
    };
    if (auto it = L.headerText.find("$CLAYER"); it != L.headerText.end()) set_str("CLAYER", it->second);
    if (auto it = L.headerText.find("$TEXTSTYLE"); it != L.headerText.end()) set_str("TEXTSTYLE", it->second);
    if (auto it = L.headerReal.find("$TEXTSIZE"); it != L.headerReal.end()) set_real("TEXTSIZE", it->second);
    if (auto it = L.headerReal.find("$LTSCALE"); it != L.headerReal.end()) set_real("LTSCALE", it->second);
    if (auto it = L.headerInt.find("$TILEMODE"); it != L.headerInt.end()) {
        resbuf rb{};
        rb.restype = RTSHORT;
        rb.resval.rint = static_cast<short>(it->second);
        force_sysvar("TILEMODE", rb);
    }
}

}  // namespace

// In "^G" the G is 71, and 71 - 64 gives byte 7; "^ " gives a plain caret. Characters from 64 to
// 95 form such a pair.
std::string decode_dxf_string(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '^' && i + 1 < s.size()) {
            char n = s[i + 1];
            if (n == ' ') out += '^';
            else if (n >= 64 && n < 96) out += static_cast<char>(n - 64);
            else {
                // The caret stands for itself here and the next character is left for the next
                // pass, so "^a" stays "^a". A caret at the end of the string is also kept.
                out += '^';
                continue;
            }
            ++i;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Returns the drawing without touching the current one or the system variables; the header values
// end with L.
std::unique_ptr<Drawing> parse_dxf(const std::string& text, std::string* error)
{
    try {
        Loaded L;
        return parse(text, L);
    } catch (const ParseError& e) {
        if (error) *error = "line " + std::to_string(e.line) + ": expected " + e.expected;
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot read: ") + e.what();
    }
    return nullptr;
}

}  // namespace cadhost::db

namespace cadhost {

bool load_dxf(const std::string& path, std::string* error)
{
    std::string text;
    if (!db::read_file(path, &text, error)) return false;
    try {
        db::Loaded L;
        std::unique_ptr<db::Drawing> d = db::parse(text, L);
        // Reached only when the whole text has parsed, so a file with errors leaves the current
        // drawing in place. The header is applied after the swap, once the layer and text style it
        // names belong to the current drawing.
        db::replace_drawing(std::move(d));
        db::apply_header(L);
        return true;
    } catch (const db::ParseError& e) {
        if (error) *error = "line " + std::to_string(e.line) + ": expected " + e.expected;
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot read ") + path + ": " + e.what();
    }
    return false;
}

}  // namespace cadhost
