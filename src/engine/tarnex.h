// The start-up of a drawing request: the handler of "vx:tarnex", the reading of its arguments
// into the module-wide globals, and CodeTable, which loads the code table without a request.
//
// State (module-wide; "per call" = cleared by tarnex at every call of "vx:tarnex"):
//   usrdir, lspdir, tmpdir, psname  char[kFolderSize], per call: user settings folder (a plain
//       prefix of file names, so it ends in a separator), program folder, temporary folder,
//       folder of the point blocks; arguments 1, 3, 4, 5 (cut to the width).
//   drawing_scale, default_symbol_size, default_text_size  arguments 6, 7, 8; 0 at load.
//   point_block_path  char[kFolderSize], argument 12.
//   default_symbol  char[kSymbolNameSize], argument 13.
//   ltype_text, ltscaler, twang (radians)  arguments 15, 16, 17; 0 at load.
//   crd_given  1 when CRDName (argument 18, settings.h) holds 4 or more characters.
//   pick_set  the selection set that "vx:tarnex" returns (owned by AutoLISP once returned).
//   lowest_point, highest_point  char[kPointNameSize]; "1" after define_tarnex, set when the
//       coordinate file is read.
//   next_layer_color  7 after define_tarnex; code_split_mode  0 ask, 1 split all, -1 none.
//   defs_changed  per call; the code table was changed and not saved.
//   def_name_pending, pending_def_name  a definition-file name chosen in the code-table
//       settings dialog waiting to be taken over; pending_def_name is not owned.
//   main_dialog  the open code-table dialog, null when closed.
//   ltscale  LTSCALE as read_environment found it; 1.0 when it cannot be read.
//   input_refused  per call; define_tarnex refused an input file (a coordinate file missing in a
//       drawing run, a settings or definition file that is not one or does not open): the
//       request answers nil.
#pragma once
#include "engine/settings.h"
#include "util/qlstring.h"

#include "cadhost/adscodes.h"

struct CrdPoint;
struct FieldCodeDef;
class EntityRecordList;
class PopDialog;

constexpr int kFolderSize = 260;
constexpr int kSymbolNameSize = 132;
constexpr int kPointNameSize = 256;

extern char usrdir[kFolderSize];
extern char lspdir[kFolderSize];
extern char tmpdir[kFolderSize];
extern char psname[kFolderSize];
extern double drawing_scale;
extern double default_symbol_size;
extern double default_text_size;
extern char point_block_path[kFolderSize];
extern char default_symbol[kSymbolNameSize];
extern double ltype_text;
extern double ltscaler;
extern double twang;
extern int crd_given;
extern ads_name pick_set;
extern char lowest_point[kPointNameSize];
extern char highest_point[kPointNameSize];
extern int next_layer_color;
extern int code_split_mode;
extern int defs_changed;
extern int def_name_pending;
extern char* pending_def_name;
extern PopDialog* main_dialog;
extern double ltscale;
extern int input_refused;

// Handler of "vx:tarnex"; RTNORM.
int tarnex();
// Takes arguments 3 to 19 of "vx:tarnex" (args = argument 3 on, or null), reads the settings
// and the definition file. The start mode (argument 19, 0 when not given), or -1 for a wrong
// argument type or a cancelled choice of the definition file.
int define_tarnex(struct resbuf* args);
// Reads "usrdir$" and "lspdir$" (outputs of kFolderSize bytes) and LTSCALE into ltscale.
// 1 only when all three were read.
int read_environment(char* usrdirOut, char* lspdirOut);

// Start-up parameters of the code table. The object owns the module-wide code table from Load
// until its destructor or the next Reset; it is not copyable.
class CodeTable {
public:
    int isSet;
    qlString defFile;
    qlString usrdir;
    qlString lspdir;
    qlString tmpdir;
    qlString psname;
    qlString units;   // "M" means metric
    qlString pnl;     // name of the point-label block
    qlString ptemp;   // default symbol
    qlString realz;
    qlString crdfile;
    double scale;
    double symbolSize;
    double textSize;
    double ltypeText;
    double ltScaler;
    double twang;
    double extra;
    int settingsRead;

    CodeTable();
    CodeTable(const char* defFile, const char* usrdir, const char* lspdir, const char* tmpdir,
              const char* psname, double scale, const char* units, double symbolSize, double textSize,
              const char* pnl, const char* ptemp, const char* realz, double ltypeText, double ltScaler,
              double twang, const char* crdfile, double extra);
    ~CodeTable();
    CodeTable(const CodeTable&) = delete;
    CodeTable& operator=(const CodeTable&) = delete;

    void Reset();
    void Load(const char* defFile);
    FieldCodeDef* GetDefinitions(int* count);
    FieldCodeDef* DetachDefinitions(int* count);
    int Start(int loadDefinitions);
    // Hands back what a drawing run of the points would draw: the records go into list and the
    // drawing stays unchanged. Nothing happens for no points or an empty code table.
    void DrawPoints(const CrdPoint* points, int count, EntityRecordList* list, int drawingMode, int withDialog);
};
