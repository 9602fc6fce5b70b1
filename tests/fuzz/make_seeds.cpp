// Writes seed files made by the project's own writers: make_seeds FOLDER. Each file goes into
// FOLDER/<target>/; the result is committed under tests/fuzz/corpus.
#include "cadhost/adscodes.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "coordfiles/crd_file.h"
#include "engine/codetable.h"
#include "engine/deffile.h"
#include "engine/settings.h"
#include "util/cstring_helpers.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Returns root/target as text, creating missing parents on the way. A folder that already exists
// is no error, so the program can run again over an earlier result.
std::string folder(const fs::path& root, const char* target)
{
    fs::create_directories(root / target);
    return (root / target).string();
}

bool write_settings_seeds(const fs::path& root)
{
    std::string dir = folder(root, "settings");
    // The values set below are globals that write_settings saves, so the reset has to come before
    // them; after them it would wipe the seed's contents.
    reset_settings();
    bounded_copy(DefName, sizeof DefName, "C:\\JOBS\\SITE.FLD");
    bounded_copy(CRDName, sizeof CRDName, "C:\\JOBS\\SITE.CRD");
    rons = "1-20,33";
    // Success is 0 here, whereas write_definition_file_at below reports it as 1.
    return write_settings((dir + "/written.ini").c_str()) == 0;
}

bool write_deffile_seeds(const fs::path& root)
{
    std::string dir = folder(root, "deffile");
    // The three definitions form one chain through next, in the order "@", "CURB", "TR*". The head
    // stands for the whole list, so the single delete_def_list call comes after the write, whose
    // result is kept in ok until then.
    FieldCodeDef* list = new FieldCodeDef;
    bounded_copy(list->code, sizeof list->code, "@");
    bounded_copy(list->description, sizeof list->description, "Roads");
    FieldCodeDef* curb = new FieldCodeDef;
    bounded_copy(curb->code, sizeof curb->code, "CURB");
    bounded_copy(curb->description, sizeof curb->description, "Curb line");
    curb->AddAttribute("TYPE", "BARRIER");
    curb->AddAttribute("OWNER", "CITY");
    list->next = curb;
    FieldCodeDef* wild = new FieldCodeDef;
    bounded_copy(wild->code, sizeof wild->code, "TR*");
    bounded_copy(wild->description, sizeof wild->description, "use_code");
    curb->next = wild;
    bool ok = write_definition_file_at((dir + "/written.fld").c_str(), list) == 1;
    delete_def_list(list);
    return ok;
}

// Writes six points and a header text to path, giving up at the first point refused. The CrdFile
// is local, so callers read the bytes back only after it has been destroyed.
bool write_crd(const std::string& path, int format, bool numericNames)
{
    CrdFile file;
    if (!file.Open(path.c_str(), 1, format)) return false;
    const char* numeric[] = {"1", "2", "3", "7", "12", "20"};
    const char* alpha[] = {"1", "A1", "B12", "7", "CP_3", "20"};
    for (int i = 0; i < 6; ++i) {
        CrdPoint p;
        char desc[32];
        std::snprintf(desc, sizeof desc, "CURB/point %d", i);
        // For i = 3 this sets 1003.0, 4997.5 and 100.25 with the description "CURB/point 3"; even
        // values of i get 0.0 as their third value.
        p.Set(1000.0 + i, 5000.5 - i, i % 2 ? 100.25 : 0.0, numericNames ? numeric[i] : alpha[i], desc, "");
        if (!file.WritePoint(&p, 1, kCrdHistoryTypeNone, nullptr)) return false;
    }
    file.SetHeaderText("seed file");
    return true;
}

bool write_crd_seeds(const fs::path& root)
{
    std::string dir = folder(root, "crd");
    if (!write_crd(dir + "/numeric.crd", 0, true) || !write_crd(dir + "/alpha.crd", 1, false)) return false;
    // The older unsorted layout: the alphanumeric file with the shorter format text and its
    // records in reverse order.
    std::ifstream in(dir + "/alpha.crd", std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t header = 104, record = 66;
    // Guards both the write to byte 86 and the header copy, which need all 104 bytes.
    if (bytes.size() < header) return false;
    bytes[72 + 14] = 0;
    std::vector<char> old(bytes.begin(), bytes.begin() + header);
    // The test compares before it decrements, so the unsigned n covers the last record down to 0
    // without wrapping. With 500 bytes there are (500 - 104) / 66 = 6 records, and the first one
    // copied starts at byte 434. Bytes after the last whole record are left out.
    for (size_t n = (bytes.size() - header) / record; n-- > 0;)
        old.insert(old.end(), bytes.begin() + static_cast<long>(header + n * record),
                   bytes.begin() + static_cast<long>(header + (n + 1) * record));
    std::ofstream(dir + "/old_unsorted.crd", std::ios::binary).write(old.data(), static_cast<long>(old.size()));
    return true;
}

// A C&G file pair as one input of fuzz_cg: the family bit, the data file's length, both files.
bool write_cg_seed(const std::string& dir, const char* seed, int format, bool numericNames)
{
    // The pair is written to a scratch folder and read into memory before that folder is removed,
    // so that only the combined seed stays among the target's inputs.
    const fs::path work = fs::path(dir) / "work";
    fs::create_directories(work);
    const bool alpha = format == kCrdFormatCgc;
    const fs::path data = work / (alpha ? "points.cgc" : "points.crd");
    // Only the data path goes to write_crd; the index is looked for beside it under the same stem.
    const fs::path index = work / (alpha ? "points.cgi" : "points.idx");
    if (!write_crd(data.string(), format, numericNames)) return false;
    auto bytes_of = [](const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    const std::vector<char> d = bytes_of(data), i = bytes_of(index);
    std::vector<char> out{static_cast<char>(alpha ? 1 : 0)};
    // The length is stored low byte first in bytes 1 to 4: 500 (0x1F4) becomes F4 01 00 00. It
    // marks where the data file ends and the index begins.
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<char>((d.size() >> (8 * k)) & 0xff));
    out.insert(out.end(), d.begin(), d.end());
    out.insert(out.end(), i.begin(), i.end());
    fs::remove_all(work);
    std::ofstream(fs::path(dir) / seed, std::ios::binary).write(out.data(), static_cast<long>(out.size()));
    // A file that cannot be opened reads as an empty vector, so a missing index shows up here as a
    // failure.
    return !d.empty() && !i.empty();
}

bool write_cg_seeds(const fs::path& root)
{
    std::string dir = folder(root, "cg");
    return write_cg_seed(dir, "numeric_cg", kCrdFormatCgCrd, true) && write_cg_seed(dir, "alpha_cgc", kCrdFormatCgc, false);
}

// Takes over the list and releases it whether or not the entity was accepted, so a fresh
// acutBuildList result can be passed straight in.
bool make_entity(resbuf* list)
{
    int status = acdbEntMake(list);
    acutRelRb(list);
    return status == RTNORM;
}

bool write_dxf_seeds(const fs::path& root)
{
    std::string dir = folder(root, "dxf");
    std::string error;
    cadhost::reset_drawing();
    // Saved before any entity is made, so this seed holds just what a reset drawing writes.
    if (!cadhost::save_dxf(dir + "/empty.dxf", &error)) return false;
    ads_point a = {0, 0, 0}, b = {10, 5, 0};
    // The final 0 in each call ends the variable argument list. The chain of && stops at the first
    // entity refused.
    bool ok = make_entity(acutBuildList(RTDXF0, "LINE", 8, "CURB", 10, a, 11, b, 0)) &&
              make_entity(acutBuildList(RTDXF0, "CIRCLE", 8, "0", 10, b, 40, 2.5, 0)) &&
              make_entity(acutBuildList(RTDXF0, "TEXT", 8, "0", 10, a, 40, 1.0, 1, "12 CURB", 0)) &&
              make_entity(acutBuildList(RTDXF0, "POINT", 8, "PNTS", 10, b, 0));
    ok = ok && cadhost::save_dxf(dir + "/entities.dxf", &error);
    cadhost::reset_drawing();
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds FOLDER\n");
        return 2;
    }
    cadhost::set_echo(false);
    fs::path root = argv[1];
    bool ok = true;
    // The writer stands left of &&, so it runs even when an earlier one failed; swapping the
    // operands would skip the remaining seeds.
    ok = write_settings_seeds(root) && ok;
    ok = write_deffile_seeds(root) && ok;
    ok = write_crd_seeds(root) && ok;
    ok = write_cg_seeds(root) && ok;
    ok = write_dxf_seeds(root) && ok;
    if (!ok) std::fprintf(stderr, "make_seeds: a writer failed\n");
    return ok ? 0 : 1;
}
