// Writes reference HCT solutions (the sRGB colour for a hue, chroma and
// tone) as JSON on stdout: an array of [hue, chroma, tone, "0xAARRGGBB"].
//
//   node tools/m3-fixture/hct.mjs > tests/data/m3/hct_solutions.json
import {register} from 'node:module';

register('./extensionless_imports.mjs', import.meta.url);
const {Hct} = await import('@material/material-color-utilities');

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

function mulberry32(state) {
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
}

const cases = [];
// A grid over the whole space, including the ends of every axis.
for (let hue = 0; hue < 360; hue += 15) {
  for (const chroma of [0, 0.00005, 2, 8, 16, 24, 36, 48, 84, 120, 200]) {
    for (const tone of [0, 0.00005, 1, 5, 10, 20, 30, 40, 49, 50, 60, 70, 80, 87, 90, 95, 98, 99, 99.99995, 100]) {
      cases.push([hue, chroma, tone]);
    }
  }
}
// Hues outside [0, 360) are read modulo 360.
for (const hue of [-30, 360, 725.5]) cases.push([hue, 40, 50]);
// Random fractional inputs from a fixed PRNG seed.
const next = mulberry32(0xc0105);
for (let i = 0; i < 2000; i++) cases.push([next() * 360, next() * 150, next() * 100]);

const rows = cases.map(([h, c, t]) => JSON.stringify([h, c, t, hex(Hct.from(h, c, t).toInt())]));
process.stdout.write('[\n' + rows.join(',\n') + '\n]\n');
