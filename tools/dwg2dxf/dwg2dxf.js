#!/usr/bin/env node
// Converts a DWG drawing to DXF through libdxfrw compiled to WebAssembly.
//   node dwg2dxf.js <in.dwg> <out.dxf>
// Prints one line "version V error E" (libdxfrw's numbers) and exits 0 on
// success, 1 when the drawing cannot be read, 2 on usage or file errors.
'use strict';

const fs = require('fs');
const path = require('path');

const BAD_READ_OBJECTS = 12;

function usage(message) {
  process.stderr.write(message + '\n');
  process.exit(2);
}

// The fit points of every spline in database order: the blocks first, then
// model space, as the DXF writer puts them out. null for a spline that has
// control points (the writer writes those itself).
function splineFitPoints(m, db) {
  const result = [];
  const visit = (block) => {
    if (!block) return;
    const list = block.entities;
    for (let i = 0; i < list.size(); ++i) {
      const e = list.get(i);
      if (!e || e.eType !== m.DRW_ETYPE.SPLINE) continue;
      const controls = e.getControlList();
      const fits = e.getFitList();
      let points = null;
      if (controls.size() === 0 && fits.size() > 0) {
        points = [];
        for (let k = 0; k < fits.size(); ++k) {
          const p = fits.get(k);
          if (p) points.push([p.x, p.y, p.z]);
        }
      }
      result.push(points);
    }
  };
  for (let i = 0; i < db.blocks.size(); ++i) visit(db.blocks.get(i));
  visit(db.mBlock);
  return result;
}

// The DXF writer leaves out the fit points of splines given by fit points
// only (it writes their count, group 74, but no 11/21/31 groups): they are
// added at the end of each such SPLINE record, matched by order.
function addFitPoints(text, fitPoints) {
  const lines = text.split(/\r?\n/);
  const starts = [];
  for (let i = 0; i + 1 < lines.length; i += 2) {
    if (lines[i].trim() === '0' && lines[i + 1].trim() === 'SPLINE') starts.push(i);
  }
  if (starts.length !== fitPoints.length) {
    process.stderr.write(`dwg2dxf: ${starts.length} SPLINE records for ${fitPoints.length} splines; fit points not added\n`);
    return text;
  }
  if (!fitPoints.some((p) => p && p.length)) return text;
  const out = [];
  let next = 0;
  let pending = null;
  for (let i = 0; i < lines.length; i += 2) {
    const code = lines[i];
    const value = i + 1 < lines.length ? lines[i + 1] : undefined;
    if (code.trim() === '0' && pending) {
      for (const [x, y, z] of pending) out.push(' 11', String(x), ' 21', String(y), ' 31', String(z));
      pending = null;
    }
    if (next < starts.length && starts[next] === i) pending = fitPoints[next++];
    out.push(code);
    if (value !== undefined) out.push(value);
  }
  return out.join('\n');
}

// libdxfrw hands the entities of a block out of the drawing's order; the
// drawing program keeps them in the order they were made, which is the order
// of their handles. Sorted in place, so the writer puts them out that way.
function sortByHandle(block) {
  if (!block) return;
  const list = block.entities;
  const items = [];
  for (let i = 0; i < list.size(); ++i) items.push(list.get(i));
  const handle = (e) => (e ? Number(e.handle) : Infinity);
  const sorted = items.slice().sort((a, b) => handle(a) - handle(b));
  for (let i = 0; i < sorted.length; ++i) list.set(i, sorted[i]);
}

// DXF record names of the entity kinds libdxfrw reads.
function kindName(m, eType) {
  for (const name of Object.keys(m.DRW_ETYPE)) {
    if (m.DRW_ETYPE[name] !== eType) continue;
    if (name === 'E3DFACE') return '3DFACE';
    return name.startsWith('DIM') ? 'DIMENSION' : name;
  }
  return 'UNKNOWN';
}

// The model-space entities the writer leaves out, by kind: what libdxfrw read
// less what the ENTITIES section of the DXF holds.
function droppedKinds(m, db, text) {
  const read = new Map();
  const list = db.mBlock ? db.mBlock.entities : null;
  for (let i = 0; list && i < list.size(); ++i) {
    const e = list.get(i);
    if (!e || e.space === 1) continue;
    const kind = kindName(m, e.eType);
    read.set(kind, (read.get(kind) || 0) + 1);
  }
  const written = new Map();
  const lines = text.split(/\r?\n/);
  let inEntities = false;
  for (let i = 0; i + 1 < lines.length; i += 2) {
    const code = lines[i].trim();
    const value = lines[i + 1].trim();
    if (code === '2' && i >= 2 && lines[i - 1].trim() === 'SECTION') inEntities = value === 'ENTITIES';
    if (code !== '0') continue;
    if (value === 'ENDSEC') inEntities = false;
    else if (inEntities) written.set(value, (written.get(value) || 0) + 1);
  }
  const dropped = [];
  for (const [kind, n] of read) {
    const lost = n - (written.get(kind) || 0);
    if (lost > 0) dropped.push([kind, lost]);
  }
  return dropped;
}

async function main() {
  const args = process.argv.slice(2);
  if (args.length !== 2) usage('usage: node dwg2dxf.js <in.dwg> <out.dxf>');
  const [input, output] = args;

  let bytes;
  try {
    bytes = fs.readFileSync(input);
  } catch (e) {
    usage(`dwg2dxf: cannot read ${input}: ${e.message}`);
  }

  // The package has no main entry: the module factory is in dist/.
  const createModule = require('@mlightcad/libdxfrw-web/dist/libdxfrw.js');
  const m = await createModule();

  const buffer = bytes.buffer.slice(bytes.byteOffset, bytes.byteOffset + bytes.byteLength);
  const db = new m.DRW_Database();
  const fileHandler = new m.DRW_FileHandler();
  fileHandler.database = db;
  const reader = new m.DRW_DwgR(buffer);
  let status = 0;
  try {
    const ok = reader.read(fileHandler, false);
    const version = reader.getVersion().value;
    const error = reader.getError().value;
    process.stdout.write(`version ${version} error ${error}\n`);
    // libdxfrw stops in the objects section of most R2000 to R2018 files
    // after everything drawn has been read.
    const readSomething = (db.mBlock && db.mBlock.entities.size() > 0) || db.blocks.size() > 0;
    if (!ok && !(error === BAD_READ_OBJECTS && readSomething)) {
      status = 1;
    } else {
      sortByHandle(db.mBlock);
      for (let i = 0; i < db.blocks.size(); ++i) sortByHandle(db.blocks.get(i));
      let text = fileHandler.fileExport(m.DRW_Version.AC1021, false, db, false);
      for (const [kind, n] of droppedKinds(m, db, text)) process.stdout.write(`dropped ${kind} ${n}\n`);
      // R2004 files give names such as "0\0".
      text = text.replace(/\0/g, '');
      text = addFitPoints(text, splineFitPoints(m, db));
      try {
        fs.writeFileSync(output, text);
      } catch (e) {
        process.stderr.write(`dwg2dxf: cannot write ${output}: ${e.message}\n`);
        status = 2;
      }
    }
  } finally {
    reader.delete();
    fileHandler.delete();
    db.delete();
  }
  process.exit(status);
}

main().catch((e) => {
  process.stderr.write(`dwg2dxf: ${e && e.message ? e.message : e}\n`);
  process.exit(1);
});
