// Loading AutoCAD's linetypes and generating the complex linetypes of the module.
//
// State: none of its own. The user folder comes from the caller; "mttmp.lin" in it is rewritten
// (through a temporary file beside it) for every generated linetype and never deleted.
#include "drawing/linetypes.h"
#include "drawing/entity_records.h"
#include "util/safe_rewrite.h"
#include "util/cstring_helpers.h"
#include "util/files.h"

#include "cadhost/commands.h"
#include "cadhost/console.h"
#include "cadhost/db.h"
#include "cadhost/dbobjects.h"
#include "cadhost/geometry.h"
#include "cadhost/input.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Turns a linetype name, size and spacing into a linetype the drawing can use.
// ValidateLineTypeName normalises the name, looks up its pattern kind, shape or character, and
// searches the drawing for the composed name. On a miss it composes a definition and either
// appends a record to the caller's list or writes the file and has the host load it. The file is
// replaced by the next request, so writing and loading must stay adjacent. Stock linetypes take a
// shorter path through load_acad_linetype, with the same choice between record and command.
constexpr int kWorkNameSize = 32;        // an upper-cased row name
constexpr int kDefinitionSize = 256;     // one definition line
constexpr int kLinPathSize = 1024;          // folder + "mttmp.lin"
constexpr int kAnswerSize = 64;          // the answer to the Wingdings character prompt

struct ShapeRow {
    const char* name;   // upper-cased row name
    const char* shape;  // shape in "moltline.shx"
    // This only scales the f offsets in build_definition; the shape's own S value is always the
    // plain size.
    double factor;      // size factor: 0 means 1, else this times S
};
// Rows the generator knows by shape. The six rows the kind groups lack (BALL2 ... WATER1) get a
// shape of their look-alikes so that their linetype still loads.
constexpr ShapeRow kShapes[] = {
    {"CLINE", "CL", 0}, {"ELECTRIC2", "E", 0}, {"FENCE_B", "X", 0}, {"FM", "FM", 0}, {"GAS", "G", 0},
    {"LL", "LL", 0}, {"MINING", "MINING", 0}, {"ML", "ML", 0}, {"PL", "PL", 0}, {"SLASH_S", "SLASH1", 0},
    {"SLASH_D", "SLASH2", 0}, {"TELEPHONE", "T", 0}, {"WOODFENCE", "WF", 0}, {"RW", "RW", 0},
    {"FL", "FL", 0}, {"TV", "TV", 0}, {"OHP", "OHP", 0}, {"FO", "FO", 0}, {"CIRTRI", "CIR", 0},
    {"SOLDAS", "SOLDAS", 0}, {"TRI", "TRI", 0}, {"SQUARE", "SQ", 0}, {"FENCE_S", "X", 0},
    {"WATER2", "WATER2", 0}, {"RAILROAD", "I", 0}, {"VEE", "V", 0}, {"CMP", "CMP", 10},
    {"BLDG", "SLASH1", 0}, {"CIRCLE", "CIR", 10}, {"TREES", "TREES", 10}, {"ARC", "ARC", 10},
    {"VEE2", "VEE2", 10}, {"ROCKWALL", "ROCKWALL", 10}, {"HAYBALE", "HAYBALE", 10},
    {"HAYBALE2", "HAYBALE2", 10}, {"CIR2", "CIR2", 5}, {"SWAMP", "SWAMP", 0}, {"FAULT", "FAULT", 0},
    {"PHI", "PHI", 0}, {"BLOCKBDRE", "BLOCKBDRE", 0}, {"BLOCKBDRN", "BLOCKBDRN", 0},
    {"BALL2", "CIR", 0}, {"DASH2", "SOLDAS", 0}, {"GUARD2", "X", 0}, {"SANITARY2", "SLASH2", 0},
    {"SEWER2", "SLASH1", 0}, {"WATER1", "WATER2", 0},
};

struct CharRow {
    const char* name;
    unsigned char character;
};
// No row may use code 0, because fixed_character returns 0 for a name without a fixed character.
constexpr CharRow kCharacters[] = {
    {"ARROW_F", 232}, {"ARROW_N", 240}, {"ARROW_B", 243}, {"ARROW_C", 220}, {"ARROW_P", 216},
    {"DIAMOND", 't'}, {"OMEGA", 'd'},   {"STAR", 181},    {"TRI2", 169},    {"X", 251},
};

struct ShortName {
    const char* full;
    const char* shortName;
};
constexpr ShortName kShortNames[] = {
    {"FIBEROPTIC", "FO"}, {"PHIHOOK", "PHI"}, {"ROW", "RW"}, {"SOLIDDASH", "SOLDAS"}};

// Keeps a dash positive when the size outgrows the spacing: in a .lin pattern a negative length is
// a gap. With L = 2 and S = 1, L - 3 * S is -1 and the dash becomes 0.001.
double at_least(double x, double low)
{
    return x < low ? low : x;
}

// Produces the key that the tables are searched with. A null name gives an empty key, and names
// are cut to 31 characters.
void upper_name(const char* name, char* out)
{
    int i = 0;
    for (; name && name[i] && i + 1 < kWorkNameSize; ++i)
        out[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    out[i] = '\0';
    // The long names are compared after upper-casing, so "PhiHook" also becomes "PHI". This must
    // precede the shape lookup, whose rows hold the short forms.
    for (const ShortName& s : kShortNames)
        if (!std::strcmp(out, s.full)) bounded_copy(out, kWorkNameSize, s.shortName);
}

// Null means the name has no row; the caller then falls back to shape "CL" and f = 1.
const ShapeRow* shape_row(const char* key)
{
    for (const ShapeRow& r : kShapes)
        if (!std::strcmp(key, r.name)) return &r;
    return nullptr;
}

int fixed_character(const char* key)
{
    for (const CharRow& r : kCharacters)
        if (!std::strcmp(key, r.name)) return r.character;
    return 0;
}

// Split of a value into its whole part (toward zero) and its fraction, as the names write them.
void name_parts(double v, int* whole, double* fraction)
{
    *whole = static_cast<int>(v);
    *fraction = v - *whole;
}

// A nonzero character replaces the key at the front of the name. Spacing 12.5 and size 0.8 give
// the ending "12-0.5_0-0.8": the whole part, a dash, then the fraction with its own leading zero.
void build_name(char* out, const char* key, int character, double spacing, double size)
{
    int lw, sw;
    double lf, sf;
    name_parts(spacing, &lw, &lf);
    name_parts(size, &sw, &sf);
    if (character)
        std::snprintf(out, kGeneratedLinetypeNameSize, "%c_%d-%.1lf_%d-%.1f", character, lw, lf, sw, sf);
    else
        std::snprintf(out, kGeneratedLinetypeNameSize, "%s_%d-%.1lf_%d-%.1lf", key, lw, lf, sw, sf);
}

// The Wingdings row asks for its character: one letter or one digit; '-' when cancelled.
int ask_wingdings_character()
{
    // An empty or longer answer fails the match and asks again; the loop ends on a valid answer or
    // when the prompt does not return RTNORM.
    for (;;) {
        char answer[kAnswerSize] = "";
        if (acedGetString(0, "\nEnter Single Character to use in linetype: ", answer) != RTNORM) return '-';
        if (acutWcMatch(answer, "@,#") == RTNORM) return static_cast<unsigned char>(answer[0]);
        acutPrintf("Invalid entry - requires SINGLE alphanumeric character!\n");
    }
}

// Kinds built from L with dash and gaps are balanced so that one repeat is L long while the dash
// stays above its minimum. Kinds 7, 9 and 12 ignore L and take their repeat from f.
void build_definition(char* out, int kind, const char* shape, int character, double S, double L, double f,
                      const char* key)
{
    const int n = kDefinitionSize;
    switch (kind) {
    case 1:
        // With L = 5 and S = 1 the dash is 4.45 and the two gaps are 0.275 each, which adds up to
        // 5.
        std::snprintf(out, n, "A,%.4lf,%.4lf,[%s,moltline.shx,S=%.4lf],%.4lf", at_least(L - 0.55 * S, 0.001),
                      -0.275 * S, shape, S, -0.275 * S);
        break;
    case 2:
        std::snprintf(out, n, "A,%.4lf,%.4lf,[%s,moltline.shx,S=%.4lf],%.4lf", at_least(L - S, 0.001), -0.5 * S,
                      shape, S, -0.5 * S);
        break;
    case 4:
    case 5:
        // There are no gaps here, so the shape sits on an unbroken line at the middle of the
        // repeat.
        std::snprintf(out, n, "A,%.4lf,[%s,moltline.shx,S=%.4lf],%.4lf", L / 2, shape, S, L / 2);
        break;
    case 6:
        // The negative Y lowers the shape by half its size relative to the line.
        std::snprintf(out, n, "A,%.4lf,%.4lf,[%s,moltline.shx,S=%.4lf,Y=%.4lf],%.4lf", at_least(L - S, 0.001),
                      -0.5 * S, shape, S, -0.5 * S, -0.5 * S);
        break;
    case 7:
        // The tiny dash only anchors the shape. For a factor of 10 and S = 1, f is 10, so the
        // shape shifts by 0.6 and the gap is 1.2.
        std::snprintf(out, n, "A,0.000001,[%s,moltline.shx,S=%.4lf,X=%.4lf],%.4lf", shape, S, 0.06 * f, -0.12 * f);
        break;
    case 8:
        std::snprintf(out, n, "A,%.4lf,[%s,moltline.shx,S=%.4lf,Y=%.4lf],%.4lf", L / 2, shape, S, -0.5 * S, L / 2);
        break;
    case 9: {
        // The shift depends on the row: with f = 10 it is 0 for ARC and ROCKWALL, 0.8 for VEE2 and
        // 0.5 for the others, while the gap is 1.0 for all of them.
        const double x = (!std::strcmp(key, "ARC") || !std::strcmp(key, "ROCKWALL")) ? 0.0
                         : !std::strcmp(key, "VEE2")                                ? 0.08 * f
                                                                                    : 0.05 * f;
        std::snprintf(out, n, "A,0.000001,[%s,moltline.shx,S=%.4lf,X=%.4lf],%.4lf", shape, S, x, -0.1 * f);
        break;
    }
    case 10:
        // This element is quoted text in the text style WINGDINGS rather than a shape, so that
        // style has to exist before the linetype is loaded.
        std::snprintf(out, n, "A,%.4lf,%.4lf,[\"%c\",WINGDINGS,S=%.4lf,X=%.4lf,Y=%.4lf],%.4lf",
                      at_least(L - 3 * S, 0.001), -1.5 * S, character, S, -0.06 * L, -0.5 * S, -1.5 * S);
        break;
    case 12:
        std::snprintf(out, n, "A,0.000001,[%s,moltline.shx,S=%.4lf,X=%.4lf],%.4lf", shape, S, 0.01 * f, -0.12 * f);
        break;
    case 13:
        std::snprintf(out, n, "A,%.4lf,[%s,moltline.shx,S=%.4lf,Y=0.0],%.4lf", L / 2, shape, S, L / 2);
        break;
    case 14:
        // The same shape appears twice, the second turned by 180 degrees, each followed by a dash
        // of L. A full repeat is therefore about 2 * L.
        std::snprintf(out, n,
                      "A,0.0001,[%s,moltline.shx,S=%.4lf,Y=0.0],%.4lf,[%s,moltline.shx,S=%.4lf,Y=0.0,R=180],%.4lf",
                      shape, S, L, shape, S, L);
        break;
    default:
        std::snprintf(out, n, "A,%.4lf,%.4lf,[%s,moltline.shx,S=%.4lf],%.4lf", at_least(L - 3 * S, 0.001),
                      -1.5 * S, shape, S, -1.5 * S);
        break;
    }
}

// Writes "*name", a line end and the definition into folder + "mttmp.lin" through a temporary
// file beside it. The path in path (kLinPathSize bytes). 1 when written.
int write_generated_file(const char* folder, const char* name, const char* definition, char* path)
{
    // The path is filled in before writing, so the caller can name it in its error message even
    // when the write fails.
    std::snprintf(path, kLinPathSize, "%smttmp.lin", folder ? folder : "");
    SafeRewrite out(path);
    out.Write(std::string("*") + name + "\r\n" + definition);
    return out.Commit() ? 1 : 0;
}

// Replaces each character of s that has a replacement; growth is cut at sSize - 1.
template <class Replace>
void replace_in_place(char* s, int sSize, Replace replacement)
{
    // The size check also protects the cast below, where a negative size would turn into a huge
    // capacity.
    if (!s || sSize <= 0) return;
    // The result is built aside because a replacement may be longer than its character and would
    // overwrite text not yet read.
    std::string out;
    for (const char* p = s; *p; ++p) out += replacement(*p);
    bounded_copy(s, static_cast<size_t>(sSize), out.c_str());
}

}  // namespace

void load_acad_linetype(const char* name, EntityRecordList* list)
{
    if (!name || !std::strcmp(name, "0")) return;
    if (linetype_index(name) >= kFirstDrawnLinetypeRow) return;
    resbuf* found = acdbTblSearch("LTYPE", name, 0);
    // The search returns a result buffer list that the caller must release, even when only its
    // existence matters.
    if (found) {
        acutRelRb(found);
        return;
    }
    if (list) {
        list->Append(new CLineType(name, ""));
        return;
    }
    // The empty string answers the command's repeated prompt and so ends it; the final 0
    // terminates the argument list.
    acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, name, RTSTR, "acad.lin", RTSTR, "", 0);
}

void ValidateLineTypeName(const char* folder, const char* name, double size, double spacing, char* outName,
                          int* spacingApplies, int* kind, EntityRecordList* list)
{
    char key[kWorkNameSize];
    upper_name(name, key);
    int usesSpacing = 0;
    const int patternKind = linetype_pattern_kind(key, &usesSpacing);
    // Query mode returns before any prompt, table search or file write, and leaves outName
    // untouched.
    if (spacingApplies) {
        *spacingApplies = usesSpacing;
        if (kind) *kind = patternKind;
        return;
    }
    if (kind) *kind = patternKind;
    if (size <= 0 || spacing <= 0) {
        acutPrintf("\nError: linetype %s needs a size and a spacing above 0.\n", key);
        if (outName) bounded_copy(outName, kGeneratedLinetypeNameSize, "continuous");
        return;
    }
    const ShapeRow* row = shape_row(key);
    // HAYBALE has factor 10, so size 0.5 gives f = 5. A row with factor 0, or no row, gives 1.0
    // whatever the size.
    const double f = row && row->factor != 0 ? row->factor * size : 1.0;
    int character = patternKind == 10 ? fixed_character(key) : 0;
    char generated[kGeneratedLinetypeNameSize];
    build_name(generated, key, 0, spacing, size);

    resbuf* existing = acdbTblSearch("LTYPE", generated, 0);
    if (existing) {
        acutRelRb(existing);
    } else {
        if (patternKind == 10) {
            // The style is made in the drawing in record-list mode too, since the definition
            // refers to it either way.
            make_wingdings_style();
            if (!character) {
                character = ask_wingdings_character();
                // The name is rebuilt with the chosen character in place of the key: 'A' with
                // spacing 5 and size 1 gives "A_5-0.0_1-0.0". It must happen before the name goes
                // into the record or file.
                build_name(generated, key, character, spacing, size);
            }
        }
        char definition[kDefinitionSize];
        build_definition(definition, patternKind, row ? row->shape : "CL", character, size, spacing, f, key);
        if (list) {
            list->Append(new CLineType(generated, definition));
        } else {
            char path[kLinPathSize];
            if (write_generated_file(folder, generated, definition, path)) {
                acedCommand(RTSTR, "._linetype", RTSTR, "_load", RTSTR, generated, RTSTR, path, RTSTR, "", 0);
                // A call holding just the terminator acts as a cancel, so no command prompt stays
                // open.
                acedCommand(0);
            } else {
                acutPrintf("\nError: cannot write the linetype file %s.\n", path);
            }
        }
    }
    if (outName) bounded_copy(outName, kGeneratedLinetypeNameSize, generated);
}

void make_wingdings_style()
{
    resbuf* found = acdbTblSearch("STYLE", "wingdings", 0);
    if (found) {
        acutRelRb(found);
        return;
    }
    // The record of an entity list (0 "STYLE") (2 "wingdings") (70 0) (40 0.0) (41 1.0) (50 0.0)
    // (71 0) (42 0.0) (3 "Wingdings") (4 ""), made through the text-style table.
    bool made = false;
    AcDbTextStyleTable* table = nullptr;
    if (acdbHostApplicationServices()->workingDatabase()->getTextStyleTable(table, AcDb::kForWrite) == Acad::eOk &&
        table) {
        auto* style = new AcDbTextStyleTableRecord();
        style->setName("wingdings");
        // Height 0 leaves the style without a fixed height, so the S value in the linetype sets
        // the character height.
        style->setTextSize(0.0);
        style->setXScale(1.0);
        style->setFileName("Wingdings");
        made = table->add(style) == Acad::eOk;
        // Once added, the record belongs to the database and must be closed, not deleted. If the
        // add fails, it is still owned here and has to be freed.
        if (made) style->close();
        else delete style;
        table->close();
    }
    if (!made) acutPrintf("\nError, 'wingding' line style could not be created.\n");
}

void clean_linetype_text(char* s, int sSize)
{
    // Characters are judged from the original text, so the percent signs of an inserted "%%34" are
    // not themselves replaced: a"b* becomes a%%34b_. The strchr test would also match a
    // terminator, but the loop stops before passing one.
    replace_in_place(s, sSize, [](char c) -> std::string {
        if (c == '"') return "%%34";
        if (std::strchr("@#%^&*()+|\\{}[]~'<>/?:;`", c)) return "_";
        return std::string(1, c);
    });
}

void clean_linetype_name(char* s, int sSize)
{
    // For example, 4" GAS becomes 4INCH_GAS, which leaves no blank to end the name early at a
    // command prompt.
    replace_in_place(s, sSize, [](char c) -> std::string {
        if (c == '"') return "INCH";
        if (c == ' ') return "_";
        return std::string(1, c);
    });
}
