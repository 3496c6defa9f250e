// Checks the browser binding against the C side, without a browser:
// - it defines exactly the functions webgpu_api.h declares;
// - its struct layout equals what em++ lays out (struct_layout.js, built by tests/web/build.sh
//   from tests/web/struct_layout.cpp), struct for struct and field for field;
// - every enum string it maps a number to names the enumerator of webgpu_api.h with that number
//   (compared without case and separators: 'one-minus-src-alpha' is OneMinusSrcAlpha), and it
//   maps every enumerator of those enums below Dawn's own range;
// - its named numbers equal the enumerators they stand for.
//
// Usage: node tests/web/layout_test.cjs <folder built by tests/web/build.sh>
'use strict';

const assert = require('node:assert/strict');
const childProcess = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const root = path.resolve(__dirname, '../..');
const site = path.resolve(process.argv[2] || path.join(root, 'build-web/tests'));

// The binding as emscripten reads it: an object merged into the library.
function loadBinding() {
  const source = fs.readFileSync(path.join(root, 'src/engine/gpu/webgpu_web.js'), 'utf8');
  const library = {};
  new Function('mergeInto', 'LibraryManager', source)(
      (target, entries) => Object.assign(target, entries), {library});
  return library;
}

// {EnumType: {Name: value}} from the header's `enum WGPU... : uint32_t { ... }` blocks.
function headerEnums() {
  const header = fs.readFileSync(path.join(root, 'src/engine/gpu/webgpu_api.h'), 'utf8');
  const enums = {};
  for (const block of header.matchAll(/enum (WGPU\w+) : u?int32_t \{([^}]*)\}/g)) {
    const values = {};
    for (const entry of block[2].matchAll(/WGPU\w+?_(\w+) = (0x[0-9A-Fa-f]+|\d+)/g)) {
      values[entry[1]] = Number(entry[2]);
    }
    enums[block[1]] = values;
  }
  return enums;
}

const normalise = (name) => name.toLowerCase().replace(/[^a-z0-9]/g, '');
const kDawnOnly = 0x50000;
const kNotAValue = new Set(['Undefined', 'BindingNotUsed', 'Force32']);

// The binding's named numbers and the enumerators they stand for.
const kConstants = {
  kStatusSuccess: 'WGPUStatus.Success',
  kStatusError: 'WGPUStatus.Error',
  kCallbackModeWaitAnyOnly: 'WGPUCallbackMode.WaitAnyOnly',
  kCallbackModeAllowProcessEvents: 'WGPUCallbackMode.AllowProcessEvents',
  kCallbackModeAllowSpontaneous: 'WGPUCallbackMode.AllowSpontaneous',
  kWaitSuccess: 'WGPUWaitStatus.Success',
  kWaitTimedOut: 'WGPUWaitStatus.TimedOut',
  kWaitError: 'WGPUWaitStatus.Error',
  kSTypeShaderSourceWGSL: 'WGPUSType.ShaderSourceWGSL',
  kSTypeSurfaceSourceCanvasHTMLSelector: 'WGPUSType.SurfaceSourceCanvasHTMLSelector',
  kBackendWebGPU: 'WGPUBackendType.WebGPU',
  kAdapterTypeCPU: 'WGPUAdapterType.CPU',
  kAdapterTypeUnknown: 'WGPUAdapterType.Unknown',
  kPresentModeFifo: 'WGPUPresentMode.Fifo',
  kAlphaModeOpaque: 'WGPUCompositeAlphaMode.Opaque',
  kAlphaModePremultiplied: 'WGPUCompositeAlphaMode.Premultiplied',
  kSurfaceTextureSuccessOptimal: 'WGPUSurfaceGetCurrentTextureStatus.SuccessOptimal',
  kSurfaceTextureError: 'WGPUSurfaceGetCurrentTextureStatus.Error',
  kErrorTypeNoError: 'WGPUErrorType.NoError',
  kErrorTypeValidation: 'WGPUErrorType.Validation',
  kErrorTypeOutOfMemory: 'WGPUErrorType.OutOfMemory',
  kErrorTypeInternal: 'WGPUErrorType.Internal',
  kErrorTypeUnknown: 'WGPUErrorType.Unknown',
  kDeviceLostUnknown: 'WGPUDeviceLostReason.Unknown',
  kDeviceLostDestroyed: 'WGPUDeviceLostReason.Destroyed',
  kSuccess: ['WGPURequestAdapterStatus.Success', 'WGPURequestDeviceStatus.Success',
             'WGPUMapAsyncStatus.Success', 'WGPUQueueWorkDoneStatus.Success',
             'WGPUPopErrorScopeStatus.Success'],
  kRequestAdapterUnavailable: 'WGPURequestAdapterStatus.Unavailable',
  kRequestAdapterError: 'WGPURequestAdapterStatus.Error',
  kRequestDeviceError: 'WGPURequestDeviceStatus.Error',
  kPopErrorScopeError: 'WGPUPopErrorScopeStatus.Error',
  kQueueWorkDoneError: 'WGPUQueueWorkDoneStatus.Error',
  kMapAsyncError: 'WGPUMapAsyncStatus.Error',
  kMapAsyncAborted: 'WGPUMapAsyncStatus.Aborted',
};
// All-ones sentinels, not enumerators.
const kSentinels = new Set(['kStrlen', 'kU32Undefined']);

const library = loadBinding();
const binding = library.$WebGPU;
const enums = headerEnums();

test('the binding defines exactly the declared functions', () => {
  const header = fs.readFileSync(path.join(root, 'src/engine/gpu/webgpu_api.h'), 'utf8');
  const declarations = header.slice(header.indexOf('extern "C" {\n\n// Instance'));
  const declared = [...declarations.matchAll(/^\S.* (wgpu\w+)\(/gm)].map((m) => m[1]).sort();
  const defined = Object.keys(library).filter((k) => /^wgpu[A-Za-z]+$/.test(k)).sort();
  assert.ok(declared.length > 90, `found ${declared.length} declarations`);
  assert.deepEqual(defined, declared);
});

test('the struct layout equals what em++ lays out', () => {
  const program = path.join(site, 'struct_layout.js');
  const output = childProcess.execFileSync(process.execPath, ['--no-experimental-fetch', program],
                                           {encoding: 'utf8'});
  assert.deepEqual(binding.layout, JSON.parse(output));
});

test('enum strings name the enumerators with those numbers', () => {
  const wrong = [];
  for (const [type, table] of Object.entries(binding.enums)) {
    assert.ok(enums[type], `${type} is not an enum of webgpu_api.h`);
    const byValue = new Map(Object.entries(enums[type]).map(([name, value]) => [value, name]));
    for (const [value, text] of Object.entries(table)) {
      const name = byValue.get(Number(value));
      if (!name || normalise(name) !== normalise(text)) {
        wrong.push(`${type} ${value}: '${text}' but the header has ${name}`);
      }
    }
    for (const [name, value] of Object.entries(enums[type])) {
      if (value < kDawnOnly && !kNotAValue.has(name) && table[value] === undefined) {
        wrong.push(`${type}_${name} (${value}) has no string`);
      }
    }
  }
  assert.deepEqual(wrong, []);
});

test('named numbers equal their enumerators', () => {
  const value = (qualified) => {
    const [type, name] = qualified.split('.');
    return enums[type] && enums[type][name];
  };
  const wrong = [];
  for (const [key, number] of Object.entries(binding)) {
    if (!/^k[A-Z]/.test(key) || typeof number !== 'number' || kSentinels.has(key)) continue;
    const names = [].concat(kConstants[key] || []);
    if (!names.length) wrong.push(`${key} has no enumerator in this test`);
    for (const name of names) {
      if (value(name) !== number) wrong.push(`${key} = ${number} but ${name} = ${value(name)}`);
    }
  }
  const mapStates = Object.entries(binding.kMapStates).map(
      ([state, number]) => [normalise(state), number]);
  for (const [state, number] of mapStates) {
    const name = Object.keys(enums.WGPUBufferMapState).find((n) => normalise(n) === state);
    if (enums.WGPUBufferMapState[name] !== number) wrong.push(`map state ${state} = ${number}`);
  }
  assert.deepEqual(wrong, []);
});
