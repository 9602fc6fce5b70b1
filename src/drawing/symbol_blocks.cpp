// Symbol blocks and their attribute definitions.
#include "drawing/symbol_blocks.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dxf.h"
#include "cadhost/support.h"
#include "engine/codetable.h"
#include "util/cstring_helpers.h"
#include "util/files.h"
#include "util/lisp_vars.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <strings.h>

namespace {

constexpr int kAttdefConstant = 2;
constexpr int kAttdefPreset = 8;

// A block name split like _splitpath: drive ("C:"), folder (with its trailing separator), file
// name and extension (with its dot).
// The parts of a symbol name, each a text (only what stands before each end is set).
struct SplitName {
    char drive[kSymbolPathSize];
    char folder[kSymbolPathSize];
    char file[kSymbolPathSize];
    char ext[kSymbolPathSize];
    SplitName() { drive[0] = folder[0] = file[0] = ext[0] = '\0'; }
};

// out := part, cut to the field's size like bounded_copy.
void set_part(char (&out)[kSymbolPathSize], std::string_view part)
{
    const size_t n = std::min(part.size(), sizeof out - 1);
    std::memcpy(out, part.data(), n);
    out[n] = '\0';
}

SplitName split_block_name(const char* name)
{
    SplitName s;
    std::string_view rest = name ? name : "";
    if (rest.size() >= 2 && rest[1] == ':') {
        set_part(s.drive, rest.substr(0, 2));
        rest.remove_prefix(2);
    }
    size_t slash = std::string_view::npos;
    for (size_t i = rest.size(); i-- > 0;) {
        if (rest[i] == '/' || rest[i] == '\\') {
            slash = i;
            break;
        }
    }
    if (slash != std::string_view::npos) {
        set_part(s.folder, rest.substr(0, slash + 1));
        rest.remove_prefix(slash + 1);
    }
    const size_t dot = rest.rfind('.');
    if (dot != std::string_view::npos && dot > 0) {
        set_part(s.ext, rest.substr(dot));
        rest = rest.substr(0, dot);
    }
    set_part(s.file, rest);
    return s;
}

// The block table holds the name (case ignored).
bool block_defined(const char* name) { return cadhost::block_exists(name); }

// The DXF file that stands for a drawing path "...NAME.dwg"; empty when it does not exist.
std::string drawing_file(const std::string& dwgPath)
{
    std::string path = dwgPath;
    if (path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".dwg") == 0) path.replace(path.size() - 4, 4, ".dxf");
    if (!file_exists(path.c_str())) return "";
    return native_path(path.c_str());
}

// The drawing file found on the host's support path (acedFindFile of "NAME.dwg").
std::string support_drawing_file(const char* file)
{
    const std::string dxf = std::string(file) + ".dxf";
    std::string found = cadhost::find_support_file(dxf);
    for (size_t i = 0; found.empty() && i < cadhost::support_folders().size(); ++i) {
        const std::string inSymbols = cadhost::support_folders()[i] + "/symbols/" + dxf;
        if (file_exists(inSymbols.c_str())) found = native_path(inSymbols.c_str());
    }
    return found;
}

// Defines the block from the first drawing file that reads. True when the block exists afterwards.
bool define_from_file(const SplitName& s, const std::string& firstChoice)
{
    std::string error;
    std::string path = drawing_file(firstChoice);
    if (!path.empty() && cadhost::insert_dxf_as_block(path, s.file, &error)) return block_defined(s.file);
    path = support_drawing_file(s.file);
    if (!path.empty()) cadhost::insert_dxf_as_block(path, s.file, &error);
    return block_defined(s.file);
}

std::string supdir()
{
    qlString value;
    get_lisp_qlstring(&value, "supdir");
    return value.buffer;
}

// Makes sure the block of the split name is defined. sep is put between "supdir" and the name.
bool ensure_block(const SplitName& s, const char* sep)
{
    if (!*s.file) return false;
    if (block_defined(s.file)) return true;
    std::string first;
    if (*s.folder) first = std::string(s.drive) + s.folder + s.file + ".dwg";
    else first = supdir() + sep + s.file + ".dwg";
    return define_from_file(s, first);
}

// Walks the live entities of a block definition in order; fn gets each data list (released here).
template <class Fn>
void for_each_block_entity(const char* block, Fn fn)
{
    resbuf* rec = acdbTblSearch("BLOCK", block, 0);
    ads_name ent = {0, 0};
    bool have = false;
    for (const resbuf* rb = rec; rb; rb = rb->rbnext)
        if (rb->restype == -2) {
            ads_name_set(rb->resval.rlname, ent);
            have = true;
        }
    acutRelRb(rec);
    while (have) {
        resbuf* data = acdbEntGet(ent);
        if (data) fn(data);
        acutRelRb(data);
        ads_name next;
        have = acdbEntNext(ent, next) == RTNORM;
        ads_name_set(next, ent);
    }
}

const resbuf* group(const resbuf* data, int code)
{
    for (; data; data = data->rbnext)
        if (data->restype == code) return data;
    return nullptr;
}

const char* group_text(const resbuf* data, int code)
{
    const resbuf* rb = group(data, code);
    return rb && rb->resval.rstring ? rb->resval.rstring : "";
}

// The attribute definition of a data list that takes a value: constant and preset ones do not.
bool is_prompted_attdef(const resbuf* data)
{
    if (strcmp(group_text(data, 0), "ATTDEF") != 0) return false;
    const resbuf* flags = group(data, 70);
    return !flags || (flags->resval.rint & (kAttdefConstant | kAttdefPreset)) == 0;
}

bool standard_tag(const char* tag)
{
    return strcasecmp(tag, kTagNumber) == 0 || strcasecmp(tag, kTagElevation) == 0 || strcasecmp(tag, kTagDescription) == 0;
}

const char* answer_for(const char* tag, const char* defaultText, const char* numberText, const char* elevText,
                       const char* descText, const AttributePair* attributes)
{
    if (strcmp(tag, kTagNumber) == 0) return numberText ? numberText : "";
    if (strcmp(tag, kTagElevation) == 0) return elevText ? elevText : "";
    if (strcmp(tag, kTagDescription) == 0) return descText ? descText : "";
    for (const AttributePair* p = attributes; p; p = p->next)
        if (strcasecmp(p->tag.buffer, tag) == 0) return p->value.buffer;
    return defaultText;
}

}  // namespace

void free_attribute_list(AttributePair* list)
{
    while (list) {
        AttributePair* next = list->next;
        delete list;
        list = next;
    }
}

AttributePair* copy_attribute_list(const AttributePair* list)
{
    AttributePair* head = nullptr;
    AttributePair** tail = &head;
    for (; list; list = list->next) {
        auto* node = new AttributePair();
        node->tag = list->tag;
        node->value = list->value;
        *tail = node;
        tail = &node->next;
    }
    return head;
}

int InsertBlock(const char* name, const double at[3], double xscale, double yscale, const double rotationPoint[3],
                const char* numberText, const char* elevText, const char* descText, const AttributePair* attributes)
{
    if (xscale <= 0.0 || yscale <= 0.0) {
        acutPrintf("\nError: invalid symbol size for InsertBlock()");
        return 0;
    }
    const SplitName s = split_block_name(name);
    if (!ensure_block(s, "\\")) {
        acutPrintf("\nSymbol %s failed to be inserted.\n", s.file);
        return 0;
    }
    // The host answers the prompts of the block's attribute definitions as they stand; the texts
    // go by one pointer, so the answering function is held without an allocation.
    struct Texts {
        const char* number;
        const char* elev;
        const char* desc;
        const AttributePair* attributes;
    } const texts{numberText, elevText, descText, attributes};
    const Texts* given = &texts;
    const int rc = cadhost::insert_block_command(name, at, xscale, yscale, rotationPoint, s.file,
                                                 [given](const char* tag, const char* defaultText) {
                                                     return answer_for(tag, defaultText, given->number, given->elev,
                                                                       given->desc, given->attributes);
                                                 });
    return rc == RTNORM ? 1 : 0;
}

int get_symbol_attdefs(const char* name, AttributePair** out, int includeStandard)
{
    *out = nullptr;
    const SplitName s = split_block_name(name);
    if (!ensure_block(s, "")) return 0;
    AttributePair** tail = out;
    for_each_block_entity(s.file, [&](const resbuf* data) {
        if (!is_prompted_attdef(data)) return;
        const char* tag = group_text(data, 2);
        if (!includeStandard && standard_tag(tag)) return;
        auto* node = new AttributePair();
        node->tag = tag;
        node->value = group_text(data, 1);
        *tail = node;
        tail = &node->next;
    });
    return 1;
}
