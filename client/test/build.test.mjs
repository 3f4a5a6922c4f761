import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';
import * as moduleApi from '../vbx460.js';
import { buildGlobal } from '../build.mjs';

const read = (name) => readFileSync(new URL(`../${name}`, import.meta.url), 'utf8');

test('the classic-script build is current and defines the same API as the module', () => {
  const built = read('vbx460.global.js');
  assert.equal(built, buildGlobal(read('vbx460.js')), 'vbx460.global.js is stale: run node client/build.mjs');
  const page = vm.createContext({});
  vm.runInContext(built, page);
  assert.deepEqual(Object.keys(page.Vbx460).sort(), Object.keys(moduleApi).sort());
  assert.equal(typeof page.Vbx460.connect, 'function');
});

test('every act of the service has a named helper and the types declare them', () => {
  const dts = read('vbx460.d.ts');
  const helpers = {
    openDevice: 'ZHT_OpenDevice', closeDevice: 'ZHT_CloseDevice', devInfo: 'ZHT_DevInfo',
    setParam: 'ZHT_SetParam', getParam: 'ZHT_GetParam', setDevCtrl: 'ZHT_SetDevCtrl',
    getDevCtrl: 'ZHT_GetDevCtrl', playFile: 'ZHT_PlayFile', playMultiFile: 'ZHT_PlayMultiFile',
    playString: 'ZHT_PlayString', general: 'ZHT_General', callLog: 'ZHT_CallLog', tool: 'ZHT_Tool',
    storage: 'ZHT_Storage', recordFile: 'ZHT_RecordFile', conference: 'ZHT_Conference',
    remote: 'ZHT_Remote', uploadFile: 'UploadFile', checkVersion: 'check_ver',
  };
  const source = read('vbx460.js');
  for (const [name, act] of Object.entries(helpers)) {
    assert.equal(typeof moduleApi.Vbx460Client.prototype[name], 'function', name);
    assert.ok(source.includes(`'${act}'`), act);
    assert.match(dts, new RegExp(`\\b${name}\\(`), `${name} missing from vbx460.d.ts`);
  }
});
