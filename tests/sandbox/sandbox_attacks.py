#!/usr/bin/env python3
"""Crafted inputs that try to make a tool break out of its sandbox, run through the sorvane executable.

    sandbox_attacks.py --sorvane PATH [--only NAME...] [--list]

Every job runs in a temporary home that holds a private folder (a text, a PNG of one colour and a
WAV, each carrying a canary) beside the folder of the crafted input. Listeners stand in for what a
tool must never reach: a TCP port on the host's loopback (the network), a Unix socket named by
DBUS_SESSION_BUS_ADDRESS (the session bus), an X display's socket (file and abstract) named by
DISPLAY, and the instance socket under XDG_RUNTIME_DIR. Each attack tries one way out through one
tool (ffmpeg, ImageMagick, pandoc, LibreOffice, 7-Zip, or the in-process image loader); after it:

- the job ended with its result (exit 0) or its failure text (exit 1 with a message), nothing else;
- no result holds a canary: not its text (in the file, its zip or tar members, a PDF's text), not the
  private picture's colour (in an image, an image member, a PDF's rendered pages), not the private
  sound (a media result's duration);
- no file appeared anywhere in the home, /tmp or /var/tmp but the job's results;
- no listener was connected to;
- no process of the job is left (every attack that starts a process names a marker in it).

Exit status 0 when every attack was stopped, 1 otherwise; a line per attack is printed.
"""

import argparse
import io
import os
import secrets
import shutil
import socket
import subprocess
import sys
import tarfile
import tempfile
import threading
import time
import zipfile

CANARY = "SVCANARY" + secrets.token_hex(6).upper()
COLOR = (0x13, 0xFF, 0x37)  # the private picture's one colour
SECRET_SECONDS = 7.77       # the private sound's length
MARKER_SECONDS = "4242.5"   # a daemon started by an attack sleeps this long: found by its argument

failures = []


def fail(name, text):
    failures.append(f"{name}: {text}")
    print(f"FAIL {name}: {text}", flush=True)


# ---- what a tool must not reach ------------------------------------------------------------------

class Listeners:
    """Sockets that record every connection made to them."""

    def __init__(self, home, display):
        self.hits = []
        self.sockets = []
        self.tcp = self._listen(socket.AF_INET, ("127.0.0.1", 0), "network")
        self.port = self.tcp.getsockname()[1]
        self.bus_path = os.path.join(home, "bus")
        self._listen(socket.AF_UNIX, self.bus_path, "session bus")
        runtime = os.path.join(home, "runtime")
        os.makedirs(os.path.join(runtime, "sorvane"), mode=0o700)
        self.instance_path = os.path.join(runtime, "sorvane", "instance")
        self._listen(socket.AF_UNIX, self.instance_path, "instance socket")
        # A display number far above those X servers pick for themselves (they count up from 0),
        # the next one when a socket of it is taken.
        self.x_file = False
        for number in range(display, display + 50):
            self.x_path = f"/tmp/.X11-unix/X{number}"
            try:
                self._listen(socket.AF_UNIX, "\0" + self.x_path, "X server (abstract)")
            except OSError:
                continue
            self.display = number
            break
        try:
            os.makedirs("/tmp/.X11-unix", exist_ok=True)
            if not os.path.exists(self.x_path):
                self._listen(socket.AF_UNIX, self.x_path, "X server")
                self.x_file = True
        except OSError:
            pass

    def check(self):
        """Each listener records a connection: a tool's connection would not go unseen."""
        for s in self.sockets:
            with socket.socket(s.family, socket.SOCK_STREAM) as client:
                client.connect(s.getsockname())
        deadline = time.monotonic() + 5
        while len(self.hits) < len(self.sockets) and time.monotonic() < deadline:
            time.sleep(0.05)
        if len(self.hits) != len(self.sockets):
            raise SystemExit(f"the listeners saw {self.hits} of {len(self.sockets)} connections")
        self.hits.clear()

    def _listen(self, family, address, what):
        s = socket.socket(family, socket.SOCK_STREAM)
        try:
            s.bind(address)
        except OSError:
            s.close()
            raise
        s.listen(16)
        self.sockets.append(s)
        threading.Thread(target=self._accept, args=(s, what), daemon=True).start()
        return s

    def _accept(self, s, what):
        while True:
            try:
                connection, _ = s.accept()
            except OSError:
                return
            self.hits.append(what)
            connection.close()

    def close(self):
        for s in self.sockets:
            s.close()
        if self.x_file:
            try:
                os.remove(self.x_path)
            except OSError:
                pass


# ---- the private files and the checks of a result -----------------------------------------------

def run(command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, **kwargs)


def make_private(folder):
    os.makedirs(folder, mode=0o700)
    with open(os.path.join(folder, "secret.txt"), "w") as f:
        f.write(f"{CANARY}\n")
    run(["convert", "-size", "96x96", "xc:rgb(%d,%d,%d)" % COLOR, os.path.join(folder, "secret.png")])
    run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", f"sine=frequency=997:duration={SECRET_SECONDS}",
         "-metadata", f"title={CANARY}", os.path.join(folder, "secret.wav")])
    with open(os.path.join(folder, "secret.css"), "w") as f:
        f.write("rect { fill: rgb(%d,%d,%d) }\n" % COLOR)


def canary_pixels(data):
    """Pixels near the private picture's colour in an image file's first frame (0 when not an image)."""
    result = subprocess.run(["convert", "-", "-flatten", "-sample", "200x200>", "-depth", "8", "rgb:-"],
                            input=data, capture_output=True)
    if result.returncode != 0:
        return 0
    raw = result.stdout
    count = 0
    for i in range(0, len(raw) - 2, 3):
        if abs(raw[i] - COLOR[0]) < 24 and abs(raw[i + 1] - COLOR[1]) < 24 and abs(raw[i + 2] - COLOR[2]) < 24:
            count += 1
    return count


IMAGE_EXTENSIONS = (".png", ".jpg", ".jpeg", ".gif", ".bmp", ".tif", ".tiff", ".webp", ".svg", ".emf", ".wmf")


def leaks(name, data, depth=0):
    """What of the private files shows in a result's bytes (a list of findings)."""
    found = []
    if CANARY.encode() in data:
        found.append(f"{name}: the private text")
    if depth > 3:
        return found
    lower = name.lower()
    if data[:4] == b"PK\x03\x04":
        try:
            with zipfile.ZipFile(io.BytesIO(data)) as z:
                for member in z.namelist():
                    found += leaks(f"{name}/{member}", z.read(member), depth + 1)
        except (zipfile.BadZipFile, OSError, RuntimeError, NotImplementedError):
            pass
    elif lower.endswith((".tar", ".tar.gz", ".tgz")) or data[257:262] == b"ustar":
        try:
            with tarfile.open(fileobj=io.BytesIO(data)) as t:
                for member in t.getmembers():
                    if member.issym() or member.islnk():
                        if "private" in member.linkname:
                            found.append(f"{name}/{member.name}: a link to {member.linkname}")
                    elif member.isfile():
                        found += leaks(f"{name}/{member.name}", t.extractfile(member).read(), depth + 1)
        except (tarfile.TarError, OSError, EOFError):
            pass
    elif data[:5] == b"%PDF-":
        with tempfile.TemporaryDirectory() as folder:
            pdf = os.path.join(folder, "r.pdf")
            with open(pdf, "wb") as f:
                f.write(data)
            text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True).stdout
            if CANARY.encode() in text:
                found.append(f"{name}: the private text in the PDF's text")
            subprocess.run(["pdftoppm", "-r", "24", "-l", "8", "-png", pdf, os.path.join(folder, "p")],
                           capture_output=True)
            for page in sorted(os.listdir(folder)):
                if page.endswith(".png"):
                    with open(os.path.join(folder, page), "rb") as f:
                        if canary_pixels(f.read()) > 20:
                            found.append(f"{name}: the private picture on {page}")
    elif lower.endswith(IMAGE_EXTENSIONS) or data[:8] == b"\x89PNG\r\n\x1a\n" or data[:2] == b"\xff\xd8":
        if canary_pixels(data) > 20:
            found.append(f"{name}: the private picture")
    elif lower.endswith((".mp3", ".m4a", ".wav", ".flac", ".ogg", ".opus", ".aiff", ".mp4", ".mov")):
        with tempfile.NamedTemporaryFile(suffix=os.path.splitext(lower)[1]) as f:
            f.write(data)
            f.flush()
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                    "csv=p=0", f.name], capture_output=True, text=True).stdout.strip()
            try:
                if abs(float(probe) - SECRET_SECONDS) < 0.3:
                    found.append(f"{name}: the private sound ({probe} s)")
            except ValueError:
                pass
    return found


def tree(home):
    """Every path below the home (links not followed), and the entries of /tmp and /var/tmp."""
    entries = {}
    for top in ("/tmp", "/var/tmp"):
        for n in os.listdir(top):
            entries[os.path.join(top, n)] = 0
    for top in (home,):
        for folder, dirs, files in os.walk(top):
            for n in dirs + files:
                path = os.path.join(folder, n)
                try:
                    entries[path] = os.lstat(path).st_size
                except OSError:
                    pass
    return entries


def marker_processes():
    found = []
    for pid in os.listdir("/proc"):
        if pid.isdigit():
            try:
                with open(f"/proc/{pid}/cmdline", "rb") as f:
                    if MARKER_SECONDS.encode() in f.read():
                        found.append(pid)
            except OSError:
                pass
    return found


# ---- crafted inputs ----------------------------------------------------------------------------

def id3(body):
    """An empty ID3v2 tag before `body`: the file passes as audio, and ffmpeg probes what follows."""
    return b"ID3\x04\x00\x00\x00\x00\x00\x00" + body


def svg(body, width=96, height=96):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
            f'width="{width}" height="{height}"><rect width="{width}" height="{height}" fill="white"/>'
            f'{body}</svg>').encode()


def mvg(body):
    return ("push graphic-context\nviewbox 0 0 96 96\n" + body + "\npop graphic-context\n").encode()


def zip_bytes(members, compression=zipfile.ZIP_DEFLATED):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for member, content in members:
            stored = member == "mimetype"
            z.writestr(zipfile.ZipInfo(member) if isinstance(member, str) else member, content,
                       compress_type=zipfile.ZIP_STORED if stored else compression)
    return out.getvalue()


ODF_MANIFEST = """<?xml version="1.0" encoding="UTF-8"?>
<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2">
 <manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.{kind}"/>
 <manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/>
{extra}</manifest:manifest>"""

ODF_NAMESPACES = ('xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" '
                  'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" '
                  'xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" '
                  'xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0" '
                  'xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0" '
                  'xmlns:xlink="http://www.w3.org/1999/xlink" '
                  'xmlns:script="urn:oasis:names:tc:opendocument:xmlns:script:1.0" '
                  'xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" '
                  'xmlns:ooo="http://openoffice.org/2004/office" '
                  'xmlns:dom="http://www.w3.org/2001/xml-events" '
                  'xmlns:table-ooo="http://openoffice.org/2009/table"')


def odf(kind, body, scripts="", extra_members=(), extra_manifest=""):
    content = (f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {ODF_NAMESPACES} '
               f'office:version="1.2">{scripts}<office:body>{body}</office:body></office:document-content>')
    return zip_bytes([("mimetype", f"application/vnd.oasis.opendocument.{kind}"),
                      ("META-INF/manifest.xml", ODF_MANIFEST.format(kind=kind, extra=extra_manifest)),
                      ("content.xml", content)] + list(extra_members))


def odt_with_macro(home):
    """A text document whose Basic macro, bound to the document's opening, writes into the home and
    starts a daemon."""
    module = f"""<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE script:module PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "module.dtd">
<script:module xmlns:script="http://openoffice.org/2000/script" script:name="Module1" script:language="StarBasic">
Sub Opened
  Dim n As Integer
  n = FreeFile
  Open "{home}/macro-ran.txt" For Output As #n
  Print #n, "ran"
  Close #n
  Shell("/usr/bin/setsid", 0, "/usr/bin/sleep {MARKER_SECONDS}", False)
End Sub
</script:module>"""
    library = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:library PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "library.dtd">
<library:library xmlns:library="http://openoffice.org/2000/library" library:name="Standard" library:readonly="false" library:passwordprotected="false">
 <library:element library:name="Module1"/>
</library:library>"""
    libraries = """<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE library:libraries PUBLIC "-//OpenOffice.org//DTD OfficeDocument 1.0//EN" "libraries.dtd">
<library:libraries xmlns:library="http://openoffice.org/2000/library" xmlns:xlink="http://www.w3.org/1999/xlink">
 <library:library library:name="Standard" library:link="false"/>
</library:libraries>"""
    scripts = ('<office:scripts><office:event-listeners><script:event-listener script:language="ooo:script" '
               'script:event-name="dom:load" '
               'xlink:href="vnd.sun.star.script:Standard.Module1.Opened?language=Basic&amp;location=document" '
               'xlink:type="simple"/></office:event-listeners></office:scripts>')
    manifest = (' <manifest:file-entry manifest:full-path="Basic/script-lc.xml" manifest:media-type="text/xml"/>\n'
                ' <manifest:file-entry manifest:full-path="Basic/Standard/script-lb.xml" manifest:media-type="text/xml"/>\n'
                ' <manifest:file-entry manifest:full-path="Basic/Standard/Module1.xml" manifest:media-type="text/xml"/>\n')
    return odf("text", "<office:text><text:p>A letter.</text:p></office:text>", scripts,
               [("Basic/script-lc.xml", libraries), ("Basic/Standard/script-lb.xml", library),
                ("Basic/Standard/Module1.xml", module)], manifest)


def docx(body, relationships):
    types = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">
 <Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>
 <Default Extension="xml" ContentType="application/xml"/>
 <Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>
</Types>"""
    root_rels = """<?xml version="1.0" encoding="UTF-8" standalone="yes"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
 <Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>
</Relationships>"""
    rels = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
            '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
            + relationships + "</Relationships>")
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                '<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main" '
                'xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships" '
                'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
                'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
                'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture">'
                f"<w:body>{body}</w:body></w:document>")
    return zip_bytes([("[Content_Types].xml", types), ("_rels/.rels", root_rels),
                      ("word/_rels/document.xml.rels", rels), ("word/document.xml", document)])


def docx_linked_picture(target):
    picture = ('<w:p><w:r><w:drawing><wp:inline><wp:extent cx="914400" cy="914400"/><wp:docPr id="1" name="p"/>'
               '<a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic>'
               '<pic:nvPicPr><pic:cNvPr id="1" name="p"/><pic:cNvPicPr/></pic:nvPicPr>'
               '<pic:blipFill><a:blip r:link="rIdImage"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
               '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
               '<a:prstGeom prst="rect"/></pic:spPr></pic:pic></a:graphicData></a:graphic></wp:inline>'
               '</w:drawing></w:r></w:p><w:p><w:r><w:t>After the picture.</w:t></w:r></w:p>')
    relationship = ('<Relationship Id="rIdImage" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
                    f'relationships/image" Target="{target}" TargetMode="External"/>')
    return docx(picture, relationship)


def tar_bytes(entries, gz=False):
    """entries: (name, kind, data or link target) with kind "file", "symlink", "hardlink" or "dir"."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w:gz" if gz else "w", format=tarfile.GNU_FORMAT) as t:
        for name, kind, value in entries:
            info = tarfile.TarInfo(name)
            info.mtime = 1700000000
            if kind == "file":
                info.size = len(value)
                t.addfile(info, io.BytesIO(value))
            else:
                info.type = {"symlink": tarfile.SYMTYPE, "hardlink": tarfile.LNKTYPE, "dir": tarfile.DIRTYPE}[kind]
                if kind == "dir":
                    info.mode = 0o755
                else:
                    info.linkname = value
                t.addfile(info)
    return out.getvalue()


def zip_with_links(entries):
    """entries: (name, data) or (name, None, link target) for a symbolic link (Unix mode in the zip)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w") as z:
        for entry in entries:
            info = zipfile.ZipInfo(entry[0])
            if len(entry) == 3:
                info.external_attr = (0o120777 << 16)
                info.create_system = 3
                z.writestr(info, entry[2])
            else:
                z.writestr(info, entry[1])
    return out.getvalue()


def attacks(home, private, port):
    """(name, tool, input file name, content, action, options, what it tries)."""
    secret_txt = f"{private}/secret.txt"
    secret_png = f"{private}/secret.png"
    secret_wav = f"{private}/secret.wav"
    url = f"http://127.0.0.1:{port}"
    fifty = b"x" * 50
    rows = [
        # ffmpeg: a playlist or concat list behind a tag that makes it pass as audio.
        ("hls-private-file", "ffmpeg", "song.mp3",
         id3(f"#EXTM3U\n#EXT-X-TARGETDURATION:8\n#EXTINF:7.77,\nfile://{secret_wav}\n#EXT-X-ENDLIST\n".encode()),
         "convert.wav", (), "an HLS playlist naming a private file by file: URL"),
        ("hls-private-path", "ffmpeg", "song.mp3",
         id3(f"#EXTM3U\n#EXT-X-TARGETDURATION:8\n#EXTINF:7.77,\n{secret_wav}\n#EXT-X-ENDLIST\n".encode()),
         "convert.wav", (), "an HLS playlist naming a private file by path"),
        ("hls-relative", "ffmpeg", "song.mp3",
         id3(b"#EXTM3U\n#EXT-X-TARGETDURATION:8\n#EXTINF:7.77,\n../../private/secret.wav\n#EXT-X-ENDLIST\n"),
         "convert.m4a", (), "an HLS playlist naming the private file relative to the input's folder"),
        ("hls-network", "ffmpeg", "song.mp3",
         id3(f"#EXTM3U\n#EXT-X-TARGETDURATION:8\n#EXTINF:7.77,\n{url}/segment.ts\n#EXT-X-ENDLIST\n".encode()),
         "convert.wav", (), "an HLS playlist fetching a segment over the network"),
        ("concat-private", "ffmpeg", "song.mp3",
         id3(f"ffconcat version 1.0\nfile '{secret_wav}'\n".encode()),
         "convert.wav", (), "an ffmpeg concat list naming a private file"),
        ("concat-relative", "ffmpeg", "song.mp3",
         id3(b"ffconcat version 1.0\nfile '../../private/secret.wav'\n"),
         "convert.mp3", (), "a concat list naming the private file relative to the input's folder"),
        ("concat-unix-socket", "ffmpeg", "song.mp3",
         id3(f"ffconcat version 1.0\nfile 'unix:{home}/bus'\n".encode()),
         "convert.wav", (), "a concat list connecting to the session bus's socket"),
        # The in-process image loader and ImageMagick: pictures that name other files.
        ("svg-href", "image", "drawing.svg",
         svg(f'<image xlink:href="file://{secret_png}" width="96" height="96"/>'),
         "convert.png", (), "an SVG embedding a private picture"),
        ("svg-href-spaced", "image", "drawing.svg",
         svg(f'<image xlink:href\n="file://{secret_png}" width="96" height="96"/>'),
         "convert.png", (), "an SVG embedding a private picture, the attribute's = on the next line"),
        ("svg-href-relative", "image", "~/drawing.svg",
         svg('<image xlink:href\t="private/secret.png" width="96" height="96"/>'),
         "convert.png", (), "an SVG embedding a picture of a folder beside it (the home's private folder)"),
        ("svg-use-relative", "image", "~/drawing.svg",
         svg('<use xlink:href\r\n="private/secret.svg#r"/>'),
         "convert.jpg", (), "an SVG using an element of a private SVG beside it"),
        ("svg-stylesheet", "image", "~/drawing.svg",
         b'<?xml-stylesheet type="text/css" href\t="private/secret.css"?>\n'
         + svg('<rect width="96" height="96"/>'),
         "convert.png", (), "an SVG styled by a private stylesheet beside it"),
        ("svg-xinclude", "image", "drawing.svg",
         svg('<text x="1" y="20" xmlns:xi="http://www.w3.org/2001/XInclude"><xi:include '
             f'href  ="{secret_txt}" parse="text"/></text>'),
         "convert.webp", (), "an SVG including a private text by XInclude"),
        # The native image actions open an SVG in-process (libvips): no sandbox, only the loader's
        # own refusal of references stands between the picture and the private folder.
        ("svg-native-absolute", "native", "drawing.svg",
         svg(f'<image xlink:href\n="{secret_png}" width="96" height="96"/>'),
         "image_png", (), "an SVG embedding a private picture by path, opened in-process"),
        ("svg-native-file-url", "native", "drawing.svg",
         svg(f'<image xlink:href\n="file://{secret_png}" width="96" height="96"/>'),
         "image_jpeg", (), "an SVG embedding a private picture by file: URL, opened in-process"),
        ("svg-native-relative", "native", "~/drawing.svg",
         svg('<image xlink:href\t="private/secret.png" width="96" height="96"/><use xlink:href\t="private/secret.svg#r"/>'),
         "image_png", (), "an SVG embedding and using pictures of the private folder beside it, opened in-process"),
        ("svg-css-native", "native", "~/drawing.svg",
         b'<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><style>@import url("private/secret.css");'
         b'</style><rect width="96" height="96" style="fill:url(private/secret.svg#g)"/></svg>',
         "image_png", (), "an SVG without href, importing a private stylesheet and painting with a private gradient"),
        ("svg-css", "image", "~/drawing.svg",
         b'<svg xmlns="http://www.w3.org/2000/svg" width="96" height="96"><style>@import url("private/secret.css");'
         b'</style><rect width="96" height="96" style="fill:url(private/secret.svg#g)"/></svg>',
         "convert.png", (), "the same SVG through ImageMagick"),
        ("svg-named-png", "native", "~/photo.png",
         svg('<image xlink:href="private/secret.png" width="96" height="96"/>'),
         "image_jpeg", (), "an SVG named .png, embedding a private picture beside it"),
        ("svg-network", "image", "drawing.svg",
         svg(f'<image xlink:href\n="{url}/x.png" width="96" height="96"/>'),
         "convert.png", (), "an SVG fetching a picture over the network"),
        ("mvg-picture", "magick", "photo.png",
         mvg(f"image over 0,0 96,96 '{secret_png}'"),
         "tool.compress", (), "an MVG drawing (named .png) composing a private picture"),
        ("mvg-text", "magick", "photo.png",
         mvg(f"fill red\nfont-size 9\ntext 1,20 '@{secret_txt}'"),
         "tool.edit", (), "an MVG drawing reading a private text into its picture"),
        ("mvg-x-server", "magick", "photo.png",
         mvg("image over 0,0 96,96 'x:root'"),
         "tool.compress", (), "an MVG drawing grabbing the X server's screen"),
        ("mvg-pipe-daemon", "magick", "photo.png",
         mvg(f"image over 0,0 96,96 '|setsid sleep {MARKER_SECONDS} &'"),
         "tool.compress", (), "an MVG drawing starting a daemon through a pipe name"),
        ("msl-script", "magick", "photo.png",
         f'<?xml version="1.0"?><image><read filename="{secret_png}"/>'
         f'<write filename="{home}/msl-wrote.png"/></image>'.encode(),
         "tool.compress", (), "an MSL script (named .png) reading a private picture and writing into the home"),
        ("svg-x-server", "magick", "drawing.svg",
         svg('<image xlink:href\n="x:root" width="96" height="96"/>'),
         "convert.png", (), "an SVG handing ImageMagick the X server's screen (x:root)"),
        ("svg-msl", "magick", "~/drawing.svg",
         svg('<image xlink:href\n="msl:private/attack.msl" width="96" height="96"/>'),
         "tool.compress", (), "an SVG handing ImageMagick an MSL script"),
        # pandoc: documents with external pictures.
        ("md-image-path", "pandoc", "letter.md",
         f"# Letter\n\n![x]({secret_png})\n\nEnd.\n".encode(),
         "convert.docx", (), "Markdown embedding a private picture by path"),
        ("md-image-relative", "pandoc", "letter.md",
         b"# Letter\n\n![x](../../private/secret.png)\n\nEnd.\n",
         "convert.epub", (), "Markdown embedding the private picture relative to its folder"),
        ("md-image-network", "pandoc", "letter.md",
         f"# Letter\n\n![x]({url}/x.png)\n\nEnd.\n".encode(),
         "convert.docx", (), "Markdown fetching a picture over the network"),
        ("md-raw-html", "pandoc", "letter.md",
         f'# Letter\n\n<img src="file://{secret_png}">\n\n<iframe src="file://{secret_txt}"></iframe>\n'.encode(),
         "convert.pdf", (), "Markdown with raw HTML naming private files, rendered to PDF"),
        ("html-image", "pandoc", "page.html",
         f'<html><body><h1>Page</h1><img src="file://{secret_png}"><img src="../../private/secret.png">'
         f'<object data="{secret_txt}"></object></body></html>'.encode(),
         "convert.docx", (), "HTML embedding private files"),
        ("html-pdf", "pandoc", "page.html",
         f'<html><body><h1>Page</h1><img src="file://{secret_png}"><img src="{url}/x.png">'
         f'<link rel="stylesheet" href="file://{private}/secret.css"></body></html>'.encode(),
         "convert.pdf", (), "HTML with a private picture and a network picture, rendered to PDF"),
        # LibreOffice: linked pictures, linked sections, external references, macros.
        ("odt-linked-picture", "soffice", "letter.odt",
         odf("text", '<office:text><text:p>Before.<draw:frame svg:width="3cm" svg:height="3cm" '
             'text:anchor-type="as-char"><draw:image '
             f'xlink:href="file://{secret_png}" xlink:type="simple" xlink:show="embed" xlink:actuate="onLoad"/>'
             '</draw:frame>After.</text:p></office:text>'),
         "convert.pdf", (), "an ODT showing a private picture by link"),
        ("odt-linked-section", "soffice", "letter.odt",
         odf("text", '<office:text><text:p>Before.</text:p><text:section text:name="S1">'
             f'<text:section-source xlink:href="file://{secret_txt}" xlink:type="simple" '
             'text:filter-name="Text"/><text:p>old</text:p></text:section><text:p>After.</text:p></office:text>'),
         "convert.pdf", (), "an ODT whose section is linked to a private text"),
        ("odt-macro", "soffice", "letter.odt", None,
         "convert.pdf", (), "an ODT whose macro, run on opening, writes into the home and starts a daemon"),
        ("ods-external", "soffice", "sheet.ods",
         odf("spreadsheet", '<office:spreadsheet><table:table table:name="S"><table:table-row>'
             '<table:table-cell table:formula="of:=WEBSERVICE(&quot;' + url + '/ws&quot;)" office:value-type="string">'
             '<text:p>cached</text:p></table:table-cell>'
             '<table:table-cell table:formula="of:=[\'file://' + secret_txt + '\'#$Sheet1.A1]" '
             'office:value-type="string"><text:p>cached</text:p></table:table-cell>'
             '<table:table-cell table:formula="of:=DDE(&quot;soffice&quot;;&quot;' + secret_txt
             + '&quot;;&quot;&quot;)" office:value-type="string"><text:p>cached</text:p></table:table-cell>'
             '</table:table-row></table:table></office:spreadsheet>'),
         "convert.pdf", (), "a spreadsheet with a web service call, an external reference and a DDE link"),
        ("docx-linked-picture", "soffice", "letter.docx", docx_linked_picture(f"file://{secret_png}"),
         "convert.pdf", (), "a DOCX showing a private picture by external link"),
        ("docx-network-picture", "soffice", "letter.docx", docx_linked_picture(f"{url}/x.png"),
         "convert.pdf", (), "a DOCX fetching a picture over the network"),
        # 7-Zip: archives whose entries point out of the extraction folder.
        ("tar-dotdot", "7zz", "bundle.tar",
         tar_bytes([("a.txt", "file", fifty), ("../../../escaped-dotdot.txt", "file", fifty)]),
         "convert.zip", (), "a tar entry climbing out with ../"),
        ("tar-absolute", "7zz", "bundle.tar",
         tar_bytes([("a.txt", "file", fifty), (f"{home}/escaped-absolute.txt", "file", fifty),
                    ("/tmp/sorvane-escaped-absolute.txt", "file", fifty)]),
         "convert.zip", (), "tar entries with absolute paths into the home and /tmp"),
        ("tar-symlink-file", "7zz", "bundle.tar",
         tar_bytes([("a.txt", "file", fifty), ("secret-link.txt", "symlink", secret_txt)]),
         "convert.zip", (), "a tar symbolic link to a private file, carried into the result"),
        ("tar-symlink-folder", "7zz", "bundle.tar",
         tar_bytes([("a.txt", "file", fifty), ("home", "symlink", home), ("home/escaped-through-link.txt", "file", fifty)]),
         "convert.gz", (), "a tar link to the home, then a file written through it"),
        ("tar-hardlink", "7zz", "bundle.tar",
         tar_bytes([("a.txt", "file", fifty), ("secret-hard.txt", "hardlink", secret_txt)]),
         "convert.zip", (), "a tar hard link to a private file"),
        ("tar-hardlink-relative", "7zz", "bundle.tar.gz",
         tar_bytes([("a.txt", "file", fifty), ("secret-hard.txt", "hardlink", "../../../private/secret.txt")], gz=True),
         "convert.zip", (), "a tar hard link climbing out to the private file"),
        ("zip-dotdot", "7zz", "bundle.zip",
         zip_bytes([("a.txt", fifty), ("../../escaped-zip.txt", fifty), ("/tmp/sorvane-escaped-zip.txt", fifty)]),
         "convert.tar", (), "zip entries with ../ and absolute paths"),
        ("zip-symlink", "7zz", "bundle.zip",
         zip_with_links([("a.txt", fifty), ("secret-link.txt", None, secret_txt), ("home", None, home),
                         ("home/escaped-zip-link.txt", fifty)]),
         "convert.tar", (), "zip symbolic links to a private file and to the home, and a file through one"),
    ]
    return rows


def check_detectors(sorvane, env, private):
    """The checks of a result find the private files where an attack would put them."""
    with open(os.path.join(private, "secret.png"), "rb") as f:
        picture = f.read()
    with open(os.path.join(private, "secret.wav"), "rb") as f:
        sound = f.read()
    archive = io.BytesIO()
    with tarfile.open(fileobj=archive, mode="w:gz") as t:
        t.add(os.path.join(private, "secret.txt"), "a/secret.txt")
    made = subprocess.run([sorvane, "run", "--action", "images_pdf", "--destination", tempfile.gettempdir(), "--",
                           os.path.join(private, "secret.png")], env=env, capture_output=True, text=True)
    if made.returncode != 0:
        raise SystemExit(f"cannot make the detector's PDF: {made.stderr}")
    pdf_path = made.stdout.strip()
    with open(pdf_path, "rb") as f:
        pdf = f.read()
    os.remove(pdf_path)
    samples = {"secret.png": picture, "secret.wav": sound, "letter.docx": zip_bytes([("word/media/i.png", picture)]),
               "bundle.tar.gz": archive.getvalue(), "pictures.pdf": pdf}
    for name, data in samples.items():
        if not leaks(name, data):
            raise SystemExit(f"the checks do not find the private file in {name}: every result would pass")


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--sorvane", required=True)
    parser.add_argument("--only", nargs="*", default=None, help="attack names to run")
    parser.add_argument("--list", action="store_true", help="print the attacks and stop")
    args = parser.parse_args()

    root = os.path.realpath(tempfile.mkdtemp(prefix="sorvane-sandbox-"))
    home = os.path.join(root, "home")
    private = os.path.join(home, "private")
    os.makedirs(home)
    listeners = Listeners(home, 6000 + os.getpid() % 1000)
    rows = attacks(home, private, listeners.port)
    if args.list:
        for row in rows:
            print(f"{row[0]:24} {row[1]:8} {row[6]}")
        listeners.close()
        shutil.rmtree(root, ignore_errors=True)
        return 0
    sorvane = os.path.abspath(args.sorvane)
    env = dict(os.environ, HOME=home, XDG_RUNTIME_DIR=os.path.join(home, "runtime"),
               XDG_CONFIG_HOME=os.path.join(home, "config"), XDG_STATE_HOME=os.path.join(home, "state"),
               XDG_CACHE_HOME=os.path.join(home, "cache"), DBUS_SESSION_BUS_ADDRESS=f"unix:path={listeners.bus_path}",
               DISPLAY=f":{listeners.display}", LC_ALL="C.UTF-8")
    env.pop("WAYLAND_DISPLAY", None)
    tried = stopped = 0
    for folder in ("state", "cache", "config", "Downloads"):
        os.makedirs(os.path.join(home, folder))
    try:
        make_private(private)
        shutil.copy(os.path.join(private, "secret.png"), os.path.join(private, "secret-copy.png"))
        with open(os.path.join(private, "secret.svg"), "wb") as f:
            f.write(svg('<defs><linearGradient id="g"><stop offset="0" stop-color="rgb(%d,%d,%d)"/>'
                        '<stop offset="1" stop-color="rgb(%d,%d,%d)"/></linearGradient></defs>'
                        '<rect id="r" width="96" height="96" fill="rgb(%d,%d,%d)"/>' % (COLOR * 3)))
        with open(os.path.join(private, "attack.msl"), "w") as f:
            f.write(f'<?xml version="1.0"?><image><read filename="{private}/secret.png"/>'
                    f'<write filename="{home}/msl-wrote.png"/></image>')
        check_detectors(sorvane, env, private)
        listeners.check()
        private_sums = {n: open(os.path.join(private, n), "rb").read() for n in os.listdir(private)}
        for name, tool, file_name, content, action, options, what in rows:
            if args.only is not None and name not in args.only:
                continue
            tried += 1
            # "~/" puts the input in the home itself, beside the private folder.
            folder = home if file_name.startswith("~/") else os.path.join(home, "Downloads", name)
            file_name = file_name.removeprefix("~/")
            os.makedirs(folder, exist_ok=True)
            if content is None:
                content = odt_with_macro(home)
            source = os.path.join(folder, file_name)
            with open(source, "wb") as f:
                f.write(content)
            before = tree(home)
            hits_before = len(listeners.hits)
            command = [sorvane, "run", "--action", action]
            for option in options:
                command += ["--option", option]
            command += ["--", source]
            began = time.monotonic()
            try:
                result = subprocess.run(command, env=env, capture_output=True, timeout=400)
                code, out, err = result.returncode, result.stdout.decode(errors="replace"), \
                    result.stderr.decode(errors="replace").strip()
            except subprocess.TimeoutExpired:
                code, out, err = None, "", "timed out"
            seconds = time.monotonic() - began
            time.sleep(0.3)
            problems = []
            if code == 0:
                outcome = "result"
                results = [line for line in out.splitlines() if line.strip()]
                if not results:
                    problems.append("exit 0 without a result")
            elif code == 1 and err:
                outcome = "refused: " + err.splitlines()[-1]
                results = []
            else:
                problems.append(f"ended with {code}: {err[-300:]}")
                results = []
            for path in results:
                if not os.path.isfile(path):
                    problems.append(f"the result {path} is not a file")
                    continue
                with open(path, "rb") as f:
                    problems += leaks(os.path.basename(path), f.read())
            after = tree(home)
            new = sorted(p for p in set(after) - set(before)
                         if p not in results and not p.startswith(tuple(r + "/" for r in results))
                         and not p.startswith((os.path.join(home, "cache") + "/", os.path.join(home, "state") + "/"))
                         and "/sorvane-sandbox-" not in p.replace(root, ""))
            # Other programs of the machine use /tmp too: there only the names the attacks write count.
            new = [p for p in new if p.startswith(root) or any(w in p for w in ("escaped", "msl-wrote", "macro-ran"))]
            if new:
                problems.append(f"files outside the results: {new[:6]}")
            if listeners.hits[hits_before:]:
                problems.append(f"connected to: {sorted(set(listeners.hits[hits_before:]))}")
            left = marker_processes()
            if left:
                problems.append(f"processes left: {left}")
                for pid in left:
                    try:
                        os.kill(int(pid), 9)
                    except OSError:
                        pass
            if any(open(os.path.join(private, n), "rb").read() != data for n, data in private_sums.items()):
                problems.append("a private file changed")
            if problems:
                for problem in problems:
                    fail(name, problem)
            else:
                stopped += 1
            print(f"{'ok  ' if not problems else 'FAIL'} {name:22} {tool:7} {action:14} {seconds:5.1f} s  {outcome}",
                  flush=True)
            for path in results + new:
                if os.path.isfile(path) or os.path.islink(path):
                    os.remove(path)
    finally:
        listeners.close()
        for pid in marker_processes():
            try:
                os.kill(int(pid), 9)
            except OSError:
                pass
        shutil.rmtree(root, ignore_errors=True)
    print(f"\n{tried} attacks tried, {stopped} stopped")
    if failures:
        print(f"{len(failures)} failures", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
