// The module's folder globals that its file helpers (util/files.cpp) read. The coordinate-file code
// built into the companions uses those helpers; the companions have no such folders of their own.
#include "engine/tarnex.h"

char usrdir[kFolderSize] = "";
char psname[kFolderSize] = "";
