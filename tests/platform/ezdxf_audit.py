"""Opens DXF files with ezdxf and reports every audit error or fix.

Exit codes: 0 all files clean, 1 a file has audit errors or could not be read, 77 ezdxf is missing.
"""
import sys

try:
    import ezdxf
except ImportError:
    sys.exit(77)

status = 0
for path in sys.argv[1:]:
    try:
        doc = ezdxf.readfile(path)
    except Exception as exc:  # any failure to read is a failure of the file
        print(f"{path}: cannot read: {exc}")
        status = 1
        continue
    auditor = doc.audit()
    for e in auditor.errors:
        print(f"{path}: error {e.code}: {e.message}")
    for f in auditor.fixes:
        print(f"{path}: fix {f.code}: {f.message}")
    if auditor.has_errors or auditor.has_fixes:
        status = 1
sys.exit(status)
