// Native headless runs of the program and their PNG shots, read back as RGB,
// to compare the page's canvas with.
'use strict';

const { spawnSync } = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

// The 8-bit RGB, non-interlaced PNGs the program writes.
function readPng(file) {
  const data = fs.readFileSync(file);
  let at = 8;
  let width = 0, height = 0;
  const idat = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      if (body[8] !== 8 || body[9] !== 2 || body[12] !== 0) throw new Error(file + ': not 8-bit RGB');
    } else if (type === 'IDAT') {
      idat.push(body);
    }
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(idat));
  const stride = width * 3;
  const rgb = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const a = i >= 3 ? rgb[y * stride + i - 3] : 0;
      const b = y > 0 ? rgb[(y - 1) * stride + i] : 0;
      const c = i >= 3 && y > 0 ? rgb[(y - 1) * stride + i - 3] : 0;
      let v = line[i];
      if (filter === 1) v += a;
      else if (filter === 2) v += b;
      else if (filter === 3) v += (a + b) >> 1;
      else if (filter === 4) {
        const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
        v += pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      }
      rgb[y * stride + i] = v & 0xff;
    }
  }
  return { width, height, rgb };
}

// Runs the native program headless on script (shot lines name bare files)
// and returns the shots by name, the exit status, the module's files, the
// trace and the announcements.
// filesDir, when given, holds files to start the module's directory with.
function nativeRun(binary, picturesDir, script, tail = [], filesDir = null) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'morvanel-native-'));
  const moduleDir = path.join(dir, 'module');
  fs.mkdirSync(moduleDir);
  if (filesDir) for (const name of fs.readdirSync(filesDir)) fs.copyFileSync(path.join(filesDir, name), path.join(moduleDir, name));
  fs.writeFileSync(path.join(dir, 'script.txt'), script);
  const r = spawnSync(binary, ['--headless', '--script', 'script.txt', '--trace', 'trace.txt',
    '--say', 'say.txt', '--chdir', picturesDir, '--module-dir', moduleDir, '--', ...tail], { cwd: dir, encoding: 'utf8' });
  const shots = {};
  for (const name of fs.readdirSync(dir)) if (name.endsWith('.png')) shots[name.slice(0, -4)] = readPng(path.join(dir, name));
  const files = {};
  for (const name of fs.readdirSync(moduleDir)) files[name] = fs.readFileSync(path.join(moduleDir, name));
  if (r.error) throw r.error;
  const trace = fs.readFileSync(path.join(dir, 'trace.txt'), 'utf8');
  // What a screen reader was told, one announcement a line.
  const said = fs.readFileSync(path.join(dir, 'say.txt'), 'utf8').split('\n').filter((l) => l);
  fs.rmSync(dir, { recursive: true, force: true });
  return { status: r.status, stderr: r.stderr, shots, files, trace, said };
}

// Differences between the canvas and a native shot, outside the driver's
// arrow: the arrow is drawn over the picture on the page and never in a shot,
// so every differing pixel must lie in one 12 x 16 box and be black or white.
function compareWithShot(canvasRgb, shot) {
  const differing = [];
  for (let i = 0, p = 0; i < shot.rgb.length; i += 3, ++p) {
    if (canvasRgb[i] !== shot.rgb[i] || canvasRgb[i + 1] !== shot.rgb[i + 1] || canvasRgb[i + 2] !== shot.rgb[i + 2])
      differing.push(p);
  }
  if (differing.length === 0) return null;
  let left = shot.width, top = shot.height, right = -1, bottom = -1;
  for (const p of differing) {
    const x = p % shot.width, y = Math.floor(p / shot.width);
    left = Math.min(left, x);
    right = Math.max(right, x);
    top = Math.min(top, y);
    bottom = Math.max(bottom, y);
  }
  const inBox = right - left < 12 && bottom - top < 16;
  const arrowColours = differing.every((p) => {
    const r = canvasRgb[p * 3], g = canvasRgb[p * 3 + 1], b = canvasRgb[p * 3 + 2];
    return r === g && g === b && (r === 0 || r === 255);
  });
  if (inBox && arrowColours) return null;
  return differing.length + ' pixels differ, from (' + left + ', ' + top + ') to (' + right + ', ' + bottom + ')';
}

module.exports = { readPng, nativeRun, compareWithShot };
