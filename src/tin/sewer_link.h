// The sewer-network link: the networks of the drawing that use a saved TIN file are read and
// their structures' surface elevations compared with the TIN; an outdated network is named in
// the AutoLISP variable "update_swrfile" and "(c:update_swrnet)" is sent 50 ms later.
//
// Records: a network is a list of SewerStructure sorted by first name (natural order), each
// owning its links (SewerLink, descending downstream first names) and subarea points. Fields are
// kept by their position in the network file's line (1-based); texts are bounded by their
// widths, a longer field refuses the file. Made with new, freed by FreeSewerNetwork.
#pragma once

struct VertexNode;
struct PointNode;
class MtTIN;

constexpr int kStructureFields = 40;
constexpr int kLinkFields = 16;

struct SewerLink;

struct SewerStructure {
    double value[kStructureFields + 1] = {};    // numbers and integers by position
    char* text[kStructureFields + 1] = {};      // texts by position (null for other positions)
    SewerLink* links = nullptr;
    PointNode* subareas = nullptr;
    SewerStructure* upstream = nullptr;
    SewerStructure* reference = nullptr;
    SewerStructure* next = nullptr;
    SewerStructure();
    ~SewerStructure();
    SewerStructure(const SewerStructure&) = delete;
    SewerStructure& operator=(const SewerStructure&) = delete;
    const char* Name() const { return text[8]; }
    const char* Name2() const { return text[9]; }
    double X() const { return value[1]; }
    double Y() const { return value[2]; }
    double Z() const { return value[3]; }
    double SurfaceElevation() const { return value[30]; }
};

struct SewerLink {
    double value[kLinkFields + 1] = {};
    char* text[kLinkFields + 1] = {};
    int newer = 0;                              // 1: the newer layout (centerline at 16)
    SewerStructure* downstream = nullptr;
    VertexNode* path = nullptr;
    SewerLink* next = nullptr;
    explicit SewerLink(int newerLayout);
    ~SewerLink();
    SewerLink(const SewerLink&) = delete;
    SewerLink& operator=(const SewerLink&) = delete;
    const char* Centerline() const { return newer ? text[16] : nullptr; }
    double StartElevation() const { return value[newer ? 10 : 7]; }
    double EndElevation() const { return value[newer ? 11 : 8]; }
};

struct SewerNetworkHeader {
    int networkType = 0;
    double tailwater = 0.0;
    int hydroFlags[2] = {0, 0};
    char rainId[256] = "";
    int rainValues[4] = {0, 0, 0, 0};
    double rainNumber = 0.0;
};

// A centerline file name of an entry (511 characters), newest number first.
struct SewerPathNode {
    char path[512];
    SewerPathNode* next;
};

void CheckSewerNetworks(const char* tinPath, MtTIN* tin);
void ReadSewerConfig(int* isLink, int* mode);
// networkPath and tinPath hold 255 bytes each.
SewerPathNode* ReadSewerEntry(int index, char* networkPath, char* tinPath);
void FreeSewerPaths(SewerPathNode* head);
// Null when the file cannot be opened or is damaged (message naming the file and the line).
SewerStructure* ReadSewerNetwork(const char* path, int* areaType, int clearTexts, SewerNetworkHeader* header);
void FreeSewerNetwork(SewerStructure* list);
