// MtTIN::LoadDxf: points and edges of the 3DFACE entities of an ASCII DXF file, and the layer
// table's names and colours (dxfList).
#include "geometry/primitives.h"
#include "tin/mt_tin.h"
#include "tin/tin_file_services.h"
#include "tin/tin_services.h"
#include "util/cstring_helpers.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Reads an ASCII DXF file as pairs of lines, a group code and its value, and turns its faces into
// points and edges of the TIN. LoadDxf gathers the values of one record until the next code 0;
// processRecord then passes a LAYER record to addLayer and a 3DFACE to addFace, and drops other
// kinds. DxfGroupType decides how each value is read. Triangles are not taken from the faces:
// AnalyzeStructure makes them afterwards, when the caller asks for them.
constexpr short kRtReal = 5001, kRtShort = 5003, kRtString = 5005, kRtLong = 5010;

bool within(int code, int lo, int hi) { return code >= lo && code <= hi; }

// One value of a pending record: its group code and the value read by the code's result type.
struct DxfValue {
    int code;
    short type;
    std::string text;
    double real = 0.0;
    long number = 0;
};

long clampedLong(const char* text)
{
    errno = 0;
    long v = std::strtol(text, nullptr, 10);
    return v;
}

}  // namespace

// The result decides which member of DxfValue is filled: code 8 gives text, 10 a real, 62 a short,
// and a code outside the listed ranges, such as 90, a long. Each call also prints the code.
short DxfGroupType(int groupCode)
{
    tinPrintf("Code %d ", groupCode);
    const int c = groupCode;
    if (within(c, 0, 9) || c == 100 || c == 102 || c == 105 || within(c, 300, 368) || within(c, 390, 399) ||
        within(c, 410, 419) || within(c, 999, 1009))
        return kRtString;
    if (within(c, 10, 59) || within(c, 110, 148) || within(c, 210, 239) || within(c, 1010, 1059)) return kRtReal;
    if (within(c, 60, 79) || within(c, 170, 178) || within(c, 270, 299) || within(c, 370, 389) || within(c, 400, 409) ||
        within(c, 1060, 1070))
        return kRtShort;
    return kRtLong;
}

// The memory comes from malloc, so it must go back through std::free, as in freeDxfLayers. No
// constructor runs, so a field added to DxfLayer needs its first value here.
DxfLayer* newDxfLayer()
{
    auto* layer = static_cast<DxfLayer*>(std::malloc(sizeof(DxfLayer)));
    if (layer == nullptr) return nullptr;
    layer->name[0] = '\0';
    layer->colour = 1;
    layer->next = nullptr;
    return layer;
}

void freeDxfLayers(DxfLayer** head)
{
    // The head moves on with each step, so the caller's pointer ends as null and a second call
    // does nothing.
    while (*head != nullptr) {
        DxfLayer* next = (*head)->next;
        std::free(*head);
        *head = next;
    }
}

namespace {

// Gives the first value with this code, or null. The pointer leads into the record and holds only
// until the record is changed.
const DxfValue* findGroup(const std::vector<DxfValue>& record, int code)
{
    for (const DxfValue& v : record)
        if (v.code == code) return &v;
    return nullptr;
}

void addLayer(MtTIN& tin, const std::vector<DxfValue>& record)
{
    const DxfValue* name = findGroup(record, 2);
    if (name == nullptr) return;  // a layer without a name is skipped
    if (name->text.size() > 255) {
        tinPrintf("Error: DXF layer name too long (%zu characters, at most 255): %s\n", name->text.size(),
                  name->text.c_str());
        return;
    }
    DxfLayer* layer = newDxfLayer();
    if (layer == nullptr) return;
    std::memcpy(layer->name, name->text.c_str(), name->text.size() + 1);
    if (const DxfValue* colour = findGroup(record, 62)) layer->colour = static_cast<int32_t>(colour->number);
    // Each layer goes in at the front, so the list runs against the file's order, with layers
    // already in it behind the new ones.
    layer->next = tin.dxfList;
    tin.dxfList = layer;
}

void addFace(MtTIN& tin, const std::vector<DxfValue>& record)
{
    double c[4][3];
    for (int corner = 0; corner < 3; ++corner)
        for (int axis = 0; axis < 3; ++axis) {
            // The code follows from corner and axis: x is 10 to 12, y 20 to 22 and z 30 to 32 for
            // the first three corners. The third corner's y is 10 + 2 + 10 = 22.
            const DxfValue* v = findGroup(record, 10 + corner + 10 * axis);
            if (v == nullptr) return;  // an incomplete face is skipped
            c[corner][axis] = v->real;
        }
    for (int axis = 0; axis < 3; ++axis) {
        // A missing coordinate is taken from the first corner, so a face given with three corners
        // closes on itself and becomes a triangle below.
        const DxfValue* v = findGroup(record, 13 + 10 * axis);
        c[3][axis] = v != nullptr ? v->real : c[0][axis];
    }
    const int h1 = tin.AddPointXYZ(c[0]), h2 = tin.AddPointXYZ(c[1]), h3 = tin.AddPointXYZ(c[2]);
    if (samePoint2d(c[3], c[0], tin.tolerance)) {
        tin.AddEdge(h1, h2, 0.0);
        tin.AddEdge(h2, h3, 0.0);
        tin.AddEdge(h3, h1, 0.0);
        return;
    }
    const int h4 = tin.AddPointXYZ(c[3]);
    // The diagonal joins the opposite corners with the larger height difference. Heights 0, 5, 10,
    // 6 give 10 against 1, so it runs from corner 3 to 1; on a tie it runs from 2 to 4.
    if (std::fabs(c[0][2] - c[2][2]) > std::fabs(c[1][2] - c[3][2])) {
        tin.AddEdge(h1, h2, 0.0);
        tin.AddEdge(h2, h3, 0.0);
        tin.AddEdge(h3, h1, 0.0);
        tin.AddEdge(h3, h4, 0.0);
        tin.AddEdge(h4, h1, 0.0);
    } else {
        tin.AddEdge(h1, h2, 0.0);
        tin.AddEdge(h2, h4, 0.0);
        tin.AddEdge(h4, h1, 0.0);
        tin.AddEdge(h3, h4, 0.0);
        tin.AddEdge(h2, h3, 0.0);
    }
}

void processRecord(MtTIN& tin, std::vector<DxfValue>& record)
{
    // Values ahead of the file's first code 0 form a record without a kind and are dropped.
    if (!record.empty() && record.front().code == 0) {
        const std::string& kind = record.front().text;
        if (kind == "LAYER") addLayer(tin, record);
        else if (kind == "3DFACE") addFace(tin, record);
    }
    for (DxfValue& v : record) v.type = DxfGroupType(v.code);  // the types set back before the release
    record.clear();
}

}  // namespace

int MtTIN::LoadDxf(const char* path, int buildTriangles)
{
    FILE* f = tinOpenFile(path, "r");
    if (f == nullptr) {
        tinPrintf("File '%s' not found\n", path != nullptr ? path : "");
        return 0;
    }
    const int pointsBefore = points->Count(), edgesBefore = edges->Count(), trianglesBefore = triangles.Count();
    // Replaces the TIN's own tolerance and stays in force after the load; addFace compares corners
    // with it.
    tolerance = 1e-4;
    char line[256];
    long long lineNumber = 0;
    int code = 0;
    std::vector<DxfValue> record;
    while (std::fgets(line, sizeof line, f) != nullptr) {
        trim_string(line, 0, nullptr, nullptr);
        // Odd lines hold codes and even lines values. Blank lines count too, since skipping an
        // empty value would swap the two roles for the rest of the file.
        if (++lineNumber % 2 == 1) {
            code = static_cast<int>(clampedLong(line));
            // A code 0 opens the next record, so the pending one goes in first. The record still
            // pending at the end is not processed; in a complete file that is the EOF mark.
            if (code == 0 && !record.empty()) processRecord(*this, record);
            continue;
        }
        DxfValue v{code, DxfGroupType(code), {}, 0.0, 0};
        switch (v.type) {
        case kRtString: v.text = line; break;
        case kRtReal: v.real = std::atof(line); break;
        case kRtShort: v.number = static_cast<short>(clampedLong(line)); break;
        default: v.number = clampedLong(line); break;
        }
        record.push_back(std::move(v));
    }
    std::fclose(f);
    if (pointsBefore == 0)
        tinPrintf("Loaded %ld points and %ld edges\n", static_cast<long>(points->Count()), static_cast<long>(edges->Count()));
    else
        tinPrintf("Added %ld points and %ld edges\n", static_cast<long>(points->Count() - pointsBefore),
                  static_cast<long>(edges->Count() - edgesBefore));
    if (buildTriangles) {
        AnalyzeStructure(-1);
        if (trianglesBefore == 0) tinPrintf("Created %ld triangles\n", static_cast<long>(triangles.Count()));
        else tinPrintf("Added %ld triangles\n", static_cast<long>(triangles.Count() - trianglesBefore));
    }
    return 1;
}
