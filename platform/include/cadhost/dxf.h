// The drawing as a DXF file of release 15 (AC1015).
//
// A saved file holds HEADER, CLASSES, TABLES, BLOCKS, ENTITIES and OBJECTS with the drawing's own
// handles, owner handles (330) and subclass markers (100); lines end with "\r\n". Strings are
// single-byte; control characters in them are written in caret form (byte 7 as "^G", "^" as "^ ").
// A file that load_dxf reads keeps its handles, so entity names made from handles stay stable.
#pragma once
#include <string>

namespace cadhost {

// Saves the current drawing. The file is written beside path under a temporary name and renamed
// over it; on failure the old file is left as it was. false with a message in *error (may be null).
bool save_dxf(const std::string& path, std::string* error);

// Loads a DXF file (what save_dxf writes and ordinary AC1015 files with the same entity types) and
// replaces the current drawing with it, only when the whole file parsed. A malformed file gives one
// message "line N: expected WHAT" (N the 1-based line of the offending group code or value) and
// leaves the current drawing untouched. Missing standard records (layer "0", the linetypes, text
// style Standard, the two spaces, the named-object dictionary) are added. The header's CLAYER,
// TEXTSTYLE, TEXTSIZE, LTSCALE and TILEMODE become the system variables.
bool load_dxf(const std::string& path, std::string* error);

// Reads a DXF file and defines its model-space entities as the block `blockName` of the current
// drawing (base point the file's $INSBASE), with the layers, linetypes, text styles, applications
// and blocks the entities use that the drawing lacks. An existing block of that name is redefined.
// false with *error for a malformed file or a bad block name; the drawing is then unchanged.
bool insert_dxf_as_block(const std::string& path, const std::string& blockName, std::string* error);

}  // namespace cadhost
