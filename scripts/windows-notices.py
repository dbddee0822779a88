#!/usr/bin/env python3
"""Writes the notices of the Qt that the Windows installer ships.

    scripts/windows-notices.py [--source DIR] [--prefix DIR]

Reads Debian's qt6-base source (the one scripts/windows-qt.sh builds Qt for
Windows from; fetched into ~/.cache/parvola/notices when --source is not
given) and the Qt for Windows prefix (scripts/windows-qt.sh --check when
--prefix is not given): its stamp, the features it was configured with and
its DLLs, which still carry their symbols. Replaces
packaging/windows/notices/qt.txt and packaging/windows/notices/licenses/.

qt.txt says how that Qt was made and where its source is, and lists, for
each Qt DLL the installer ships, the third-party code inside it with its
licence; licenses/ holds the texts. Every qt_attribution.json of the source
is accounted for in COMPONENTS below: built into a shipped DLL (checked
against the DLL's symbols where it has one of its own, and against the
configured features), or left out for a stated reason. A component that
the table does not know, or whose evidence disagrees, stops the script: a
new Qt needs a look at what it bundles.

The notices are committed because CI imports a prebuilt Qt prefix and
never has this source; packaging_nsis.cmake refuses to package with a Qt
whose stamp differs from the one recorded here (by its SHA-256).
"""

import argparse
import hashlib
import json
import os
import re
import subprocess
import sys
from pathlib import Path

REPO = Path(__file__).resolve().parent.parent
NOTICES = REPO / "packaging" / "windows" / "notices"

# The Qt binaries the installer ships, below its bin folder, and the Qt
# module each one is.
SHIPPED = {
    "Qt6Core.dll": ("bin/Qt6Core.dll", "Qt Core"),
    "Qt6Gui.dll": ("bin/Qt6Gui.dll", "Qt GUI"),
    "Qt6Widgets.dll": ("bin/Qt6Widgets.dll", "Qt Widgets"),
    "Qt6Network.dll": ("bin/Qt6Network.dll", "Qt Network"),
    "qwindows.dll": ("plugins/platforms/qwindows.dll", "Qt's Windows platform plugin"),
    "qwindowsvistastyle.dll": ("plugins/styles/qwindowsvistastyle.dll", "Qt's Windows Vista style plugin"),
}
INSTALLED = {  # where each lands in the installation
    "Qt6Core.dll": "bin\\Qt6Core.dll",
    "Qt6Gui.dll": "bin\\Qt6Gui.dll",
    "Qt6Widgets.dll": "bin\\Qt6Widgets.dll",
    "Qt6Network.dll": "bin\\Qt6Network.dll",
    "qwindows.dll": "bin\\platforms\\qwindows.dll",
    "qwindowsvistastyle.dll": "bin\\styles\\qwindowsvistastyle.dll",
}


def built(dll, *, symbol=None, features=()):
    """Inside `dll`: it defines a symbol matching `symbol` (when given),
    and every feature in `features` is on ("!name": off)."""
    return {"dll": dll, "symbol": symbol, "features": features}


def left_out(reason, *, absent=None, features=(), source=None):
    """In no shipped DLL, because of `reason`; checked where it can be: no
    shipped DLL defines a symbol matching `absent`, the features hold, the
    source file source[0] matches the pattern source[1]."""
    return {"dll": None, "reason": reason, "absent": absent, "features": features, "source": source}


# Every qt_attribution.json entry of qt6-base 6.4.2, by Id.
COMPONENTS = {
    # Qt Core
    "blake2": built("Qt6Core.dll", symbol=r"blake2b_", features=("!system_libb2",)),
    "doubleconversion": built("Qt6Core.dll", symbol=r"double_conversion", features=("doubleconversion",
                                                                                    "!system_doubleconversion")),
    "easing": built("Qt6Core.dll", symbol=r"easeInOutQuad", features=("easingcurve",)),
    "md4": built("Qt6Core.dll", symbol=r"md4_context"),
    "md5": built("Qt6Core.dll", symbol=r"MD5Transform"),
    "sha1": built("Qt6Core.dll", symbol=r"sha1ProcessChunk"),
    "rfc6234": built("Qt6Core.dll", symbol=r"SHA384"),
    "sha3_endian": built("Qt6Core.dll", symbol=r"Keccak"),
    "sha3_keccak": built("Qt6Core.dll", symbol=r"Keccak"),
    "siphash": built("Qt6Core.dll", symbol=r"siphash"),
    "pcre2": built("Qt6Core.dll", symbol=r"pcre2_compile_16", features=("regularexpression", "!system_pcre2")),
    "pcre2-sljit": built("Qt6Core.dll", symbol=r"sljit_", features=("regularexpression", "!system_pcre2")),
    "tinycbor": built("Qt6Core.dll", symbol=r"cbor_encoder|QCborStreamWriter", features=("cborstreamwriter",)),
    "zlib": built("Qt6Core.dll", symbol=r"^z_deflate$", features=("!system_zlib",)),
    "unicode-character-database": built("Qt6Core.dll", symbol=r"QUnicodeTables"),
    "unicode-cldr": built("Qt6Core.dll", symbol=r"QLocaleData"),
    "forkfd": left_out("Unix only", absent=r"forkfd"),
    "qeventdispatcher_cf": left_out("macOS only", absent=r"QEventDispatcherCoreFoundation"),
    # Qt GUI
    "freetype": built("Qt6Gui.dll", symbol=r"^FT_Init_FreeType$", features=("freetype", "!system_freetype")),
    "freetype-bdf": built("Qt6Gui.dll", symbol=r"bdf_driver_class", features=("freetype", "!system_freetype")),
    "freetype-pcf": built("Qt6Gui.dll", symbol=r"pcf_driver_class", features=("freetype", "!system_freetype")),
    "freetype-zlib": left_out("Qt builds FreeType with FT_CONFIG_OPTION_SYSTEM_ZLIB: its gzip module uses Qt's "
                              "zlib in Qt6Core.dll, and FreeType's own copy of zlib is not compiled",
                              source=("src/3rdparty/freetype/CMakeLists.txt", r"\bFT_CONFIG_OPTION_SYSTEM_ZLIB\b")),
    "harfbuzz-ng": built("Qt6Gui.dll", symbol=r"^hb_buffer_create$", features=("harfbuzz", "!system_harfbuzz")),
    "libpng": built("Qt6Gui.dll", symbol=r"^png_create_read_struct$", features=("png", "!system_png")),
    "md4c": built("Qt6Gui.dll", symbol=r"^md_parse$", features=("textmarkdownreader", "!system_textmarkdownreader")),
    "icc-sRGB-color-profile": built("Qt6Gui.dll", features=("pdf",)),  # a resource of the PDF writer
    "grayraster": built("Qt6Gui.dll", symbol=r"qt_ft_grays_raster"),
    "smooth-scaling-algorithm": built("Qt6Gui.dll", symbol=r"qSmoothScaleImage"),
    "xserverhelper": built("Qt6Gui.dll", symbol=r"QRegion"),
    "aglfn": built("Qt6Gui.dll", symbol=r"QFontSubset"),  # qfontsubset_agl.cpp is part of qfontsubset.cpp
    "webgradients": built("Qt6Gui.dll", symbol=r"QGradient"),
    "opengl-headers": built("Qt6Gui.dll", features=("opengl",)),
    "opengl-es2-headers": left_out("only with OpenGL ES 2, which this Qt does not use", features=("!opengles2",)),
    "pixman": left_out("only on ARM with NEON"),
    "VulkanMemoryAllocator": left_out("Vulkan is off in this Qt", features=("!vulkan",)),
    "vulkan-xml-spec": left_out("Vulkan is off in this Qt", features=("!vulkan",)),
    "libjpeg": left_out("only in the qjpeg image plugin, which the installer does not ship",
                        absent=r"jpeg_CreateDecompress"),
    # Qt Network
    "psl": built("Qt6Network.dll", symbol=r"qIsEffectiveTLD", features=("topleveldomain",)),
    "libpsl": built("Qt6Network.dll", symbol=r"qIsEffectiveTLD", features=("topleveldomain",)),
    # Nothing the installer ships
    "extra-cmake-modules": left_out("part of Qt's build system"),
    "kwin": left_out("part of Qt's build system"),
    "android-native-style": left_out("Android only"),
    "android-gradle-wrapper": left_out("Android only, and removed from Debian's source"),
    "vera_font": left_out("WebAssembly only"),
    "dejayvu": left_out("WebAssembly only"),
    "xcb-xinput": left_out("the X11 platform plugin only"),
    "libdbus-1-headers": left_out("Qt D-Bus, which is off in this Qt", features=("!dbus",)),
    "cocoa-platform-plugin": left_out("macOS only"),
    "valgrind": left_out("Qt Test, which the installer does not ship"),
    "cycle": left_out("Qt Test, which the installer does not ship"),
    "linuxperf": left_out("Qt Test, which the installer does not ship"),
    "catch2": left_out("Qt's own tests"),
}


def fail(message):
    print(f"windows-notices: {message}", file=sys.stderr)
    sys.exit(1)


def run(*command):
    return subprocess.run(command, check=True, capture_output=True, text=True).stdout


def features_of(prefix):
    """QT_FEATURE_<name> -> bool, from the prefix's configuration headers."""
    features = {}
    for header in (prefix / "include").rglob("*config*.h"):
        if "bootstrapped" in header.name:  # the configuration of Qt's build tools, not of the DLLs
            continue
        for name, value in re.findall(r"#define QT_FEATURE_(\w+) (-?1)\b", header.read_text(errors="replace")):
            if features.setdefault(name, value == "1") != (value == "1"):
                fail(f"the prefix's headers disagree about the feature '{name}'")
    return features


def defined_symbols(dll):
    """The names the DLL defines (not the ones it imports)."""
    names = set()
    for line in run("x86_64-w64-mingw32-nm", "--defined-only", str(dll)).splitlines():
        parts = line.split()
        if len(parts) == 3 and parts[1] != "I":
            names.add(parts[2])
    return names


def attributions(source):
    """Every qt_attribution.json entry, with the folder it was found in."""
    entries = []
    for path in sorted(source.rglob("qt_attribution.json")):
        data = json.loads(path.read_text(), strict=False)
        for entry in data if isinstance(data, list) else [data]:
            entries.append((path.parent, entry))
    return entries


def license_text(folder, entry):
    files = entry.get("LicenseFiles") or ([entry["LicenseFile"]] if entry.get("LicenseFile") else [])
    texts = []
    for name in files:
        path = folder / name
        if not path.is_file():
            fail(f"{entry['Id']}: its licence file {path} is missing from the source")
        texts.append(path.read_text(errors="replace").rstrip() + "\n")
    if entry.get("CopyrightFile"):
        texts.insert(0, (folder / entry["CopyrightFile"]).read_text(errors="replace").rstrip() + "\n")
    if not texts:
        if "public domain" not in entry.get("License", "").lower():
            fail(f"{entry['Id']}: no licence file, and not in the public domain")
        texts.append("This code is in the public domain; no licence text applies.\n")
    return "\n".join(texts)


def write_component(folder, entry, dll_names):
    lines = [f"{entry['Name']}" + (f" {entry['Version']}" if entry.get("Version") else ""), ""]
    lines.append(f"Inside: {', '.join(INSTALLED[d] for d in dll_names)} (Qt {QT_UPSTREAM}, qt6-base "
                 f"{folder.relative_to(SOURCE)})")
    lines.append(f"Licence: {entry.get('License', '')}" + (f" ({entry['LicenseId']})" if entry.get("LicenseId") else ""))
    for key, label in (("Homepage", "Home page"), ("DownloadLocation", "Upstream source")):
        if entry.get(key):
            lines.append(f"{label}: {entry[key]}")
    if entry.get("Copyright"):
        lines.append("")
        lines.extend(entry["Copyright"].strip().splitlines())
    lines += ["", "-" * 72, "", license_text(folder, entry)]
    name = f"qt-{entry['Id']}.txt"
    (NOTICES / "licenses" / name).write_text("\n".join(lines).rstrip() + "\n")
    return name


def main():
    global SOURCE, QT_UPSTREAM
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--source", help="Debian's qt6-base source tree (default: fetched)")
    parser.add_argument("--prefix", help="the Qt for Windows prefix (default: scripts/windows-qt.sh --check)")
    args = parser.parse_args()

    try:
        prefix = Path(args.prefix or run(str(REPO / "scripts/windows-qt.sh"), "--check").strip())
    except subprocess.CalledProcessError:
        fail("no Qt for Windows is cached; scripts/windows-qt.sh builds it")
    if args.source:
        SOURCE = Path(args.source).resolve()
    else:
        cache = Path(os.environ.get("XDG_CACHE_HOME", Path.home() / ".cache")) / "parvola" / "notices"
        SOURCE = Path(run(str(REPO / "scripts/windows-qt.sh"), "--source", str(cache)).strip())
    stamp = (prefix / ".parvola-stamp").read_text().strip()
    debian_version = re.match(r"qt=(\S+)", stamp).group(1)
    QT_UPSTREAM = re.sub(r"\+.*", "", debian_version)
    changelog_version = run("dpkg-parsechangelog", "-l", str(SOURCE / "debian/changelog"), "-S", "Version").strip()
    if changelog_version != debian_version:
        fail(f"the source is qt6-base {changelog_version}, but the prefix was built from {debian_version}")
    options = re.search(r"options=(.*)$", stamp).group(1).split()
    compiler = re.search(r"compiler=(\S+)", stamp).group(1)

    features = features_of(prefix)
    symbols = {name: defined_symbols(prefix / path) for name, (path, _) in SHIPPED.items()}

    def features_hold(component, wanted):
        for feature in wanted:
            name = feature.lstrip("!")
            if name not in features:
                fail(f"{component}: the prefix does not configure the feature '{name}'")
            if features[name] != (not feature.startswith("!")):
                return False
        return True

    licences = NOTICES / "licenses"
    licences.mkdir(parents=True, exist_ok=True)
    for old in licences.glob("qt-*.txt"):
        old.unlink()
    for name in ("LGPL-3.0-only", "GPL-3.0-only"):
        text = (SOURCE / "LICENSES" / f"{name}.txt").read_text()
        (licences / f"Qt-{name}.txt").write_text(text)

    inside = {dll: [] for dll in SHIPPED}
    left = []
    seen = set()
    for folder, entry in attributions(SOURCE):
        component = entry["Id"]
        seen.add(component)
        rule = COMPONENTS.get(component)
        if rule is None:
            fail(f"{folder.relative_to(SOURCE)}: the component '{component}' is new; say in COMPONENTS whether a "
                 f"shipped DLL holds it")
        if rule["dll"] is None:
            if not features_hold(component, rule["features"]):
                fail(f"{component}: left out because of its features, but they are not as said")
            if rule["absent"]:
                for dll, names in symbols.items():
                    if any(re.search(rule["absent"], n) for n in names):
                        fail(f"{component}: said to be left out, but {dll} defines a symbol matching "
                             f"'{rule['absent']}'")
            if rule["source"] and not re.search(rule["source"][1], (SOURCE / rule["source"][0]).read_text()):
                fail(f"{component}: said to be left out, but {rule['source'][0]} no longer says so")
            left.append(f"{entry['Name']} ({component}): {rule['reason']}")
            continue
        if not features_hold(component, rule["features"]):
            fail(f"{component}: said to be in {rule['dll']}, but its features are not all on")
        if rule["symbol"] and not any(re.search(rule["symbol"], n) for n in symbols[rule["dll"]]):
            fail(f"{component}: said to be in {rule['dll']}, but no symbol there matches '{rule['symbol']}'")
        notice = write_component(folder, entry, [rule["dll"]])
        inside[rule["dll"]].append((entry, notice))
    for component in sorted(set(COMPONENTS) - seen):
        fail(f"COMPONENTS names '{component}', which no qt_attribution.json of the source has")

    series = [line.strip() for line in (SOURCE / "debian/patches/series").read_text().splitlines()
              if line.strip() and not line.startswith("#")]
    dsc = next(SOURCE.parent.glob(f"qt6-base_{debian_version.split(':')[-1]}.dsc"), None)
    sums = []
    if dsc:
        text = dsc.read_text()
        block = re.search(r"^Checksums-Sha256:\n((?: .*\n)+)", text, re.M)
        if block:
            sums = [line.split() for line in block.group(1).splitlines()]
    if not sums:
        fail(f"no .dsc with SHA-256 sums beside {SOURCE}")
    snapshot_version = debian_version.replace("+", "%2B")
    out = [
        "# Written by scripts/windows-notices.py; run it again after a change of Qt for Windows.",
        f"# Qt for Windows stamp (SHA-256): {hashlib.sha256(stamp.encode()).hexdigest()}",
        "",
        "Qt",
        "--",
        f"The Qt DLLs are Qt {QT_UPSTREAM}, by The Qt Company Ltd. and other contributors, used under the",
        "GNU Lesser General Public License version 3 (licenses\\Qt-LGPL-3.0-only.txt), which",
        "refers to the GNU General Public License version 3 (licenses\\Qt-GPL-3.0-only.txt).",
        "parvola.exe loads them as separate DLLs: you may replace them with your own build of",
        "the same Qt, or of a compatible one.",
        "",
        f"They were built from Debian's source package qt6-base, version {debian_version} (Qt",
        f"{QT_UPSTREAM} as Debian distributes it; \"+dfsg\": files that are not free software removed),",
        "with Debian's patches applied, in this order:",
        *[f"    {patch}" for patch in series],
        f"and built for Windows x86_64 with MinGW-w64 GCC ({compiler}) by Parvola's",
        "scripts/windows-qt.sh, configured with:",
        *[f"    {option}" for option in options],
        "",
        "The complete source is Debian's, in these files:",
        *[f"    {name}  ({size} bytes, SHA-256 {digest})" for digest, size, name in sums],
        "from:",
        f"    https://snapshot.debian.org/package/qt6-base/{snapshot_version}/",
        f"    https://sources.debian.org/src/qt6-base/{debian_version}/",
        f"    apt-get source qt6-base={debian_version}   (on Debian 12, with a deb-src entry)",
        "Parvola's maintainers also send it on request (see Parvola's home page).",
        "",
        "Besides Qt's own code, the Qt DLLs hold the third-party code listed with each DLL below.",
        "Each file in licenses\\ named qt-<component>.txt gives its origin, copyright and licence.",
        "Third-party code of Qt that none of these DLLs holds:",
        *[f"    {line}" for line in sorted(left)],
        "",
    ]
    for dll in SHIPPED:
        out.append(INSTALLED[dll])
        out.append(f"    {SHIPPED[dll][1]} {QT_UPSTREAM}, LGPL-3.0-only: licenses\\Qt-LGPL-3.0-only.txt, "
                   f"licenses\\Qt-GPL-3.0-only.txt")
        for entry, notice in sorted(inside[dll], key=lambda item: item[0]["Name"].lower()):
            licence = entry.get("LicenseId") or entry.get("License")
            version = f" {entry['Version']}" if entry.get("Version") else ""
            out.append(f"    {entry['Name']}{version}, {licence}: licenses\\{notice}")
        out.append("")
    (NOTICES / "qt.txt").write_text("\n".join(out))
    print(f"windows-notices: wrote {NOTICES.relative_to(REPO)}/qt.txt and "
          f"{len(list(licences.glob('qt-*.txt')))} component notices, for qt6-base {debian_version}")


if __name__ == "__main__":
    main()
