#!/usr/bin/env python3
"""Checks that a Windows installation of Parvola carries a notice for every
program and DLL in it.

    tests/windows/check_notices.py INSTALLATION
    tests/windows/check_notices.py --install BUILD_DIR SCRATCH_DIR

INSTALLATION is the installed folder (what the installer made, or
`cmake --install`'s prefix). With --install, BUILD_DIR (a Windows build) is
first installed into SCRATCH_DIR, emptied beforehand, as CPack does; the
uninstaller, which only the installer writes, may then be missing.

THIRD-PARTY-NOTICES.txt lists each shipped file at the start of a line
(bin\\Qt6Core.dll), then, indented, what it holds, each line ending in
": " and the notice files that give the licence. Fails, naming each fault,
when a .exe or .dll has no entry or an empty one, when an entry names a file
that is not installed, when a notice file is missing or empty, or when
LICENSE.txt is not the Apache License 2.0.
"""

import shutil
import subprocess
import sys
from pathlib import Path, PureWindowsPath

SHIPPED_SUFFIXES = {".exe", ".dll"}
WRITTEN_BY_THE_INSTALLER = {"uninstall.exe"}


def installed_files(root):
    """Relative Windows paths, lowercased, of every file of the installation."""
    return {str(PureWindowsPath(*path.relative_to(root).parts)).lower(): path
            for path in root.rglob("*") if path.is_file()}


def entries(notices):
    """{shipped file (lowercased): [(what, [notice files])]} from the index."""
    found = {}
    current = None
    for number, line in enumerate(notices.read_text(encoding="utf-8").splitlines(), 1):
        if not line.strip():
            current = None
            continue
        if line.startswith("    ") and current is not None:
            what, separator, files = line.strip().rpartition(": ")
            if not separator:
                raise ValueError(f"line {number}: an entry without ': <notice files>': {line.strip()}")
            found[current].append((what, [name.strip() for name in files.split(",") if name.strip()]))
        elif not line.startswith(" ") and PureWindowsPath(line.strip()).suffix.lower() in SHIPPED_SUFFIXES:
            current = line.strip().lower()
            if current in found:
                raise ValueError(f"line {number}: {line.strip()} is listed twice")
            found[current] = []
        else:
            current = None
    return found


def check(root, staged=False):
    faults = []
    files = installed_files(root)
    notices = root / "THIRD-PARTY-NOTICES.txt"
    if not notices.is_file():
        return [f"no THIRD-PARTY-NOTICES.txt in {root}"]
    license_file = root / "LICENSE.txt"
    if not license_file.is_file() or "Apache License" not in license_file.read_text(errors="replace") \
            or "Version 2.0, January 2004" not in license_file.read_text(errors="replace"):
        faults.append("LICENSE.txt is missing or not the Apache License 2.0")
    try:
        listed = entries(notices)
    except ValueError as error:
        return [f"THIRD-PARTY-NOTICES.txt: {error}"]
    shipped = sorted(name for name in files if PureWindowsPath(name).suffix in SHIPPED_SUFFIXES)
    for name in shipped:
        if name not in listed:
            faults.append(f"{name} has no entry in THIRD-PARTY-NOTICES.txt")
        elif not listed[name]:
            faults.append(f"{name}: its entry in THIRD-PARTY-NOTICES.txt names nothing")
    for name, holds in sorted(listed.items()):
        if name not in files and not (staged and name in WRITTEN_BY_THE_INSTALLER):
            faults.append(f"THIRD-PARTY-NOTICES.txt lists {name}, which is not installed")
        for what, notice_files in holds:
            if not notice_files:
                faults.append(f"{name}: '{what}' names no notice file")
            for notice in notice_files:
                path = files.get(notice.lower())
                if path is None:
                    faults.append(f"{name}: the notice {notice} of '{what}' is not installed")
                elif path.stat().st_size == 0:
                    faults.append(f"{name}: the notice {notice} of '{what}' is empty")
    for name in shipped:
        print(f"  {name}: {len(listed.get(name, []))} notice(s)")
    return faults


def main(argv):
    if len(argv) == 4 and argv[1] == "--install":
        build, root = Path(argv[2]), Path(argv[3])
        shutil.rmtree(root, ignore_errors=True)
        result = subprocess.run(["cmake", "--install", str(build), "--prefix", str(root)],
                                capture_output=True, text=True)
        if result.returncode != 0:
            print(result.stdout + result.stderr, file=sys.stderr)
            print("check_notices: cmake --install failed", file=sys.stderr)
            return 1
    elif len(argv) == 2:
        root = Path(argv[1])
    else:
        print(__doc__, file=sys.stderr)
        return 2
    faults = check(root, staged=len(argv) == 4)
    for fault in faults:
        print(f"check_notices: {fault}", file=sys.stderr)
    if faults:
        return 1
    print(f"check_notices: every program and DLL of {root} has its notices")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
