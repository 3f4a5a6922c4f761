// Runs one browser test file under node's test runner, or skips it (exit 77, which ctest reports
// as skipped) when Debian's chromium or the npm packages are missing outside CI. In CI (CI=true)
// a missing piece fails the test instead.
import { existsSync } from 'node:fs';
import { spawnSync } from 'node:child_process';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
export const CHROMIUM = process.env.VBX_CHROMIUM || '/usr/bin/chromium';
const missing = [];
if (!existsSync(CHROMIUM)) missing.push(`${CHROMIUM} (apt-get install chromium, or scripts/install-deps --browser)`);
if (!existsSync(`${here}node_modules/playwright-core`)) missing.push(`playwright-core (npm ci in tests/browser, or scripts/install-deps --browser)`);
if (!process.env.VBX_SERVER_PATH || !existsSync(process.env.VBX_SERVER_PATH)) missing.push('the built vbx460-server');
if (missing.length) {
  const why = `browser tests need: ${missing.join('; ')}`;
  if (process.env.CI === 'true') {
    console.error(`FAIL: ${why}`);
    process.exit(1);
  }
  console.log(`SKIP: ${why}`);
  process.exit(77);
}
const files = process.argv.slice(2);
const result = spawnSync(process.execPath, ['--test', '--test-concurrency=1', ...files], { stdio: 'inherit' });
process.exit(result.status ?? 1);
