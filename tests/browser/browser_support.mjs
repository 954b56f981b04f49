// What the browser tests share: a headless panel on a free port of
// 127.0.0.1 with a home of its own, and Debian's chromium.
import { spawn } from 'node:child_process';
import { join } from 'node:path';
import puppeteer from 'puppeteer-core';

// Starts `panel --headless --serve 127.0.0.1:0 extra...` with its config and
// state under `home`; resolves to { child, url } once it prints its address.
export function startPanel(panel, home, extra = []) {
  return new Promise((resolve, reject) => {
    const env = { ...process.env, XDG_CONFIG_HOME: join(home, 'config'), XDG_STATE_HOME: join(home, 'state') };
    delete env.DISPLAY;
    const child = spawn(panel, ['--headless', '--serve', '127.0.0.1:0', ...extra], { env, stdio: ['ignore', 'ignore', 'pipe'] });
    let stderr = '';
    const timer = setTimeout(() => reject(new Error('no address printed: ' + stderr)), 10000);
    child.stderr.on('data', (chunk) => {
      stderr += chunk;
      const match = /web panel at (http:\/\/\S+)/.exec(stderr);
      if (match) { clearTimeout(timer); resolve({ child, url: match[1] }); }
    });
    child.on('error', reject);
    child.on('exit', (code) => reject(new Error('the panel ended with ' + code + ': ' + stderr)));
  });
}

// Headless chromium with its profile in `profileDir`; `extraArgs` add flags.
export function launchChromium(profileDir, extraArgs = []) {
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    userDataDir: profileDir,
    args: ['--no-sandbox', '--headless', '--disable-gpu', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', ...extraArgs],
  });
}
