#!/usr/bin/env python3
"""Makes the lesson's packages for learning platforms: the built site with an
imsmanifest.xml at the zip's root, once for SCORM 1.2 and once for SCORM 2004
4th edition.

  make_packages.py --site DIR --pictures DIR --out DIR [--lang LL]

--lang fixes the pictures' language in the launch address (and takes the
title from that language's set); without it the learner's browser chooses.
"""
import argparse
import os
import re
import sys
import xml.etree.ElementTree as ET
import zipfile

# The platform serves the package; a service worker of the site's own would
# stand between the platform and its pages.
LEFT_OUT = re.compile(r"^(sw|service-?worker)\.js$", re.IGNORECASE)
# Fixed, so the same site gives the same zip byte for byte.
ZIP_TIME = (1980, 1, 1, 0, 0, 0)

EDITIONS = {
    "1.2": {
        "zip": "morvanel-scorm12.zip",
        "id": "MORVANEL_SCORM12",
        "namespaces": {
            "": "http://www.imsproject.org/xsd/imscp_rootv1p1p2",
            "adlcp": "http://www.adlnet.org/xsd/adlcp_rootv1p2",
            "xsi": "http://www.w3.org/2001/XMLSchema-instance",
        },
        "schema_location": "http://www.imsproject.org/xsd/imscp_rootv1p1p2 imscp_rootv1p1p2.xsd "
                           "http://www.adlnet.org/xsd/adlcp_rootv1p2 adlcp_rootv1p2.xsd",
        "schemaversion": "1.2",
        "scorm_type": "scormtype",
    },
    "2004": {
        "zip": "morvanel-scorm2004.zip",
        "id": "MORVANEL_SCORM2004",
        "namespaces": {
            "": "http://www.imsglobal.org/xsd/imscp_v1p1",
            "adlcp": "http://www.adlnet.org/xsd/adlcp_v1p3",
            "xsi": "http://www.w3.org/2001/XMLSchema-instance",
        },
        "schema_location": "http://www.imsglobal.org/xsd/imscp_v1p1 imscp_v1p1.xsd "
                           "http://www.adlnet.org/xsd/adlcp_v1p3 adlcp_v1p3.xsd",
        "schemaversion": "2004 4th Edition",
        "scorm_type": "scormType",
    },
}


def site_files(site):
    files = []
    for directory, subdirs, names in os.walk(site):
        subdirs.sort()
        for name in sorted(names):
            path = os.path.relpath(os.path.join(directory, name), site).replace(os.sep, "/")
            if not LEFT_OUT.match(name):
                files.append(path)
    return files


def manifest(edition, title, launch, files):
    e = EDITIONS[edition]
    ns = e["namespaces"]
    for prefix, uri in ns.items():
        ET.register_namespace(prefix, uri)
    q = lambda name, prefix="": "{%s}%s" % (ns[prefix], name)
    root = ET.Element(q("manifest"), {"identifier": e["id"], "version": "1",
                                      q("schemaLocation", "xsi"): e["schema_location"]})
    metadata = ET.SubElement(root, q("metadata"))
    ET.SubElement(metadata, q("schema")).text = "ADL SCORM"
    ET.SubElement(metadata, q("schemaversion")).text = e["schemaversion"]
    organizations = ET.SubElement(root, q("organizations"), {"default": "MORVANEL_ORG"})
    organization = ET.SubElement(organizations, q("organization"), {"identifier": "MORVANEL_ORG"})
    ET.SubElement(organization, q("title")).text = title
    item = ET.SubElement(organization, q("item"), {"identifier": "MORVANEL_ITEM",
                                                   "identifierref": "MORVANEL_SCO"})
    ET.SubElement(item, q("title")).text = title
    resources = ET.SubElement(root, q("resources"))
    resource = ET.SubElement(resources, q("resource"), {
        "identifier": "MORVANEL_SCO", "type": "webcontent", q(e["scorm_type"], "adlcp"): "sco",
        "href": launch})
    for path in files:
        ET.SubElement(resource, q("file"), {"href": path})
    ET.indent(root)
    return b'<?xml version="1.0" encoding="UTF-8"?>\n' + ET.tostring(root, encoding="utf-8") + b"\n"


def write_zip(path, entries):
    partial = path + ".part"
    with zipfile.ZipFile(partial, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, ZIP_TIME)
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            z.writestr(info, data)
    os.replace(partial, path)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--site", required=True, help="the built site (build-web/site)")
    parser.add_argument("--pictures", required=True, help="the picture sets, one directory a language")
    parser.add_argument("--out", required=True, help="where the two zips go")
    parser.add_argument("--lang", default="", help="the pictures' language, fixed for every learner")
    args = parser.parse_args()

    lang = args.lang
    if lang and not re.fullmatch(r"[a-z]{2,3}", lang):
        sys.exit("make_packages.py: --lang takes a language code such as ru, not %r" % lang)
    title_lang = lang or "en"
    title_file = os.path.join(args.pictures, title_lang, "title.txt")
    if not os.path.isfile(title_file):
        have = sorted(d for d in os.listdir(args.pictures) if os.path.isdir(os.path.join(args.pictures, d)))
        sys.exit("make_packages.py: no picture set for %s (languages: %s)" % (title_lang, " ".join(have)))
    with open(title_file, encoding="utf-8") as f:
        title = f.readline().strip() or "The Living Pond"

    files = site_files(args.site)
    if "index.html" not in files:
        sys.exit("make_packages.py: %s holds no built site (index.html is missing)" % args.site)
    contents = []
    for path in files:
        with open(os.path.join(args.site, path), "rb") as f:
            contents.append((path, f.read()))
    for edition, e in EDITIONS.items():
        launch = "index.html?scorm=" + edition + ("&lang=" + lang if lang else "")
        entries = [("imsmanifest.xml", manifest(edition, title, launch, files))] + contents
        write_zip(os.path.join(args.out, e["zip"]), entries)
        print("SCORM %s package: %s" % (edition, os.path.join(args.out, e["zip"])))


if __name__ == "__main__":
    main()
