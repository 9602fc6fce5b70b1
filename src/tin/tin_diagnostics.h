// Diagnostic records and the sink a user of the TIN library may attach to receive them instead
// of the printed messages. Without a sink the TIN prints.
#pragma once

#include <string>
#include <utility>
#include <vector>

// A named record: its type ("vert_edge", ...) and named numbers in the order they were added.
struct MtDiagnosticRecord {
    std::string type;
    std::vector<std::pair<std::string, double>> values;
};

class MtDiagnosticSink {
public:
    virtual ~MtDiagnosticSink() = default;
    // Takes over the record (the sink deletes it).
    virtual void AddRecord(MtDiagnosticRecord* record) = 0;
};
