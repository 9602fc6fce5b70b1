# Counts the main entities of a DXF file's ENTITIES section by type and layer, and those that carry
# the module's TARNEX data. Usage: awk -f drawing-summary.awk FILE.dxf
{ sub(/\r$/, ""); gsub(/^ +| +$/, "") }
NR % 2 == 1 { code = $0; next }
{
    value = $0
    if (code == "2" && value == "ENTITIES") inEntities = 1
    if (!inEntities) next
    if (code == "0") {
        flush()
        type = value; layer = ""; tagged = 0
        if (value == "ENDSEC") { inEntities = 0; type = "" }
    }
    if (code == "8" && layer == "") layer = value
    if (code == "1001" && value == "TARNEX") tagged = 1
}
function flush() {
    if (type == "" || type == "VERTEX" || type == "SEQEND" || type == "ATTRIB") return
    count[sprintf("%-12s on %s", type, layer)]++
    total++
    if (tagged) tags++
}
END {
    for (k in count) printf "  %5d %s\n", count[k], k | "sort -k2"
    close("sort -k2")
    printf "  %5d entities, %d of them tagged with their points\n", total, tags
}
