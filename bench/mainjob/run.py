"""Times the main job (read, draw and save as DXF) on synthetic surveys of growing size.

Usage: run.py [--sizes 1000,10000,100000] [--bin build/release/bin] [--maker MAKE_SURVEY]
              [--work build/bench] [--no-ezdxf] [--record] [--kind KIND] [--curve-mode N] [--timeout S]

Per size: make_survey writes the survey; cadhost runs its start.lsp and saves survey.dxf under
/usr/bin/time -v (wall clock, user + system time, peak resident memory); the phases are taken from the moments the
transcript shows "Drawing points ...", "Drawing linework ..." and the script's last result; `cat`
reads the coordinate file; ezdxf writes the same entities (bench/mainjob/ezdxf_same.py). The DXF is
compared by its SHA-256 with reference.sha256 beside this script (the output before the
optimisations); --record writes the checksums of this run there instead. Exit 1 when a drawing
differs from its reference or a job fails.

--kind chooses make_survey's survey (plain, features, line2d, line3d, face-star, face-strip; see
make_survey.cpp); the other kinds have references of their own (reference-KIND.sha256, the feature
survey's with its curve mode: reference-features-c1.sha256), and drawing_check.py checks what the
feature and FACE3D surveys drew (column "check"). --timeout stops a job after that many seconds.
"""
import argparse
import hashlib
import math
import os
import re
import signal
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
REFERENCE = os.path.join(HERE, "reference.sha256")
MARKERS = {"points": b"Drawing points ...", "linework": b"Drawing linework ...", "end": b"<Selection set"}


def reference_path(kind, curve_mode):
    if kind == "plain":
        return REFERENCE
    name = f"features-c{curve_mode}" if kind == "features" else kind
    return os.path.join(HERE, f"reference-{name}.sha256")


def load_reference(path):
    ref = {}
    if os.path.exists(path):
        for line in open(path):
            parts = line.split()
            if len(parts) == 2 and not line.startswith("#"):
                ref[int(parts[1])] = parts[0]
    return ref


def save_reference(ref, path, kind, curve_mode):
    with open(path, "w") as f:
        if kind == "plain":
            f.write("# SHA-256 of survey.dxf per size (make_survey seed 21), from the main job before its optimisations\n")
            f.write("# (1000000, which that job could not finish: from the job before its compact storage)\n")
        else:
            mode = f" --curve-mode {curve_mode}" if kind == "features" else ""
            f.write(f"# SHA-256 of survey.dxf per size (make_survey --kind {kind}{mode}, seed 21), recorded by run.py --record\n")
        for n in sorted(ref):
            f.write(f"{ref[n]}  {n}\n")


def sha256(path):
    h = hashlib.sha256()
    with open(path, "rb") as f:
        for chunk in iter(lambda: f.read(1 << 20), b""):
            h.update(chunk)
    return h.hexdigest()


def run_job(bindir, folder, timeout=None):
    """Runs the main job; the times of the markers (seconds from the start), wall, peak MB, rc
    (None when stopped after timeout seconds)."""
    timefile = os.path.join(folder, "time.txt")
    cmd = ["/usr/bin/time", "-v", "-o", timefile, os.path.join(bindir, "cadhost"),
           "--module", os.path.join(bindir, "tarnex.arx"), "--module", os.path.join(bindir, "companions.arx"),
           "--save", "survey.dxf", "start.lsp"]
    seen = {}
    start = time.monotonic()
    proc = subprocess.Popen(cmd, cwd=folder, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, start_new_session=True)
    stopped = []

    def stop():
        stopped.append(True)
        os.killpg(proc.pid, signal.SIGKILL)

    timer = threading.Timer(timeout, stop) if timeout else None
    if timer:
        timer.start()
    tail = b""
    fd = proc.stdout.fileno()
    while True:
        chunk = os.read(fd, 1 << 20)
        if not chunk:
            break
        now = time.monotonic() - start
        window = tail + chunk
        for name, marker in MARKERS.items():
            if (name == "end" or name not in seen) and marker in window:
                seen[name] = now
        tail = window[-64:]
    rc = proc.wait()
    end = time.monotonic() - start
    if timer:
        timer.cancel()
    if stopped:
        return seen, end, None, None, None, end
    text = open(timefile).read()
    wall = parse_wall(re.search(r"Elapsed \(wall clock\) time.*: (\S+)", text).group(1))
    rss = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1)) / 1024.0
    cpu = sum(float(re.search(rf"{kind} time \(seconds\): (\S+)", text).group(1)) for kind in ("User", "System"))
    return seen, wall, cpu, rss, rc, end


def parse_wall(text):
    seconds = 0.0
    for part in text.split(":"):
        seconds = seconds * 60 + float(part)
    return seconds


def phases(seen, total):
    """read, points, linework, save seconds (None where a marker was not seen)."""
    p, l, e = seen.get("points"), seen.get("linework"), seen.get("end")
    if p is None or l is None or e is None:
        return None, None, None, None
    return p, l - p, e - l, total - e


def time_cat(path):
    start = time.monotonic()
    subprocess.run(["cat", path], stdout=subprocess.DEVNULL, check=True)
    return time.monotonic() - start


def entity_count(path):
    """Entities of the ENTITIES section, sub-entities (ATTRIB, VERTEX, SEQEND) not counted."""
    count, inside = 0, False
    with open(path, "rb") as f:
        while True:
            code, value = f.readline(), f.readline()
            if not value:
                break
            code, value = code.strip(), value.strip()
            if code == b"2" and value == b"ENTITIES":
                inside = True
            elif inside and code == b"0":
                if value == b"ENDSEC":
                    break
                if value not in (b"ATTRIB", b"VERTEX", b"SEQEND"):
                    count += 1
    return count


def ezdxf_seconds(folder):
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "ezdxf_same.py"), "survey.dxf", "ezdxf.dxf"],
                         cwd=folder, capture_output=True, text=True)
    m = re.search(r"ezdxf_seconds (\S+)", out.stdout)
    return float(m.group(1)) if m else None


def drawing_check(kind, folder, n):
    """drawing_check.py's verdict on the drawing of a feature or FACE3D survey; None for the other kinds."""
    if kind == "features":
        extra = str(n)
    elif kind.startswith("face-"):
        extra = "ring.txt"
    else:
        return None
    out = subprocess.run(["/usr/bin/python3", os.path.join(HERE, "drawing_check.py"), "features" if kind == "features"
                          else "face", "survey.dxf", extra], cwd=folder, capture_output=True, text=True)
    for line in out.stdout.splitlines():
        print(f"{n}: {line}")
    return "ok" if out.returncode == 0 else "FAILED"


def fmt(v, form=".2f"):
    return "-" if v is None else format(v, form)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--sizes", default="1000,10000,100000")
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bin"))
    ap.add_argument("--maker", default=None, help="make_survey to use (default: the one in --bin)")
    ap.add_argument("--work", default=os.path.join(ROOT, "build", "bench"))
    ap.add_argument("--no-ezdxf", action="store_true")
    ap.add_argument("--record", action="store_true")
    ap.add_argument("--kind", default="plain",
                    choices=["plain", "features", "line2d", "line3d", "face-star", "face-strip"])
    ap.add_argument("--curve-mode", default="1", choices=["1", "2"])
    ap.add_argument("--timeout", type=float, default=None)
    args = ap.parse_args()
    args.bin, args.work = os.path.abspath(args.bin), os.path.abspath(args.work)
    if args.maker:
        args.maker = os.path.abspath(args.maker)
    sizes = [int(s) for s in args.sizes.split(",")]
    ref_path = reference_path(args.kind, args.curve_mode)
    ref = load_reference(ref_path)
    rows, failed = [], False
    for n in sizes:
        folder = os.path.join(args.work, str(n))
        subprocess.run(["rm", "-rf", folder], check=True)
        kind = [] if args.kind == "plain" else ["--kind", args.kind, "--curve-mode", args.curve_mode]
        subprocess.run([args.maker or os.path.join(args.bin, "make_survey")] + kind + [str(n), folder], check=True)
        seen, wall, cpu, rss, rc, end = run_job(args.bin, folder, args.timeout)
        dxf = os.path.join(folder, "survey.dxf")
        if rc is None:
            reached = ", ".join(f"{k} at {v:.1f} s" for k, v in sorted(seen.items(), key=lambda kv: kv[1]) if k != "end")
            print(f"{n}: the main job was stopped after {wall:.0f} s (markers seen: {reached or 'none'})", file=sys.stderr)
            failed = True
            continue
        if rc != 0 or not os.path.exists(dxf):
            print(f"{n}: the main job failed (exit {rc})", file=sys.stderr)
            failed = True
            continue
        digest = sha256(dxf)
        if args.record:
            ref[n] = digest
            check = "recorded"
        elif n not in ref:
            check = "no reference"
        elif ref[n] == digest:
            check = "identical"
        else:
            check = "DIFFERS"
            failed = True
        cat = time_cat(os.path.join(folder, "survey.crd"))
        ez = None if args.no_ezdxf else ezdxf_seconds(folder)
        verdict = drawing_check(args.kind, folder, n)
        if verdict == "FAILED":
            failed = True
        if verdict:
            check += f", check {verdict}"
        rows.append(dict(n=n, entities=entity_count(dxf), wall=wall, cpu=cpu, rss=rss, phases=phases(seen, end),
                         cat=cat, ez=ez, check=check))
    if args.record:
        save_reference(ref, ref_path, args.kind, args.curve_mode)
    print_table(rows)
    return 1 if failed else 0


def print_table(rows):
    head = (f"{'points':>8} {'entities':>9} {'wall s':>8} {'cpu s':>7} {'read':>7} {'points':>7} {'lines':>7} {'save':>7} "
            f"{'peak MB':>8} {'us/pt':>7} {'cat ms':>7} {'ezdxf s':>8} {'ezdxf/us':>8}  dxf")
    print(head)
    for r in rows:
        ratio = r["ez"] / r["wall"] if r["ez"] and r["wall"] > 0 else None
        ph = r["phases"]
        print(f"{r['n']:>8} {r['entities']:>9} {r['wall']:>8.2f} {r['cpu']:>7.2f} {fmt(ph[0]):>7} {fmt(ph[1]):>7} {fmt(ph[2]):>7} "
              f"{fmt(ph[3]):>7} {r['rss']:>8.1f} {1e6 * r['wall'] / r['n']:>7.1f} {1000 * r['cat']:>7.1f} "
              f"{fmt(r['ez']):>8} {fmt(ratio, '.1f'):>8}  {r['check']}")
    for a, b in zip(rows, rows[1:]):
        for what in ("wall", "cpu"):
            if a[what] > 0 and b[what] > 0:
                k = math.log(b[what] / a[what]) / math.log(b["n"] / a["n"])
                per = (b[what] / b["n"]) / (a[what] / a["n"])
                print(f"growth {a['n']} -> {b['n']} ({what}): exponent {k:.2f}, time per point x{per:.2f}")


if __name__ == "__main__":
    sys.exit(main())
