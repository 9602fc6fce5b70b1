// Symbol drawings: a block missing from the drawing is read from the DXF file of its name, in the
// name's folder, on the support path or in its "symbols" subfolders.
#include "cadhost/console.h"
#include "cadhost/dxf.h"
#include "cadhost/support.h"
#include "command_internal.h"

namespace cadhost::cmd {

bool load_block_file(const std::string& blockName, const std::string& folder)
{
    std::string file = blockName + ".dxf";
    std::string path;
    if (!folder.empty()) path = find_support_file(folder + "/" + file);
    if (path.empty()) path = find_symbol_file(file);
    if (path.empty()) return false;
    std::string error;
    if (insert_dxf_as_block(path, blockName, &error)) return true;
    print("\n" + path + ": " + error + "\n");
    return false;
}

}  // namespace cadhost::cmd
