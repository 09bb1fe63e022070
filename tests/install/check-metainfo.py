#!/usr/bin/python3
"""Checks that the staged install's AppStream metainfo and desktop entry tell the same story:
the launchable is the installed entry, name, summary, categories and keywords agree, the
binary provided is the one the entry starts, the modaliases are the devices of the udev rule,
the icon is installed at the sizes software centres ask for, and the screenshots are the
README's pictures. Usage: check-metainfo.py STAGE SOURCE_DIR"""

import configparser
import re
import struct
import sys
import xml.etree.ElementTree as ET
from pathlib import Path

stage, source = Path(sys.argv[1]), Path(sys.argv[2])
problems = []


def check(condition, text):
    if not condition:
        problems.append(text)


metainfos = list((stage / "usr/share/metainfo").glob("*.metainfo.xml"))
if len(metainfos) != 1:
    sys.exit(f"FAIL: expected one metainfo file, found {metainfos}")
component = ET.parse(metainfos[0]).getroot()
cid = component.findtext("id")
check(metainfos[0].name == f"{cid}.metainfo.xml", f"{metainfos[0].name} is not named after its id {cid}")

launchable = component.findtext("launchable[@type='desktop-id']")
check(launchable == f"{cid}.desktop", f"the launchable {launchable} is not the id's desktop entry")
entry_path = stage / "usr/share/applications" / (launchable or "")
entry = configparser.ConfigParser(interpolation=None, strict=True)
entry.optionxform = str
check(entry.read(entry_path) != [], f"the launchable {launchable} is not installed")
desktop = entry["Desktop Entry"] if entry.has_section("Desktop Entry") else {}


def words(text):
    return sorted(word for word in (text or "").split(";") if word)


check(desktop.get("Name") == component.findtext("name"), "the names differ")
check(desktop.get("Comment") == component.findtext("summary"), "the desktop comment is not the summary")
check(words(desktop.get("Categories")) == sorted(c.text for c in component.iter("category")),
      "the categories differ")
check(words(desktop.get("Keywords")) == sorted(k.text for k in component.iter("keyword")), "the keywords differ")

binaries = [b.text for b in component.iter("binary")]
program = (desktop.get("Exec") or "").split(" ")[0]
check(binaries == [program], f"the binary provided {binaries} is not what the entry starts ({program})")
check((stage / "usr/bin" / program).is_file(), f"usr/bin/{program} is not installed")

# The devices of the udev rule, as modaliases: the kernel writes the IDs in upper-case hex.
rule = (source / "packaging/70-oktu-kip-robot-brain.rules").read_text()
usb_line = next(line for line in rule.splitlines() if line.startswith('SUBSYSTEM=="usb"'))
vendor = re.search(r'ATTR\{idVendor\}=="([0-9a-f]{4})"', usb_line).group(1)
products = re.search(r'ATTR\{idProduct\}=="([0-9a-f|]+)"', usb_line).group(1).split("|")
expected = sorted(f"usb:v{vendor.upper()}p{product.upper()}d*" for product in products)
modaliases = sorted(m.text for m in component.iter("modalias"))
check(modaliases == expected, f"the modaliases {modaliases} are not the rule's devices {expected}")


def png_size(path):
    header = path.read_bytes()[:24]
    return struct.unpack(">II", header[16:24]) if header[:8] == b"\x89PNG\r\n\x1a\n" else None


icons = stage / "usr/share/icons/hicolor"
for size in (64, 128):
    icon = icons / f"{size}x{size}/apps/{desktop.get('Icon')}.png"
    check(icon.is_file() and png_size(icon) == (size, size), f"{icon} is not a {size}x{size} PNG")
check((icons / f"scalable/apps/{desktop.get('Icon')}.svg").is_file(), "the scalable icon is not installed")

for image in component.iter("image"):
    name = image.text.rsplit("/", 1)[-1]
    check((source / "packaging/screenshots" / name).is_file(), f"the screenshot {name} is not one of the README's")
check(len(list(component.iter("screenshot"))) > 0, "no screenshots")

if problems:
    sys.exit("FAIL: " + "; ".join(problems))
