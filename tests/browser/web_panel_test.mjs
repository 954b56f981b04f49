// The web panel in a real browser (Debian's chromium through puppeteer-core),
// against the headless panel on 127.0.0.1: a click on Target B moves the
// mount, the page's lamps and fields follow, a second page sees the same,
// Enter in a Command field sends it,
// a page without the token says it is not authorized, a phone's width fits,
// the motion API moves a panel with a mount profile and the page hears the
// axis arrive, and a dropped connection is shown.
//   node --test web_panel_test.mjs   (PANEL=path/to/stepper-panel, MOUNT_PROFILE=profiles/28byj-48.toml;
//                                     SCREENSHOT=file.png to keep one)
import { test, after, before } from 'node:test';
import assert from 'node:assert/strict';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { launchChromium, startPanel } from './browser_support.mjs';

const panelPath = process.env.PANEL;
const mountProfile = process.env.MOUNT_PROFILE;
const work = mkdtempSync(join(tmpdir(), 'web-panel-'));
let server, profiled, browser, url, origin;

// A headless panel on a free port, with `extra` arguments and a home of its own.
async function startOne(extra = [], home = 'panel') {
  const { child, url: address } = await startPanel(panelPath, join(work, home), extra);
  if (home === 'panel') server = child; else profiled = child;
  return address;
}

before(async () => {
  url = await startOne();
  origin = new URL(url).origin;
  browser = await launchChromium(join(work, 'profile'));
});

after(async () => {
  if (browser) await browser.close();
  if (server && server.exitCode === null) server.kill('SIGTERM');
  if (profiled && profiled.exitCode === null) profiled.kill('SIGTERM');
  rmSync(work, { recursive: true, force: true });
});

async function openPanel(context, address, width = 1016) {
  const page = await context.newPage();
  await page.setViewport({ width, height: 820 });
  await page.goto(address);
  return page;
}
const connected = (page) => page.waitForSelector('body[data-connection="connected"]', { timeout: 10000 });
const value = (page, name) => page.$eval(`[data-name="${name}"]`, (node) => node.value);
const colour = (page, name) => page.$eval(`[data-name="${name}"]`, (node) => getComputedStyle(node).backgroundColor);

let first, second;

test('two pages follow a click on Target B: lamps walk, fields count, the button turns white then green', async () => {
  first = await openPanel(browser, url);
  second = await openPanel(browser, url);
  await Promise.all([connected(first), connected(second)]);
  // The token leaves the address bar once read.
  assert.equal(new URL(first.url()).hash, '');
  assert.equal(await value(first, 'txt_HB'), '2');

  await first.bringToFront();
  await first.click('[data-name="cmd_B"]');
  // During the move: the button white, some lamp lit (not the white at rest).
  await first.waitForFunction(() => {
    const button = document.querySelector('[data-name="cmd_B"]');
    return getComputedStyle(button).backgroundColor === 'rgb(255, 255, 255)';
  }, { timeout: 5000, polling: 50 });
  const lamps = ['D0', 'D1', 'D2', 'D3', 'D4', 'D5', 'D6', 'D7'];
  await first.waitForFunction((names) => names.some((n) =>
    getComputedStyle(document.querySelector(`[data-name="${n}"]`)).backgroundColor !== 'rgb(255, 255, 255)'),
  { timeout: 5000, polling: 50 }, lamps);
  if (process.env.SCREENSHOT) await first.screenshot({ path: process.env.SCREENSHOT });

  // Target B: 2 horizontal, 50 vertical, one step per 50 ms tick.
  for (const page of [first, second]) {
    await page.waitForFunction(() => document.querySelector('[data-name="txt_actual_v"]').value === '50',
      { timeout: 20000, polling: 50 });
    assert.equal(await value(page, 'txt_actual_h'), '2');
    await page.waitForFunction(() => getComputedStyle(document.querySelector('[data-name="cmd_B"]'))
      .backgroundColor === 'rgb(0, 255, 0)', { timeout: 5000, polling: 50 });
    // The port record: a write per step, vertical coils in the high nibble.
    const writes = await page.evaluate(() => window.stepperPanel.portWrites.map((w) => w.lines));
    assert.ok(writes.length >= 50, `only ${writes.length} port writes seen`);
    assert.ok(writes.some((lines) => lines >> 4 !== 0), 'no vertical coil was driven');
  }
});

test('holding an arrow jogs its axis, and it stops on release; a short press is one step', async () => {
  const position = () => first.evaluate(async () =>
    Number((await window.stepperPanel.call('state', { name: 'position_actual_V' })).value));
  const arrow = await first.$('[data-name="Image_V_INC"]');
  const box = await arrow.boundingBox();
  const start = await position();
  await arrow.click();  // A short press: the arrow's one step, as ever.
  await first.waitForFunction((want) => window.stepperPanel.call('state', { name: 'position_actual_V' })
    .then((state) => Number(state.value) === want), { timeout: 5000, polling: 100 }, start + 1);

  const before = await position();
  const writesBefore = await first.evaluate(() => window.stepperPanel.portWrites.length);
  await first.mouse.move(box.x + box.width / 2, box.y + box.height / 2);
  await first.mouse.down();
  await new Promise((resolve) => setTimeout(resolve, 1500));
  await first.mouse.up();
  const released = await position();
  // 1.2 s of a jog after the 0.3 s hold, one step a tick: about 24 steps.
  assert.ok(released - before >= 12, `only ${released - before} steps in a 1.5 s hold`);
  const writes = await first.evaluate((from) => window.stepperPanel.portWrites.slice(from).map((w) => w.lines), writesBefore);
  assert.ok(writes.length >= 12 && writes.some((lines) => lines >> 4 !== 0), 'the jog wrote no vertical steps');
  await new Promise((resolve) => setTimeout(resolve, 700));
  const settled = await position();
  assert.ok(settled - released <= 1, `the axis went on ${settled - released} steps after release`);
  await new Promise((resolve) => setTimeout(resolve, 500));
  assert.equal(await position(), settled);
  const ends = await first.evaluate(() => window.stepperPanel.jogEnds);
  assert.equal(ends.at(-1).reason, 'released');
});

test('typing in one page reaches the other', async () => {
  const field = await first.$('[data-name="txt_HC"]');
  await field.click({ clickCount: 3 });
  await field.type('-7');
  await second.waitForFunction(() => document.querySelector('[data-name="txt_HC"]').value === '-7', { timeout: 5000, polling: 50 });
});

test('Enter in a Command field sends it, and the controls carry the window\'s tooltips', async () => {
  const field = await first.$('[data-name="txt_command_v"]');
  await field.click({ clickCount: 3 });
  await field.type('45');
  await field.press('Enter');
  await second.waitForFunction(() => document.querySelector('[data-name="txt_actual_v"]').value === '45',
    { timeout: 10000, polling: 50 });
  for (const name of ['cmd_B', 'txt_command_v', 'Image_STOP'])
    assert.match(await first.$eval(`[data-name="${name}"]`, (node) => node.title), /^[^\n]{10,100}$/, name);
});

test('a page without the token says it is not authorized', async () => {
  const context = await browser.createBrowserContext();
  const page = await openPanel(context, origin + '/');
  await page.waitForSelector('body[data-connection="unauthorized"]', { timeout: 5000, polling: 50 });
  assert.match(await page.$eval('#status', (node) => node.textContent), /Not authorized/);
  const wrong = await openPanel(context, origin + '/#token=not-the-token');
  await wrong.waitForSelector('body[data-connection="unauthorized"]', { timeout: 5000, polling: 50 });
  await context.close();
});

test("a phone's width shows the whole panel", async () => {
  const context = await browser.createBrowserContext();
  const phone = await openPanel(context, url, 390);
  await connected(phone);
  const width = await phone.$eval('#panel', (node) => node.getBoundingClientRect().width);
  assert.ok(width <= 390, `the panel is ${width} px wide`);
  const scrolls = await phone.evaluate(() => document.documentElement.scrollWidth);
  assert.ok(scrolls <= 390, `the page scrolls sideways to ${scrolls} px`);
  await context.close();
});

test('the motion API moves a profiled mount over the WebSocket and the page hears it arrive', async () => {
  const address = await startOne(['--mount', mountProfile], 'profiled');
  const context = await browser.createBrowserContext();
  const page = await openPanel(context, address);
  await connected(page);
  const status = await page.evaluate(() => window.stepperPanel.call('status'));
  assert.equal(status.profile.name, '28BYJ-48 on ULN2003');
  assert.equal(status.vertical.name, 'tilt');
  assert.equal(status.vertical.moving, false);
  // The page's captions say this mount's step, as the window's do.
  const stepCaption = await page.$eval('[data-name="Label3"]', (node) => node.textContent);
  assert.equal(stepCaption, '1 step = 0.08789 deg');

  // 120 degrees of tilt is beyond the profile's 90: cut, as typing would be.
  const taken = await page.evaluate(() => window.stepperPanel.call('moveTo', { axis: 'tilt', degrees: 120, speed: 60 }));
  assert.equal(taken.axis, 'vertical');
  assert.equal(taken.degrees, 90);
  assert.equal(taken.cut, true);
  await page.waitForFunction((steps) => document.querySelector('[data-name="txt_command_v"]').value === String(steps),
    { timeout: 5000, polling: 50 }, taken.steps);
  const moving = await page.evaluate(() => window.stepperPanel.call('status'));
  assert.equal(moving.vertical.moving, true);
  assert.equal(moving.energized, true);

  await page.waitForFunction(() => window.stepperPanel.moved.length === 1, { timeout: 20000, polling: 50 });
  const moved = await page.evaluate(() => window.stepperPanel.moved[0]);
  assert.deepEqual(moved, { axis: 'vertical', name: 'tilt', steps: taken.steps, degrees: 90 });
  const atRest = await page.evaluate(() => window.stepperPanel.call('status'));
  assert.equal(atRest.vertical.moving, false);
  assert.equal(atRest.vertical.degrees, 90);
  await page.waitForFunction((steps) => document.querySelector('[data-name="txt_actual_v"]').value === String(steps),
    { timeout: 5000, polling: 50 }, taken.steps);

  // Refused with a reason; then STOP releases the coils.
  const refused = await page.evaluate(() => window.stepperPanel.call('moveTo', { axis: 'roll', degrees: 1 })
    .then(() => null, (error) => ({ code: error.code, message: error.message })));
  assert.equal(refused.code, -32602);
  assert.match(refused.message, /no axis is named "roll"/);
  assert.equal(await page.evaluate(() => window.stepperPanel.call('stop')), 'done');
  const stopped = await page.evaluate(() => window.stepperPanel.call('status'));
  assert.equal(stopped.energized, false);
  assert.equal(await page.evaluate(() => window.stepperPanel.moved.length), 1);
  await context.close();
});

test('a dropped connection is shown', async () => {
  server.kill('SIGTERM');
  await first.waitForSelector('body[data-connection="lost"]', { timeout: 10000 });
  assert.match(await first.$eval('#status', (node) => node.textContent), /Connection lost/);
});
