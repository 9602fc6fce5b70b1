// Runs the independent DXF reader (python3-ezdxf) over a file the host wrote.
#pragma once
#include "common/run_command.h"

#include <gtest/gtest.h>
#include <string>

// The reader's exit code when ezdxf is not installed.
constexpr int kDxfAuditUnavailable = 77;

inline CommandResult run_dxf_audit(const std::string& path)
{
    return run_command("/usr/bin/python3 " + source_path("tests/platform/ezdxf_audit.py") + " " + path);
}

// Fails the test when the reader finds a fault in the file; passes when the reader is not installed.
inline void expect_dxf_audit_clean(const std::string& path)
{
    const CommandResult audit = run_dxf_audit(path);
    if (audit.exitCode != kDxfAuditUnavailable) {
        EXPECT_EQ(audit.exitCode, 0) << path << "\n" << audit.output;
    }
}
