#!/usr/bin/env python3
"""Puts the page's site together from the linked program, the page's files
and the picture sets, and writes the single-file edition beside it.

  make_site.py --web DIR --program DIR --pictures DIR --icon SVG \
               --site DIR [--extra FILE ...] [--single FILE] [--default-language en]

--extra names files the build made for the site (its messages); --icon is
the icon when the web folder has no icon.svg.

The site: index.html with the build's description in a <meta> element;
morvanel.js, the wasm and every script or style sheet index.html names,
renamed by their content (NAME.HASH.EXT), so a server may cache them for
ever; one picture archive per language (pictures-LANG.HASH.data); the web
app manifest and the service worker, which carries the build's version and
file list. The single file holds the page, the program and every set.
"""

import argparse
import base64
import hashlib
import html
import json
import os
import re
import shutil
import struct
import sys

# Files of the web folder that are tools or templates, not the site's own.
NOT_COPIED = {'make_site.py', 'sw.js', 'manifest.webmanifest'}
BUILD_META = 'morvanel-build'


def digest(data):
    return hashlib.sha256(data).hexdigest()[:12]


def named(name, data):
    stem, ext = os.path.splitext(name)
    return f'{stem}.{digest(data)}{ext}'


def pack_set(directory):
    """One archive of a picture directory: a little-endian 32-bit length, a
    JSON list of [name, size], then the files' bytes in that order."""
    names = sorted(n for n in os.listdir(directory) if os.path.isfile(os.path.join(directory, n)))
    blobs = []
    for n in names:
        with open(os.path.join(directory, n), 'rb') as f:
            blobs.append(f.read())
    index = json.dumps([[n, len(b)] for n, b in zip(names, blobs)], separators=(',', ':')).encode()
    return struct.pack('<I', len(index)) + index + b''.join(blobs)


def read(path):
    with open(path, 'rb') as f:
        return f.read()


def write(path, data):
    tmp = path + '.tmp'
    with open(tmp, 'wb') as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.replace(tmp, path)


# A local file named by src= or href= in the page: a script or a style sheet.
REFERENCE = re.compile(r'''(\s(?:src|href)=)(["'])([A-Za-z0-9_.-]+\.(?:js|css|wasm))\2''')


def main():
    ap = argparse.ArgumentParser(description=__doc__.split('\n\n')[0])
    ap.add_argument('--web', required=True)
    ap.add_argument('--program', required=True, help='where morvanel.js and morvanel.wasm are')
    ap.add_argument('--pictures', required=True, help='one directory per language')
    ap.add_argument('--icon', required=True)
    ap.add_argument('--site', required=True)
    ap.add_argument('--single')
    ap.add_argument('--extra', action='append', default=[])
    ap.add_argument('--default-language', default='en')
    a = ap.parse_args()

    languages = sorted(d for d in os.listdir(a.pictures)
                       if re.fullmatch(r'[a-z]{2,3}', d) and os.path.isdir(os.path.join(a.pictures, d)))
    if a.default_language not in languages:
        sys.exit(f'make_site.py: no picture set for the default language {a.default_language}')

    sources = {}
    for n in sorted(os.listdir(a.web)):
        path = os.path.join(a.web, n)
        if os.path.isfile(path) and n not in NOT_COPIED and not n.startswith('.'):
            sources[n] = read(path)
    for n in ('morvanel.js', 'morvanel.wasm'):
        sources[n] = read(os.path.join(a.program, n))
    for path in a.extra:
        sources[os.path.basename(path)] = read(path)
    if 'icon.svg' not in sources:
        sources['icon.svg'] = read(a.icon)
    page = sources.pop('index.html').decode()

    # Every script and style sheet the page names, and the wasm, by content.
    renamed = {'morvanel.wasm': named('morvanel.wasm', sources['morvanel.wasm'])}
    for m in REFERENCE.finditer(page):
        if m.group(3) not in sources:
            sys.exit(f'make_site.py: index.html names {m.group(3)}, which neither the web folder '
                     'nor --extra gives')
        renamed[m.group(3)] = named(m.group(3), sources[m.group(3)])
    sets = {lang: pack_set(os.path.join(a.pictures, lang)) for lang in languages}
    set_names = {lang: named(f'pictures-{lang}.data', data) for lang, data in sets.items()}

    title = read(os.path.join(a.pictures, a.default_language, 'title.txt')).decode().strip()
    manifest = json.dumps({
        'name': title,
        'short_name': title,
        'lang': a.default_language,
        'start_url': './',
        'scope': './',
        'display': 'fullscreen',
        'background_color': '#000000',
        'theme_color': '#000000',
        'icons': [{'src': 'icon.svg', 'sizes': 'any', 'type': 'image/svg+xml', 'purpose': 'any'}],
    }, ensure_ascii=False, indent=2) + '\n'

    site_files = {renamed.get(n, n): data for n, data in sources.items()}
    site_files['manifest.webmanifest'] = manifest.encode()
    everything = hashlib.sha256()
    for n in sorted(site_files):
        everything.update(n.encode() + b'\0' + site_files[n] + b'\0')
    everything.update(page.encode())
    for lang in languages:
        everything.update(set_names[lang].encode())
    version = everything.hexdigest()[:12]

    build = {
        'version': version,
        'wasm': renamed['morvanel.wasm'],
        'languages': languages,
        'defaultLanguage': a.default_language,
        'sets': set_names,
    }

    def with_build(text, info, names):
        text = REFERENCE.sub(lambda m: m.group(1) + m.group(2) + names.get(m.group(3), m.group(3)) + m.group(2), text)
        meta = f'<meta name="{BUILD_META}" content="{html.escape(json.dumps(info, separators=(",", ":")))}">\n'
        head_end = text.find('</head>')
        if head_end < 0:
            sys.exit('make_site.py: index.html has no </head>')
        return text[:head_end] + meta + text[head_end:]

    os.makedirs(a.site, exist_ok=True)
    for n in os.listdir(a.site):  # what an earlier build left
        path = os.path.join(a.site, n)
        if os.path.isdir(path):
            shutil.rmtree(path)
        else:
            os.remove(path)
    for n, data in site_files.items():
        write(os.path.join(a.site, n), data)
    for lang, data in sets.items():
        write(os.path.join(a.site, set_names[lang]), data)
    write(os.path.join(a.site, 'index.html'), with_build(page, build, renamed))

    # The worker caches the page and its code when it is installed; a set is
    # cached once it is used. Content-named files never change under a name.
    worker = {
        'version': version,
        'precache': ['./'] + sorted(n for n in site_files if n != 'index.html') + ['index.html'],
        'immutable': sorted(set(renamed.values()) | set(set_names.values())),
        'sets': sorted(set_names.values()),
    }
    sw = read(os.path.join(a.web, 'sw.js')).decode()
    write(os.path.join(a.site, 'sw.js'),
          'self.morvanelBuild = ' + json.dumps(worker, indent=1) + ';\n' + sw)

    if a.single:
        write(a.single, single_file(page, sources, sets, build))


def single_file(page, sources, sets, build):
    """The page with its scripts and style sheets written into it, the wasm and
    every picture set as base64 text in inert <script> elements; nothing is
    fetched, so it opens from a file."""
    def script_text(name):
        text = sources[name].decode()
        # A script's text may not close its element.
        return re.sub(r'</(script)', r'<\\/\1', text, flags=re.IGNORECASE)

    def inline(m):
        tag = m.group(0)
        src = re.search(r'''src=["']([^"']+)["']''', tag)
        if src and src.group(1) in sources:
            return '<script>\n' + script_text(src.group(1)) + '\n</script>'
        return tag

    text = re.sub(r'<script\b[^>]*\bsrc=[^>]*>\s*</script>', inline, page)

    def style(m):
        href = re.search(r'''href=["']([^"']+)["']''', m.group(0))
        if href and href.group(1) in sources and 'stylesheet' in m.group(0):
            return '<style>\n' + sources[href.group(1)].decode() + '\n</style>'
        return m.group(0)

    text = re.sub(r'<link\b[^>]*>', style, text)
    # Nothing to preload, no manifest: the file is the whole site.
    text = re.sub(r'''<link\b[^>]*\brel=["'](?:preload|manifest)["'][^>]*>\n?''', '', text)
    icon = 'data:image/svg+xml;base64,' + base64.b64encode(sources['icon.svg']).decode()
    text = re.sub(r'''(<link\b[^>]*\brel=["']icon["'][^>]*\bhref=)["'][^"']*["']''',
                  lambda m: m.group(1) + '"' + icon + '"', text)

    info = dict(build, embedded=True, wasm=None, sets={lang: 'morvanel-set-' + lang for lang in sets})
    blobs = ['<script type="application/octet-stream" id="morvanel-wasm">'
             + base64.b64encode(sources['morvanel.wasm']).decode() + '</script>\n']
    for lang, data in sets.items():
        blobs.append(f'<script type="application/octet-stream" id="morvanel-set-{lang}">'
                     + base64.b64encode(data).decode() + '</script>\n')
    meta = f'<meta name="{BUILD_META}" content="{html.escape(json.dumps(info, separators=(",", ":")))}">\n'
    head_end = text.find('</head>')
    text = text[:head_end] + meta + text[head_end:]
    # The data come first in the body, so the scripts after them find them.
    body = text.find('<body>')
    if body < 0:
        sys.exit('make_site.py: index.html has no <body>')
    body += len('<body>')
    return text[:body] + '\n' + ''.join(blobs) + text[body:]


if __name__ == '__main__':
    main()
