// The DXF writer (AC1015).
#include "dxf_internal.h"

#include "cadhost/sysvar.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace cadhost::db {

namespace {

// What encode_dxf_string changes: the caret and the control characters.
constexpr char kCaretChars[] = "^\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13"
                               "\x14\x15\x16\x17\x18\x19\x1a\x1b\x1c\x1d\x1e\x1f";

// The text in large pieces for the sink: a write per group costs more than the group. After a
// failed write the rest is dropped.
class Chunked {
public:
    explicit Chunked(const DxfSink& put) : put_(put) {}
    Chunked& write(const char* p, std::streamsize n)
    {
        buf_.append(p, static_cast<size_t>(n));
        if (buf_.size() >= kChunk) flush();
        return *this;
    }
    Chunked& operator<<(const std::string& s) { return write(s.data(), static_cast<std::streamsize>(s.size())); }
    Chunked& operator<<(const char* s) { return write(s, static_cast<std::streamsize>(std::strlen(s))); }
    bool flush()
    {
        ok_ = ok_ && (buf_.empty() || put_(buf_.data(), buf_.size()));
        buf_.clear();
        return ok_;
    }

private:
    static constexpr size_t kChunk = 1 << 16;
    const DxfSink& put_;
    std::string buf_;
    bool ok_ = true;
};

struct TableInfo {
    const char* name;
    const char* recordMarker;
};

const TableInfo kTables[] = {
    {"VPORT", "AcDbViewportTableRecord"},   {"LTYPE", "AcDbLinetypeTableRecord"},
    {"LAYER", "AcDbLayerTableRecord"},      {"STYLE", "AcDbTextStyleTableRecord"},
    {"VIEW", "AcDbViewTableRecord"},        {"UCS", "AcDbUCSTableRecord"},
    {"APPID", "AcDbRegAppTableRecord"},     {"DIMSTYLE", "AcDbDimStyleTableRecord"},
    {"BLOCK_RECORD", "AcDbBlockTableRecord"},
};

const std::string kNoType;  // header and extended-data groups: no angle conversion

class Writer {
public:
    Writer(const Drawing& d, const DxfSink& put) : d_(d), out_(put) {}

    void code(int c) { line(c); }
    void str(int c, const std::string& s)
    {
        code(c);
        if (s.find_first_of(kCaretChars, 0, sizeof kCaretChars - 1) == std::string::npos) out_.write(s.data(), static_cast<std::streamsize>(s.size()));
        else out_ << encode_dxf_string(s);
        out_.write("\r\n", 2);
    }
    void num(int c, int64_t v)
    {
        code(c);
        line(v);
    }
    void real(int c, double v)
    {
        code(c);
        char buf[64];
        size_t n = format_real_into(v, buf);
        buf[n++] = '\r';
        buf[n++] = '\n';
        out_.write(buf, static_cast<std::streamsize>(n));
    }
    // An integer and a line end.
    void line(int64_t v)
    {
        char buf[32];
        char* end = std::to_chars(buf, buf + 30, v).ptr;
        *end++ = '\r';
        *end++ = '\n';
        out_.write(buf, end - buf);
    }
    void handle(int c, uint64_t h) { str(c, hex(h)); }

    // One group of a record of the given type (empty for header and extended data).
    void group(const Group& g, bool planPoint, const std::string& type = kNoType)
    {
        switch (value_kind(g.code)) {
        case ValueKind::Real: real(g.code, real_to_file(type, g.code, g.pt[0])); break;
        case ValueKind::Point:
            real(g.code, g.pt[0]);
            real(g.code + 10, g.pt[1]);
            if (!planPoint) real(g.code + 20, g.pt[2]);
            break;
        case ValueKind::Short:
        case ValueKind::Long: num(g.code, g.num); break;
        case ValueKind::String: str(g.code, g.text); break;
        case ValueKind::Binary: {
            static const char* digits = "0123456789ABCDEF";
            std::string h;
            for (unsigned char c : g.text) {
                h += digits[c >> 4];
                h += digits[c & 15];
            }
            code(g.code);
            out_ << h << "\r\n";
            break;
        }
        case ValueKind::Name: handle(g.code, g.ref); break;
        case ValueKind::None: code(g.code), out_ << "\r\n"; break;
        }
    }

    void groups(const Groups& gs, const std::string& type)
    {
        for (const Group& g : gs) group(g, type == "LWPOLYLINE" && g.code == 10, type);
    }

    void xdata(const Record& r)
    {
        for (const XData& x : r.xdata) {
            str(1001, x.app);
            for (const Group& g : x.items) group(g, false);
        }
    }

    void object_head(const Record& r)
    {
        str(0, r.type);
        handle(r.type == "DIMSTYLE" ? 105 : 5, r.handle);
        handle(330, r.owner);
    }

    void entity(const Record& r)
    {
        object_head(r);
        groups(r.data, r.type);
        xdata(r);
    }

    void header()
    {
        section("HEADER");
        str(9, "$ACADVER");
        str(1, "AC1015");
        str(9, "$DWGCODEPAGE");
        str(3, "ANSI_1252");
        str(9, "$INSBASE");
        group(make_pt(10, 0, 0, 0), false);
        extents();
        str(9, "$CLAYER");
        str(8, sysvar_str("CLAYER", "0"));
        str(9, "$TEXTSTYLE");
        str(7, sysvar_str("TEXTSTYLE", "Standard"));
        str(9, "$TEXTSIZE");
        real(40, sysvar_real("TEXTSIZE", 0.2));
        str(9, "$LTSCALE");
        real(40, sysvar_real("LTSCALE", 1.0));
        str(9, "$TILEMODE");
        num(70, sysvar_int("TILEMODE", 1));
        str(9, "$HANDSEED");
        handle(5, d_.nextHandle);
        endsec();
    }

    void extents()
    {
        double lo[3] = {1e20, 1e20, 1e20}, hi[3] = {-1e20, -1e20, -1e20};
        for (uint64_t h : d_.sequence) {
            const Record* r = d_.find(h);
            double a[3], b[3];
            if (!r || r->parent || r->erased || !entity_extents(d_, *r, a, b)) continue;
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], a[i]);
                hi[i] = std::max(hi[i], b[i]);
            }
        }
        str(9, "$EXTMIN");
        group(make_pt(10, lo[0], lo[1], lo[2]), false);
        str(9, "$EXTMAX");
        group(make_pt(10, hi[0], hi[1], hi[2]), false);
    }

    void tables()
    {
        section("TABLES");
        for (const TableInfo& t : kTables) {
            auto it = d_.tables.find(t.name);
            if (it == d_.tables.end()) continue;
            const Record* tr = d_.find(it->second);
            std::vector<const Record*> records;
            for (uint64_t h : tr->children) {
                const Record* r = d_.find(h);
                if (r && !r->erased) records.push_back(r);
            }
            str(0, "TABLE");
            str(2, t.name);
            handle(5, tr->handle);
            handle(330, 0);
            str(100, "AcDbSymbolTable");
            num(70, static_cast<int64_t>(records.size()));
            if (std::string(t.name) == "DIMSTYLE") {
                str(100, "AcDbDimStyleTable");
                num(71, 0);
            }
            for (const Record* r : records) {
                object_head(*r);
                str(100, "AcDbSymbolTableRecord");
                str(100, t.recordMarker);
                groups(r->data, r->type);
                xdata(*r);
            }
            str(0, "ENDTAB");
        }
        endsec();
    }

    void entity_list(const std::vector<uint64_t>& list)
    {
        for (uint64_t h : list) {
            const Record* r = d_.find(h);
            if (r && !effectively_erased(d_, *r)) entity(*r);
        }
    }

    void blocks()
    {
        section("BLOCKS");
        const Record* t = d_.find(d_.tables.at("BLOCK_RECORD"));
        for (uint64_t h : t->children) {
            const Record* br = d_.find(h);
            if (!br || br->erased) continue;
            if (const Record* b = d_.find(br->blockBegin)) entity(*b);
            if (h != d_.modelSpace && h != d_.paperSpace) entity_list(br->children);
            if (const Record* e = d_.find(br->blockEnd)) entity(*e);
        }
        endsec();
    }

    void entities()
    {
        section("ENTITIES");
        entity_list(d_.sequence);
        endsec();
    }

    void object(const Record& r, int depth)
    {
        if (depth > 64 || r.erased || !written_.insert(r.handle).second) return;
        object_head(r);
        if (r.type == "DICTIONARY") {
            str(100, "AcDbDictionary");
            num(281, 1);
            for (const auto& [key, h] : r.entries) {
                str(3, key);
                handle(350, h);
            }
        } else if (r.type == "XRECORD") {
            str(100, "AcDbXrecord");
            num(280, 1);
            groups(r.data, r.type);
        } else {
            groups(r.data, r.type);
        }
        xdata(r);
        for (const auto& entry : r.entries)
            if (const Record* e = d_.find(entry.second)) object(*e, depth + 1);
    }

    void objects()
    {
        section("OBJECTS");
        if (const Record* root = d_.find(d_.namedDictionary)) object(*root, 0);
        endsec();
    }

    bool finish() { return out_.flush(); }

    void section(const char* name)
    {
        str(0, "SECTION");
        str(2, name);
    }
    void endsec() { str(0, "ENDSEC"); }

private:
    const Drawing& d_;
    Chunked out_;
    std::set<uint64_t> written_;  // objects already in the OBJECTS section
};

}  // namespace

size_t format_real_into(double v, char* buf)
{
    char* end = std::to_chars(buf, buf + 60, v).ptr;
    static constexpr char kMarks[] = ".eEn";  // a text without any of these reads as an integer
    if (std::find_first_of(buf, end, kMarks, kMarks + 4) == end) {
        *end++ = '.';
        *end++ = '0';
    }
    return static_cast<size_t>(end - buf);
}

std::string format_real(double v)
{
    char buf[64];
    return std::string(buf, format_real_into(v, buf));
}

std::string encode_dxf_string(const std::string& s)
{
    std::string out;
    for (char c : s) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '^') {
            out += "^ ";
        } else if (u < 32) {
            out += '^';
            out += static_cast<char>(u + 64);
        } else {
            out += c;
        }
    }
    return out;
}

bool write_dxf(const Drawing& d, const DxfSink& put)
{
    Writer w(d, put);
    w.header();
    w.section("CLASSES");
    w.endsec();
    w.tables();
    w.blocks();
    w.entities();
    w.objects();
    w.str(0, "EOF");
    return w.finish();
}

namespace {

// The file a save replaces: path itself, or the file its chain of symbolic links ends at, so that
// the link stays a link.
bool file_behind_links(const std::string& path, std::string* target, std::string* error)
{
    namespace fs = std::filesystem;
    fs::path at = path;
    for (int depth = 0;; ++depth) {
        std::error_code ec;
        if (!fs::is_symlink(fs::symlink_status(at, ec))) break;
        fs::path link = fs::read_symlink(at, ec);
        if (ec || depth == 40) {
            if (error) *error = "cannot write " + path + ": " + (ec ? ec.message() : "too many symbolic links");
            return false;
        }
        at = link.is_absolute() ? link : at.parent_path() / link;
    }
    *target = at.string();
    return true;
}

bool write_all(int fd, const char* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Flushes the folder of a renamed file, so that the rename itself survives a crash.
bool sync_folder_of(const std::string& file)
{
    std::string folder = std::filesystem::path(file).parent_path().string();
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0 || errno == EINVAL;  // some file systems cannot sync folders
    ::close(fd);
    return ok;
}

}  // namespace

// The one save path: the content goes to TARGET.tmp beside the file (through symbolic links to
// the file they name), is flushed to disk and renamed over the file; then the folder is flushed.
// A temporary file that an interrupted save left is replaced, never kept beside it.
bool write_file_atomically(const std::string& path, const std::function<bool(const DxfSink&)>& write,
                           std::string* error)
{
    std::string target;
    if (!file_behind_links(path, &target, error)) return false;
    const std::string tmp = target + ".tmp";
    auto fail = [&](const char* what) {
        if (error) *error = std::string(what) + path + ": " + std::strerror(errno);
        return false;
    };
    ::unlink(tmp.c_str());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) return fail("cannot write ");
    struct stat old;
    if (::stat(target.c_str(), &old) == 0) ::fchmod(fd, old.st_mode & 07777);
    bool written = false;
    try {
        written = write([fd](const char* data, size_t size) { return write_all(fd, data, size); });
    } catch (...) {
        ::close(fd);
        ::unlink(tmp.c_str());
        throw;
    }
    written = written && ::fsync(fd) == 0;
    int savedErrno = errno;
    if (::close(fd) != 0 && written) written = false, savedErrno = errno;
    if (!written) {
        ::unlink(tmp.c_str());
        errno = savedErrno;
        return fail("cannot write ");
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        savedErrno = errno;
        ::unlink(tmp.c_str());
        errno = savedErrno;
        return fail("cannot replace ");
    }
    if (!sync_folder_of(target)) return fail("cannot flush the folder of ");
    return true;
}

}  // namespace cadhost::db

namespace cadhost {

bool save_dxf(const std::string& path, std::string* error)
{
    try {
        const db::Drawing& d = db::drawing();
        return db::write_file_atomically(path, [&d](const db::DxfSink& put) { return db::write_dxf(d, put); }, error);
    } catch (const std::exception& e) {
        if (error) *error = std::string("cannot save ") + path + ": " + e.what();
        return false;
    }
}

}  // namespace cadhost
