// DCL files: the tiles of each dialog, read from the file's text.
#pragma once
#include <map>
#include <string>
#include <vector>

namespace cadhost {

struct DclTile {
    std::string type;                           // dialog, button, text, list_box, image, ...
    std::map<std::string, std::string> attrs;   // attribute -> value (quotes removed)
    std::vector<DclTile> children;
};

struct DclFile {
    std::map<std::string, DclTile> dialogs;     // by name (case as written)
};

// Reads DCL text: definitions "name : type { ... }", attributes "name = value;", nested ": type { }",
// references "name;" to earlier definitions or the standard button rows (ok_only, ok_cancel,
// ok_cancel_help, ok_cancel_help_errtile, errtile, spacer). False with a message "line N: ...".
bool parse_dcl(const std::string& text, DclFile& out, std::string& error);

}  // namespace cadhost
