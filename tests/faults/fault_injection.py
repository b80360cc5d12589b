#!/usr/bin/env python3
"""Faults injected into real jobs of the sorvane executable, checking that no file is lost.

    fault_injection.py --sorvane PATH [--points N] [--seed S] [--find-accessible PATH] [--only NAME...]

- kill: each job (native: PDF pages to PNG, PDF merge, PNG to WebP, PNG to JPEG; catalog: MP4 to
  MP3 by ffmpeg, compress by ImageMagick, DOCX to PDF by the office engine, Markdown to EPUB by
  pandoc, tar to zip by 7-Zip) is timed once, then
  killed with SIGKILL at N random points of that time. After each kill the inputs are
  byte-identical and no result stands under a final name, unless the kill came after placement:
  then every result of the job stands whole, never a part of them (the same bytes as a whole run's,
  or for results stamped with the time, a sound file of their format and size); a last job in the same folder runs to
  its end and leaves no workspace (".sorvane-*") behind: the killed jobs' workspaces are swept.
- full: a destination on a small tmpfs that fills up mid-job: the job fails with a failure text,
  and leaves no result and no workspace.
- readonly: a destination made read-only mid-job: the job fails; no result stands under a final
  name; once writable again, the next job sweeps what the failed one could not remove.
- collisions: 10,000 existing names for a result: the job fails with a failure text and writes
  nothing.
- cancel: SIGTERM during a tool run (ffmpeg): exit 143, no process of the job is left, nothing is
  placed, no workspace remains.
- tray: the tray application killed with SIGKILL at N random points while it exports a PDF's
  pages, in a private desktop session (tray_kill.sh, with --find-accessible): the PDF byte-identical,
  no part of the pages under final names, no process left, and each next start gets past the dead
  instance's socket and lock and sweeps the workspace it left.

The tmpfs cases need mount (root); without it they are skipped with a message saying so.
Exit status 0 when every check passed, 1 otherwise; a summary line per case is printed.
"""

import argparse
import hashlib
import os
import random
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile

failures = []
summary = []


def fail(case, text):
    failures.append(f"{case}: {text}")
    print(f"FAIL {case}: {text}", flush=True)


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def workspaces(folder):
    return sorted(n for n in os.listdir(folder) if n.startswith(".sorvane-"))


def visible(folder):
    return sorted(n for n in os.listdir(folder) if not n.startswith(".sorvane-"))


class Runner:
    def __init__(self, sorvane, home):
        self.sorvane = sorvane
        self.env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=home + "/config",
                        XDG_STATE_HOME=home + "/state", LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)
        self.env.pop("WAYLAND_DISPLAY", None)

    def start(self, action, inputs, destination=None, options=()):
        command = [self.sorvane, "run", "--action", action]
        for option in options:
            command += ["--option", option]
        if destination:
            command += ["--destination", str(destination)]
        command += ["--"] + [str(i) for i in inputs]
        return subprocess.Popen(command, env=self.env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                start_new_session=True)

    def run(self, action, inputs, destination=None, options=(), timeout=300):
        process = self.start(action, inputs, destination, options)
        out, err = process.communicate(timeout=timeout)
        return process.returncode, out.decode(errors="replace"), err.decode(errors="replace")


def make_fixtures(folder):
    """Inputs made by the tools the jobs use: a 6-page PDF (by sorvane itself), a PNG, an MP4."""
    pages = []
    for i in range(6):
        page = os.path.join(folder, f"page {i:02d}.png")
        subprocess.run(["convert", "-size", "600x800", "plasma:", page], check=True)
        pages.append(page)
    subprocess.run(["convert", "-size", "2400x1800", "plasma:", os.path.join(folder, "photo.png")], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", "testsrc=duration=20:size=640x360:rate=25",
                    "-f", "lavfi", "-i", "sine=duration=20", "-c:v", "libx264", "-preset", "ultrafast",
                    "-c:a", "aac", "-shortest", os.path.join(folder, "clip.mp4")], check=True)
    # A document for the office engine and pandoc, and an archive for 7-Zip.
    notes = os.path.join(folder, "notes.md")
    with open(notes, "w") as f:
        for section in range(60):
            f.write(f"# Section {section}\n\n" + "Words of a long report, line after line. " * 40 + "\n\n")
    subprocess.run(["pandoc", notes, "-o", os.path.join(folder, "report.docx")], check=True)
    subprocess.run(["tar", "-cf", os.path.join(folder, "pages.tar"), "-C", folder] +
                   [os.path.basename(p) for p in pages] + ["photo.png"], check=True)
    return pages


def prepare(case_folder, fixtures, names):
    os.makedirs(case_folder)
    for name in names:
        shutil.copy(os.path.join(fixtures, name), os.path.join(case_folder, name))
    return {name: digest(os.path.join(case_folder, name)) for name in names}


def inputs_intact(case, folder, sums):
    for name, expected in sums.items():
        path = os.path.join(folder, name)
        if not os.path.exists(path) or digest(path) != expected:
            fail(case, f"input {name} changed or gone")
            return False
    return True


def kill_case(runner, root, fixtures, name, action, names, points, rng):
    folder = os.path.join(root, "kill-" + name)
    sums = prepare(folder, fixtures, names)
    inputs = [os.path.join(folder, n) for n in names]
    # One run to its end gives the time the kill points are spread over.
    began = time.monotonic()
    code, _, err = runner.run(action, inputs)
    length = time.monotonic() - began
    if code != 0:
        fail(name, f"the timing run failed ({code}): {err.strip()}")
        return
    # What a whole run places: a kill after placement may leave exactly this, never a part of it.
    expected = {n: digest(os.path.join(folder, n)) for n in set(visible(folder)) - set(names)}
    references = os.path.join(root, "reference-" + name)
    os.makedirs(references)
    for n in expected:
        os.rename(os.path.join(folder, n), os.path.join(references, n))
    # The office engine and pandoc stamp each result with the time or a fresh identifier: a second
    # run tells which results differ from run to run. Those count as whole when they are sound
    # files of their format, of the reference's size and contents list.
    code, _, err = runner.run(action, inputs)
    if code != 0:
        fail(name, f"the second timing run failed ({code}): {err.strip()}")
        return
    varying = {n for n in expected if digest(os.path.join(folder, n)) != expected[n]}
    for n in expected:
        os.remove(os.path.join(folder, n))

    def whole_result(n):
        path = os.path.join(folder, n)
        if n not in varying:
            return digest(path) == expected[n]
        return same_kind_and_whole(path, os.path.join(references, n))

    killed = finished = after_placement = 0
    for _ in range(points):
        process = runner.start(action, inputs)
        time.sleep(rng.uniform(0, length))
        if process.poll() is None:
            os.killpg(process.pid, signal.SIGKILL)
            killed += 1
        else:
            finished += 1
        process.wait()
        process.communicate()
        left = set(visible(folder)) - set(names)
        if not inputs_intact(name, folder, sums):
            break
        if process.returncode == -signal.SIGKILL and left:
            whole = left == set(expected) and all(whole_result(n) for n in left)
            if whole:
                after_placement += 1
            else:
                fail(name, f"a part of the results, or other bytes, under final names after a kill: {sorted(left)}")
        for n in left:
            os.remove(os.path.join(folder, n))
    stale = len(workspaces(folder))
    code, _, err = runner.run(action, inputs)
    if code != 0:
        fail(name, f"the job after the kills failed ({code}): {err.strip()}")
    if workspaces(folder):
        fail(name, f"workspaces left after the next job: {workspaces(folder)}")
    inputs_intact(name, folder, sums)
    summary.append(f"kill {name}: {killed} killed at random points within {length:.1f} s ({after_placement} after "
                   f"placing every result whole), {finished} finished first; {stale} workspaces left by kills, swept by the next job: "
                   f"{'yes' if not workspaces(folder) else 'NO'}")


def same_kind_and_whole(path, reference):
    """A result whose bytes vary from run to run is whole when it is a sound file of the reference's
    format with its size (within 2 %): a zip (EPUB, DOCX) whose members all check and are the
    reference's, or a PDF that qpdf checks without a warning and with the reference's pages."""
    size, reference_size = os.path.getsize(path), os.path.getsize(reference)
    if abs(size - reference_size) > reference_size * 0.02:
        return False
    with open(path, "rb") as f:
        head = f.read(5)
    if head.startswith(b"PK"):
        try:
            with zipfile.ZipFile(path) as z, zipfile.ZipFile(reference) as r:
                return z.testzip() is None and z.namelist() == r.namelist()
        except (zipfile.BadZipFile, OSError):
            return False
    if head == b"%PDF-":
        pages = [subprocess.run(["qpdf", "--show-npages", p], capture_output=True, text=True).stdout.strip()
                 for p in (path, reference)]
        return subprocess.run(["qpdf", "--check", path], capture_output=True).returncode == 0 and pages[0] == pages[1]
    return False


def mount_tmpfs(folder, size):
    os.makedirs(folder, exist_ok=True)
    result = subprocess.run(["mount", "-t", "tmpfs", "-o", f"size={size},mode=0755", "tmpfs", folder],
                            capture_output=True, text=True)
    return result.returncode == 0, result.stderr.strip()


def umount(folder):
    subprocess.run(["umount", "-l", folder], capture_output=True)


def full_case(runner, root, fixtures):
    source = os.path.join(root, "full-source")
    sums = prepare(source, fixtures, ["photo.png"])
    destination = os.path.join(root, "full-destination")
    # Room for the workspace and a part of the result: the encoder's output runs out of space.
    mounted, error = mount_tmpfs(destination, "64k")
    if not mounted:
        summary.append(f"full: SKIPPED, tmpfs cannot be mounted here ({error})")
        return
    try:
        for action in ("image_png", "convert.tiff"):
            code, _, err = runner.run(action, [os.path.join(source, "photo.png")], destination)
            if code != 1:
                fail("full", f"{action} on a full destination ended with {code}, not 1")
            if "No space left on device" not in err:
                fail("full", f"{action} did not say the disk is full: {err.strip()}")
            if os.listdir(destination):
                fail("full", f"{action} left {os.listdir(destination)} on the full destination")
            inputs_intact("full", source, sums)
            summary.append(f"full: {action} onto a 64 KiB tmpfs: exit {code}, \"{err.strip().splitlines()[-1] if err.strip() else ''}\", "
                           f"left {len(os.listdir(destination))} entries")
    finally:
        umount(destination)


def readonly_case(runner, root, fixtures, rng, points):
    source = os.path.join(root, "ro-source")
    sums = prepare(source, fixtures, ["clip.mp4"])
    destination = os.path.join(root, "ro-destination")
    mounted, error = mount_tmpfs(destination, "64m")
    if not mounted:
        summary.append(f"readonly: SKIPPED, tmpfs cannot be mounted here ({error})")
        return
    failed = 0
    try:
        for _ in range(points):
            process = runner.start("convert.mp3", [os.path.join(source, "clip.mp4")], destination)
            time.sleep(rng.uniform(0.2, 1.5))
            # A read-only bind mount over the folder: the file system itself refuses a read-only
            # remount while the job holds files open for writing.
            subprocess.run(["mount", "--bind", destination, destination], check=True)
            subprocess.run(["mount", "-o", "remount,bind,ro", destination], check=True)
            _, err = process.communicate(timeout=300)
            if process.returncode == 0:
                # Placed before the remount: a whole result, which is fine.
                pass
            else:
                failed += 1
                if not err.strip():
                    fail("readonly", "the job failed without a text")
                if visible(destination):
                    fail("readonly", f"results under final names: {visible(destination)}")
            subprocess.run(["umount", destination], check=True)
            for n in visible(destination):
                os.remove(os.path.join(destination, n))
            inputs_intact("readonly", source, sums)
        left = len(workspaces(destination))
        code, _, err = runner.run("convert.mp3", [os.path.join(source, "clip.mp4")], destination)
        if code != 0:
            fail("readonly", f"the job after the remount failed ({code}): {err.strip()}")
        if workspaces(destination):
            fail("readonly", f"workspaces left after the next job: {workspaces(destination)}")
        summary.append(f"readonly: {points} jobs, {failed} failed when the destination went read-only, "
                       f"{left} workspaces they could not remove, swept by the next job: "
                       f"{'yes' if not workspaces(destination) else 'NO'}")
    finally:
        umount(destination)


def collisions_case(runner, root, fixtures):
    folder = os.path.join(root, "collisions")
    sums = prepare(folder, fixtures, ["photo.png"])
    names = ["photo.jpg"] + [f"photo-converted-{i}.jpg" for i in range(2, 10001)]
    for n in names:
        with open(os.path.join(folder, n), "wb"):
            pass
    before = visible(folder)
    code, _, err = runner.run("image_jpeg", [os.path.join(folder, "photo.png")])
    if code != 1:
        fail("collisions", f"the job ended with {code}, not 1")
    if visible(folder) != before:
        fail("collisions", f"the folder changed: {sorted(set(visible(folder)) ^ set(before))[:5]}")
    if workspaces(folder):
        fail("collisions", "a workspace was left")
    if any(os.path.getsize(os.path.join(folder, n)) for n in names):
        fail("collisions", "an existing name was written to")
    inputs_intact("collisions", folder, sums)
    summary.append(f"collisions: 10,000 names taken: exit {code}, \"{err.strip().splitlines()[-1]}\"")


def processes_naming(text):
    found = []
    for pid in os.listdir("/proc"):
        if not pid.isdigit():
            continue
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if text.encode() in f.read():
                    found.append(pid)
        except OSError:
            pass
    return found


def cancel_case(runner, root, fixtures, rng, points):
    folder = os.path.join(root, "cancel")
    sums = prepare(folder, fixtures, ["clip.mp4"])
    for _ in range(points):
        process = runner.start("convert.mp3", [os.path.join(folder, "clip.mp4")])
        # Until ffmpeg runs, then a little more.
        deadline = time.monotonic() + 60
        while not processes_naming(folder + "/.sorvane-") and process.poll() is None and time.monotonic() < deadline:
            time.sleep(0.02)
        time.sleep(rng.uniform(0, 0.5))
        process.send_signal(signal.SIGTERM)
        process.communicate(timeout=60)
        time.sleep(0.2)
        if process.returncode not in (143, 0):
            fail("cancel", f"SIGTERM ended the job with {process.returncode}, not 143")
        if processes_naming(folder):
            fail("cancel", f"processes left: {processes_naming(folder)}")
        if process.returncode == 143 and visible(folder) != ["clip.mp4"]:
            fail("cancel", f"results placed by a cancelled job: {visible(folder)}")
        if workspaces(folder):
            fail("cancel", f"workspaces left: {workspaces(folder)}")
        for n in set(visible(folder)) - {"clip.mp4"}:
            os.remove(os.path.join(folder, n))
        inputs_intact("cancel", folder, sums)
    summary.append(f"cancel: {points} SIGTERMs during ffmpeg: no process, result or workspace left")


def tray_case(args, fixtures, rng):
    """The tray application killed mid-job, in a private desktop session (tray_kill.sh)."""
    if not args.find_accessible:
        summary.append("tray: SKIPPED, no --find-accessible given")
        return
    here = os.path.dirname(os.path.abspath(__file__))
    session = os.path.join(here, "..", "e2e", "x_session.sh")
    result = subprocess.run([session, os.path.join(here, "tray_kill.sh"), args.sorvane, args.find_accessible,
                             os.path.join(fixtures, "document.pdf"), str(args.points), str(rng.randrange(32768))],
                            capture_output=True, text=True, timeout=120 + 60 * args.points)
    lines = [line for line in result.stdout.splitlines() if line.startswith("tray: ")]
    if result.returncode != 0 or not lines:
        failing = [line for line in result.stderr.splitlines() if line.startswith("FAIL")]
        fail("tray", failing[-1] if failing else f"tray_kill.sh ended with {result.returncode}: {result.stderr[-400:]}")
        return
    summary.append(lines[-1])


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sorvane", required=True)
    parser.add_argument("--points", type=int, default=20, help="kill points per job (default 20)")
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--find-accessible", default=None,
                        help="tests/e2e's find_accessible: runs the tray case (needs Xvfb and openbox)")
    parser.add_argument("--only", nargs="*", default=None,
                        help="cases to run: kill-pdf_png kill-merge_pdf kill-webp kill-jpeg kill-mp3 kill-compress "
                        "kill-office kill-pandoc kill-archive full readonly collisions cancel tray")
    args = parser.parse_args()
    seed = args.seed if args.seed is not None else random.randrange(1 << 30)
    rng = random.Random(seed)
    print(f"fault injection, seed {seed} (--seed {seed} repeats the kill points)", flush=True)

    root = tempfile.mkdtemp(prefix="sorvane-faults-")
    home = os.path.join(root, "home")
    fixtures = os.path.join(root, "fixtures")
    os.makedirs(home)
    os.makedirs(fixtures)
    args.sorvane = os.path.abspath(args.sorvane)
    runner = Runner(args.sorvane, home)
    try:
        pages = make_fixtures(fixtures)
        code, out, err = runner.run("images_pdf", pages)
        if code != 0:
            raise SystemExit(f"cannot make the PDF fixture: {err}")
        os.rename(out.strip(), os.path.join(fixtures, "document.pdf"))
        shutil.copy(os.path.join(fixtures, "document.pdf"), os.path.join(fixtures, "second.pdf"))
        cases = {
            "kill-pdf_png": lambda: kill_case(runner, root, fixtures, "pdf_png", "pdf_png", ["document.pdf"],
                                              args.points, rng),
            "kill-merge_pdf": lambda: kill_case(runner, root, fixtures, "merge_pdf", "merge_pdf",
                                                ["document.pdf", "second.pdf"], args.points, rng),
            "kill-webp": lambda: kill_case(runner, root, fixtures, "webp", "convert.webp", ["photo.png"],
                                           args.points, rng),
            "kill-jpeg": lambda: kill_case(runner, root, fixtures, "jpeg", "image_jpeg", ["photo.png"], args.points,
                                           rng),
            "kill-mp3": lambda: kill_case(runner, root, fixtures, "mp3", "convert.mp3", ["clip.mp4"], args.points,
                                          rng),
            "kill-compress": lambda: kill_case(runner, root, fixtures, "compress", "tool.compress", ["photo.png"],
                                               args.points, rng),
            "kill-office": lambda: kill_case(runner, root, fixtures, "office", "convert.pdf", ["report.docx"],
                                             args.points, rng),
            "kill-pandoc": lambda: kill_case(runner, root, fixtures, "pandoc", "convert.epub", ["notes.md"],
                                             args.points, rng),
            "kill-archive": lambda: kill_case(runner, root, fixtures, "archive", "convert.zip", ["pages.tar"],
                                              args.points, rng),
            "full": lambda: full_case(runner, root, fixtures),
            "readonly": lambda: readonly_case(runner, root, fixtures, rng, max(1, args.points // 4)),
            "collisions": lambda: collisions_case(runner, root, fixtures),
            "cancel": lambda: cancel_case(runner, root, fixtures, rng, max(1, args.points // 4)),
            "tray": lambda: tray_case(args, fixtures, rng),
        }
        for name, case in cases.items():
            if args.only is None or name in args.only:
                began = time.monotonic()
                case()
                print(f"-- {name} done in {time.monotonic() - began:.0f} s", flush=True)
    finally:
        for line in subprocess.run(["findmnt", "-rn", "-o", "TARGET"], capture_output=True,
                                   text=True).stdout.splitlines():
            if line.startswith(root):
                umount(line)
        shutil.rmtree(root, ignore_errors=True)
    print()
    for line in summary:
        print(line)
    if failures:
        print(f"\n{len(failures)} failures", file=sys.stderr)
        return 1
    print("\nno file lost")
    return 0


if __name__ == "__main__":
    sys.exit(main())
