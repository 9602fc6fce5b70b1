// The linetype table and its lookups: row of a name, pattern kind of a generated linetype, and
// the default sizes of a definition's linework.
//
// State: none; the table is constant. linetype_default_sizes reads the module globals
// `ltscaler`, `ltype_text`, `drawing_scale` (written by the start-up of "vx:tarnex") and `ltscale`
// (written by read_environment).
#include "drawing/linetype_table.h"

#include "cadhost/console.h"
#include "engine/tarnex.h"

#include <cctype>
#include <cstring>
#include <strings.h>

// Resolves linetype names in two stages: linetype_index turns a name into a row, and the range
// that row falls in decides how sizes and flags are found. Drawn lines take them from the label
// and the scale values, generated ones from the kind given by linetype_pattern_kind, and the
// host's own linetypes keep plain defaults. Rows are identified by array position, while the
// number given to ROW only yields the picture id, so the two must agree.
#define ROW(n, name, label) {700 + (n), name, label}

// The search runs from the top and the first match wins. Inserting or moving a row shifts the
// ranges behind kFirstDrawnLinetypeRow and kFirstGeneratedLinetypeRow as well as row numbers held
// in stored definitions.
const LinetypeRow LinetypeTable[kLinetypeRowCount] = {
    ROW(0, "BYLAYER", ""), ROW(1, "border", ""), ROW(2, "border2", ""), ROW(3, "borderx2", ""),
    ROW(4, "center", ""), ROW(5, "center2", ""), ROW(6, "centerx2", ""), ROW(7, "continuous", ""),
    ROW(8, "dashdot", ""), ROW(9, "dashdot2", ""), ROW(10, "dashdotx2", ""), ROW(11, "dashed", ""),
    ROW(12, "dashed2", ""), ROW(13, "dashedx2", ""), ROW(14, "divide", ""), ROW(15, "divide2", ""),
    ROW(16, "dividex2", ""), ROW(17, "dot", ""), ROW(18, "dot2", ""), ROW(19, "dotx2", ""),
    ROW(20, "hidden", ""), ROW(21, "hidden2", ""), ROW(22, "hiddenx2", ""), ROW(23, "phantom", ""),
    ROW(24, "phantom2", ""), ROW(25, "phantomx2", ""),
    // Lines the module draws itself, with the text written along them.
    ROW(26, "telephone1", "T"), ROW(27, "sewer", "S"), ROW(28, "sanitary", "SS"),
    ROW(29, "electric", "E"), ROW(30, "water", "W"), ROW(31, "gas_line", "G"),
    ROW(32, "slash", "\\"), ROW(33, "slash2", "\\\\"), ROW(34, "guard", "guard"),
    ROW(35, "curb", "curb"), ROW(36, "triang", "triang"), ROW(37, "ball", "ball"),
    ROW(38, "wall", "wall"), ROW(39, "hedge", "hedge"), ROW(40, "fence", "X"),
    ROW(41, "fence2", "fence2"), ROW(42, "fence3", "fence3"), ROW(43, "fence4", "fence4"),
    ROW(44, "railroad", "railroad"), ROW(45, "railrd2", "railrd2"), ROW(46, "treeline", "treeline"),
    ROW(47, "treelin2", "treelin2"), ROW(48, "dash", "dash"), ROW(49, "userdash", ""),
    ROW(50, "other", "other"),
    // Generated complex linetypes.
    ROW(51, "Arc", ""), ROW(52, "Arrow_B", ""), ROW(53, "Arrow_C", ""), ROW(54, "Arrow_F", ""),
    ROW(55, "Arrow_N", ""), ROW(56, "Arrow_P", ""), ROW(57, "Ball2", ""), ROW(58, "Bldg", ""),
    ROW(59, "BlockBdrE", ""), ROW(60, "BlockBdrN", ""), ROW(61, "Circle", ""), ROW(62, "Cir2", ""),
    ROW(63, "CirTri", ""), ROW(64, "CLine", ""), ROW(65, "CMP", ""), ROW(66, "Dash2", ""),
    ROW(67, "Diamond", ""), ROW(68, "Electric2", ""), ROW(69, "Fault", ""), ROW(70, "Fence_B", ""),
    ROW(71, "Fence_S", ""), ROW(72, "FL", ""), ROW(73, "FM", ""), ROW(74, "FiberOptic", ""),
    ROW(75, "Gas", ""), ROW(76, "Guard2", ""), ROW(77, "Haybale", ""), ROW(78, "Haybale2", ""),
    ROW(79, "LL", ""), ROW(80, "Mining", ""), ROW(81, "ML", ""), ROW(82, "OHP", ""),
    ROW(83, "Omega", ""), ROW(84, "Phihook", ""), ROW(85, "PL", ""), ROW(86, "Railroad", ""),
    ROW(87, "Rockwall", ""), ROW(88, "ROW", ""), ROW(89, "Sanitary2", ""), ROW(90, "Sewer2", ""),
    ROW(91, "Slash_S", ""), ROW(92, "Slash_D", ""), ROW(93, "SolidDash", ""), ROW(94, "Square", ""),
    ROW(95, "Star", ""), ROW(96, "Swamp", ""), ROW(97, "Telephone", ""), ROW(98, "Trees", ""),
    ROW(99, "Tri", ""), ROW(100, "Tri2", ""), ROW(101, "TV", ""), ROW(102, "Vee", ""),
    ROW(103, "Vee2", ""), ROW(104, "Water1", ""), ROW(105, "Water2", ""), ROW(106, "Woodfence", ""),
    ROW(107, "X", ""), ROW(108, "Wingdings", ""),
};

#undef ROW

namespace {

// Includes the terminator, so at most 63 characters are compared.
constexpr int kWorkNameSize = 64;  // upper-cased copy of a name; longer names are cut

// Names the generator continues with in a shorter form (for the kind and the generated name).
struct ShortName {
    const char* full;
    const char* shortName;
};
// The groups below list only the short forms, so without this step "FiberOptic" would not be found
// as "FO". A name that is already short matches directly.
constexpr ShortName kShortNames[] = {
    {"FIBEROPTIC", "FO"}, {"PHIHOOK", "PHI"}, {"ROW", "RW"}, {"SOLIDDASH", "SOLDAS"}};

struct KindGroup {
    int kind;
    // Group 0 fills this array exactly, with 20 names and the terminator; one more name there
    // needs a larger size.
    const char* names[21];  // upper-cased (shortened) names, null-terminated
};
// Entries must be in upper case, because they are compared exactly with an upper-cased copy of the
// name. The numbers are not contiguous: 3 and 11 have no group.
constexpr KindGroup kKindGroups[] = {
    {0, {"CLINE", "ELECTRIC2", "FENCE_B", "FM", "GAS", "LL", "MINING", "ML", "PL", "SLASH_S",
         "SLASH_D", "TELEPHONE", "WOODFENCE", "RW", "FL", "TV", "OHP", "FO", "CIRTRI", "SOLDAS",
         nullptr}},
    {1, {"TRI", nullptr}},
    {2, {"SQUARE", nullptr}},
    {4, {"FENCE_S", "WATER2", nullptr}},
    {5, {"RAILROAD", nullptr}},
    {6, {"VEE", nullptr}},
    {7, {"CMP", nullptr}},
    {8, {"BLDG", nullptr}},
    {9, {"CIRCLE", "TREES", "ARC", "VEE2", "ROCKWALL", "HAYBALE", "HAYBALE2", nullptr}},
    {10, {"ARROW_B", "ARROW_C", "ARROW_F", "ARROW_N", "ARROW_P", "DIAMOND", "OMEGA", "STAR",
          "TRI2", "X", "WINGDINGS", nullptr}},
    {12, {"CIR2", nullptr}},
    {13, {"SWAMP", "FAULT", "PHI", nullptr}},
    {14, {"BLOCKBDRE", "BLOCKBDRN", nullptr}},
};

// The excluded kinds are those of "CMP", the "CIRCLE" group and "CIR2".
bool kind_uses_spacing(int kind)
{
    return !(kind == 7 || kind == 9 || kind == 12);
}

bool begins_with(const char* s, const char* prefix)
{
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}

// Names of these two families skip the scaled sizes and report neither size as applying. The test
// needs a non-null name and lower-case prefixes.
bool is_family_name(const char* name)
{
    return begins_with(name, "userdash") || begins_with(name, "hedge");
}

// Width of the label of a drawn line, for the text size b.
double label_width(const char* label, double b)
{
    if (!std::strcmp(label, "curb")) return b / 1.3;
    if (!std::strcmp(label, "other")) return b / 3.5 + b / 2;
    return b / 3.5 + (b / 2) * static_cast<double>(std::strlen(label));
}

}  // namespace

int linetype_index(const char* name)
{
    if (!name) return 0;
    // Prefixes count only in lower case: "hedge2" gives row 39, while "USERDASH" is found by the
    // comparison without case and "USERDASH1" falls to 0.
    const bool userdash = begins_with(name, "userdash");
    const bool hedge = begins_with(name, "hedge");
    for (int row = 0; row < kLinetypeRowCount; ++row) {
        const char* rowName = LinetypeTable[row].name;
        if (!strcasecmp(name, rowName)) return row;
        if (userdash && !std::strcmp(rowName, "userdash")) return row;
        if (hedge && !std::strcmp(rowName, "hedge")) return row;
    }
    return 0;
}

int linetype_pattern_kind(const char* name, int* spacingApplies)
{
    // Stays empty for a null name, which then ends up as an unknown name of kind 0.
    char work[kWorkNameSize] = "";
    if (name) {
        std::size_t i = 0;
        // Stops one short of the buffer to leave room for the terminator. The cast to unsigned
        // char matters because toupper is undefined for negative character values.
        for (; name[i] && i + 1 < sizeof work; ++i)
            work[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
        work[i] = '\0';
    }
    const char* key = work;
    for (const ShortName& s : kShortNames)
        if (!std::strcmp(work, s.full)) key = s.shortName;

    // The start value is -1 because 0 is a real kind; it also serves to stop the search at the
    // first match.
    int kind = -1;
    for (const KindGroup& g : kKindGroups)
        for (int i = 0; g.names[i] && kind < 0; ++i)
            if (!std::strcmp(key, g.names[i])) kind = g.kind;
    if (kind < 0) {
        // Prints the upper-cased, possibly cut name. Kind 0 then applies, so the spacing flag
        // comes out as 1.
        acutPrintf("\nError: unknown linetype name %s.\n", work);
        kind = 0;
    }
    if (spacingApplies) *spacingApplies = kind_uses_spacing(kind) ? 1 : 0;
    return kind;
}

// The defaults stand for the host's linetypes, for unknown names, which share row 0, and for the
// two name families. Either output pointer may be null.
void linetype_default_sizes_with(const LinetypeScaleState& state, const char* name, double textSize,
                                 double* spacing, double* lineTextSize)
{
    double outSpacing = 0.3;
    double outTextSize = textSize;
    const int row = linetype_index(name);
    // A null name has row 0, so the name is known to be non-null inside both branches.
    if (row >= kFirstDrawnLinetypeRow && row < kFirstGeneratedLinetypeRow) {
        if (!is_family_name(name)) {
            double a = state.ltscaler * state.drawingScale;
            const double b = state.ltypeText * state.drawingScale;
            const double w = label_width(LinetypeTable[row].label, b);
            // Keeps the spacing at 2.5 label widths or more. With ltscaler 0.2, ltypeText 0.1 and
            // drawingScale 70, a is 14 and b is 7; "sanitary" has width 9, so a rises to 22.5, and
            // an LTSCALE of 2 gives spacing 11.25 and text size 3.5.
            if (a < 2.5 * w) a = 2.5 * w;
            // Zero is replaced by 1 because both results are divided by this value.
            const double ltscale = state.ltscale != 0.0 ? state.ltscale : 1.0;
            outSpacing = a / ltscale;
            outTextSize = b / ltscale;
            // The halving comes after the minimum width was applied, so this spacing may be below
            // that limit. It needs the exact lower-case name.
            if (!std::strcmp(name, "fence4")) outSpacing /= 2;
        }
    } else if (row >= kFirstGeneratedLinetypeRow) {
        // Only the spacing depends on the kind; the text size stays as passed in. A text size of
        // 0.1 gives 0.3 for kinds 0 and 10. A name without a group also prints the message of
        // linetype_pattern_kind.
        switch (linetype_pattern_kind(name, nullptr)) {
        case 0:
        case 10: outSpacing = 3 * textSize; break;
        case 5:
        case 8: outSpacing = 0.1; break;
        case 13: outSpacing = 0.5; break;
        default: outSpacing = 1.0; break;
        }
    }
    if (spacing) *spacing = outSpacing;
    if (lineTextSize) *lineTextSize = outTextSize;
}

void linetype_default_sizes(void* /*unused*/, const char* name, double textSize, double* spacing,
                            double* lineTextSize, EntityRecordList* /*list*/)
{
    // The values follow the field order of LinetypeScaleState. The fields are all doubles, so a
    // swapped pair would compile unnoticed.
    const LinetypeScaleState state{ltscaler, ltype_text, drawing_scale, ltscale};
    linetype_default_sizes_with(state, name, textSize, spacing, lineTextSize);
}

// For rows 0-25 and the two name families both flags are 0, and for other drawn lines both are 1.
// For generated ones the text size applies and the spacing depends on the kind: "Square" gives 1,
// "Circle" gives 0.
int linetype_size_flags(const char* name, int* lineTextSizeApplies, EntityRecordList* /*list*/)
{
    int textApplies = 0;
    int result = 0;
    const int row = linetype_index(name);
    if (row >= kFirstDrawnLinetypeRow && row < kFirstGeneratedLinetypeRow) {
        if (!is_family_name(name)) textApplies = result = 1;
    } else if (row >= kFirstGeneratedLinetypeRow) {
        // Called for the spacing flag it writes into result; the kind itself is not needed.
        linetype_pattern_kind(name, &result);
        textApplies = 1;
    }
    if (lineTextSizeApplies) *lineTextSizeApplies = textApplies;
    return result;
}
