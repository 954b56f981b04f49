// The classic web page drawn like the window: a Chromium screenshot of the
// panel at its own 1016x734, after start-up, is read by web_window_compare,
// which draws the window offscreen in the same state and compares the two
// region by region of the layout table (fonts: Liberation in both).
//   node --test web_likeness_test.mjs   (PANEL=path/to/stepper-panel, COMPARE=path/to/web_window_compare;
//                                        KEEP=folder to keep the shots)
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { copyFileSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, startPanel } from './browser_support.mjs';

const work = mkdtempSync(join(tmpdir(), 'web-likeness-'));
let server, browser;

before(async () => {
  server = await startPanel(process.env.PANEL, join(work, 'panel'));
  browser = await launchChromium(join(work, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.child.exitCode === null) server.child.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

test('the web page after start-up is drawn like the window', async () => {
  const page = await browser.newPage();
  await page.setViewport({ width: 1016, height: 900 });
  await page.goto(server.url);
  await page.waitForSelector('body[data-connection="connected"]', { timeout: 10000 });
  await page.evaluate(() => document.fonts.ready);
  // Nothing focused and no pointer over a control, as in the window's grab.
  await page.evaluate(() => document.activeElement && document.activeElement.blur());
  await page.mouse.move(1015, 899);
  const shot = join(work, 'web.png');
  await (await page.$('#panel')).screenshot({ path: shot });
  const texts = await page.evaluate(() => Object.fromEntries(
    [...document.querySelectorAll('input[data-name]')].map((node) => [node.dataset.name, node.value])));
  writeFileSync(join(work, 'texts.json'), JSON.stringify(texts));

  const diff = join(work, 'diff.png');
  const compared = spawnSync(process.env.COMPARE, [shot, join(work, 'texts.json'), diff, join(work, 'window.png')],
    { encoding: 'utf8' });
  process.stdout.write(compared.stdout + compared.stderr);
  if (process.env.KEEP) for (const name of ['web.png', 'window.png', 'diff.png']) copyFileSync(join(work, name), join(process.env.KEEP, name));
  assert.equal(compared.status, 0, 'the web page is not drawn like the window:\n' + compared.stdout + compared.stderr);
});
