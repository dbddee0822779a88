// Writes the reference Material 3 tonal-spot roles (contrast 0, light at the
// top level, dark under "dark") for a set of seeds, as JSON on stdout.
//
//   npm install --prefix tools/m3-fixture
//   node tools/m3-fixture/generate.mjs > tests/data/m3/tonal_spot_roles.json
//   node tools/m3-fixture/generate.mjs --seeds seeds.json   # a JSON array of "0xAARRGGBB"
//   node tools/m3-fixture/generate.mjs --contrast > tests/data/m3/tonal_spot_contrast.json
//
// --contrast writes, for a smaller set of seeds, the roles at the other
// contrast levels, keyed by level: {"0xAARRGGBB": {"-1": {...roles, "dark": {...}}, ...}}.
//
// The output is formatted exactly as the m3-scheme tool formats its own, so
// the two can be compared with diff.
import {readFileSync} from 'node:fs';
import {register} from 'node:module';

register('./extensionless_imports.mjs', import.meta.url);
const {Hct, SchemeTonalSpot} = await import('@material/material-color-utilities');

const ROLES = [
  'background', 'onBackground', 'surface', 'surfaceDim', 'surfaceBright',
  'surfaceContainerLowest', 'surfaceContainerLow', 'surfaceContainer',
  'surfaceContainerHigh', 'surfaceContainerHighest', 'onSurface',
  'surfaceVariant', 'onSurfaceVariant', 'inverseSurface', 'inverseOnSurface',
  'outline', 'outlineVariant', 'shadow', 'scrim', 'surfaceTint',
  'primary', 'onPrimary', 'primaryContainer', 'onPrimaryContainer', 'inversePrimary',
  'secondary', 'onSecondary', 'secondaryContainer', 'onSecondaryContainer',
  'tertiary', 'onTertiary', 'tertiaryContainer', 'onTertiaryContainer',
  'error', 'onError', 'errorContainer', 'onErrorContainer',
  'primaryFixed', 'primaryFixedDim', 'onPrimaryFixed', 'onPrimaryFixedVariant',
  'secondaryFixed', 'secondaryFixedDim', 'onSecondaryFixed', 'onSecondaryFixedVariant',
  'tertiaryFixed', 'tertiaryFixedDim', 'onTertiaryFixed', 'onTertiaryFixedVariant',
];

const hex = (argb) => '0x' + (argb >>> 0).toString(16).toUpperCase().padStart(8, '0');

function roles(seed, isDark, contrastLevel = 0.0) {
  const scheme = new SchemeTonalSpot(Hct.fromInt(seed), isDark, contrastLevel);
  const out = {};
  for (const role of ROLES) out[role] = hex(scheme[role]);
  return out;
}

// mulberry32: a small PRNG, so the random seeds are the same on every run.
function mulberry32(state) {
  return () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0);
  };
}

function defaultSeeds() {
  const seeds = [];
  const rgb = (r, g, b, a = 0xff) => (((a << 24) | (r << 16) | (g << 8) | b) >>> 0);
  // The application's seed and the Material baseline.
  seeds.push(0xff673ab7, 0xff6750a4);
  // Black, white and greys, including the darkest and lightest steps.
  for (const v of [0x00, 0x01, 0x02, 0x03, 0x08, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x7f,
                   0x80, 0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xfc, 0xfd, 0xfe, 0xff]) {
    seeds.push(rgb(v, v, v));
  }
  // Near-greys: one channel off by one or two.
  for (const [r, g, b] of [[0x80, 0x80, 0x81], [0x7f, 0x80, 0x80], [0x80, 0x81, 0x80],
                           [0x01, 0x00, 0x00], [0x00, 0x01, 0x00], [0x00, 0x00, 0x01],
                           [0xfe, 0xff, 0xff], [0xff, 0xfe, 0xff], [0xff, 0xff, 0xfe],
                           [0x40, 0x42, 0x40], [0xc0, 0xc0, 0xc2], [0x20, 0x21, 0x22]]) {
    seeds.push(rgb(r, g, b));
  }
  // sRGB primaries and secondaries, full and half intensity.
  for (const v of [0xff, 0x80]) {
    for (const [r, g, b] of [[1, 0, 0], [0, 1, 0], [0, 0, 1], [1, 1, 0], [0, 1, 1], [1, 0, 1]]) {
      seeds.push(rgb(r * v, g * v, b * v));
    }
  }
  // Gamut edges: one channel at 0 and one at 255.
  for (const [r, g, b] of [[0xff, 0x80, 0x00], [0x80, 0xff, 0x00], [0x00, 0xff, 0x80],
                           [0x00, 0x80, 0xff], [0x80, 0x00, 0xff], [0xff, 0x00, 0x80],
                           [0xff, 0xd7, 0x00], [0xe0, 0xff, 0x00], [0xff, 0xff, 0x80],
                           [0x00, 0xff, 0xff], [0xff, 0x40, 0x00], [0x40, 0x00, 0xff]]) {
    seeds.push(rgb(r, g, b));
  }
  // Very dark and very light colours.
  for (const [r, g, b] of [[0x0a, 0x00, 0x05], [0x05, 0x0a, 0x00], [0x00, 0x05, 0x0a],
                           [0x10, 0x00, 0x00], [0x00, 0x00, 0x10], [0x03, 0x01, 0x02],
                           [0xff, 0xf5, 0xfa], [0xf5, 0xff, 0xfa], [0xfa, 0xf5, 0xff],
                           [0xff, 0xff, 0xf0], [0xf0, 0xff, 0xff], [0xfd, 0xfe, 0xfc]]) {
    seeds.push(rgb(r, g, b));
  }
  // Alpha does not take part in the scheme.
  seeds.push(0x00673ab7, 0x80ff0000, 0x01000000);
  // A few hundred random colours from a fixed PRNG seed.
  const next = mulberry32(0x5eed);
  for (let i = 0; i < 300; i++) seeds.push(((next() | 0xff000000) >>> 0));
  return seeds;
}

function parseSeed(text) {
  if (typeof text !== 'string' || !/^0[xX][0-9a-fA-F]{8}$/.test(text)) {
    throw new Error(`not a seed "0xAARRGGBB": ${JSON.stringify(text)}`);
  }
  return parseInt(text.slice(2), 16) >>> 0;
}

const CONTRAST_LEVELS = [-1, -0.5, 0.25, 0.5, 0.75, 1];

const args = process.argv.slice(2);
let seeds;
let contrast = false;
if (args[0] === '--seeds' && args.length === 2) {
  seeds = JSON.parse(readFileSync(args[1], 'utf8')).map(parseSeed);
} else if (args.length === 0) {
  seeds = defaultSeeds();
} else if (args[0] === '--contrast' && args.length === 1) {
  // Every other hand-picked seed (the app's seed first) and a few random ones.
  seeds = defaultSeeds().filter((_, i) => i % 2 === 0).slice(0, 50);
  contrast = true;
} else {
  console.error('usage: generate.mjs [--seeds FILE | --contrast]');
  process.exit(2);
}

const fixture = {};
for (const seed of seeds) {
  const key = hex(seed);
  if (key in fixture) continue;
  if (contrast) {
    fixture[key] = {};
    for (const level of CONTRAST_LEVELS) {
      fixture[key][String(level)] = {...roles(seed, false, level), dark: roles(seed, true, level)};
    }
  } else {
    fixture[key] = {...roles(seed, false), dark: roles(seed, true)};
  }
}
process.stdout.write(JSON.stringify(fixture, null, 2) + '\n');
