'use strict';
// screenshot: the X server going away while Capture talks to it. The host
// must live on: the capture that lost its connection writes no file, every
// later one answers null at once while the display is gone, and captures
// work again once a server is back on the display. The suite's own Xvfb is
// killed and restarted on the same display number while one child loops.
const { describe, it, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawn } = require('child_process');
const { linuxBuilds, buildEnv, tempFile } = require('../harness');
const { decode } = require('../codec');
const { startXvfb } = require('../xvfb');
const { decodePng } = require('./png');

// A large screen, so that most of each capture is spent inside XGetImage.
const WIDTH = 2560;
const HEIGHT = 1600;
const KILLS = 3;
const CHILD = path.join(__dirname, '..', 'child.js');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Captures into a missing directory (no encoding, no file) until the DONE
// file appears, then three whole-screen captures into files.
function scenario(addon, record, require) {
  const fs = require('fs');
  const { LOST, DONE, FILES } = process.env;
  const width = Number(process.env.WIDTH);
  const height = Number(process.env.HEIGHT);
  let calls = 0;
  let nulls = 0;
  const deadline = Date.now() + 30000;
  while (!fs.existsSync(DONE) && Date.now() < deadline) {
    if (addon.Capture(0, 0, width, height, LOST) === null) nulls++;
    calls++;
  }
  record(calls);
  record(nulls);
  for (const file of JSON.parse(FILES)) record(addon.Capture(0, 0, width, height, file));
}

// The harness's child, started without waiting for it.
function startChild(build, env) {
  const resultFile = tempFile('addon-result');
  const child = spawn(process.execPath, [CHILD], {
    env: { PATH: process.env.PATH, ...buildEnv(build, env), ADDON: path.join(build.dir, 'screenshot.node'), SCENARIO: scenario.toString(), RESULT_FILE: resultFile },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stdout.on('data', (d) => { stdout += d; });
  child.stderr.on('data', (d) => { stderr += d; });
  const done = new Promise((resolve) => child.on('close', (status, signal) => {
    let parsed = { results: [], failure: { name: 'NoResult', message: `child wrote no result (status ${status}, signal ${signal})` } };
    if (fs.existsSync(resultFile)) {
      parsed = JSON.parse(fs.readFileSync(resultFile, 'utf8'));
      fs.rmSync(resultFile, { force: true });
    }
    resolve({ status, signal, stdout, stderr, results: parsed.results.map(decode), failure: parsed.failure });
  }));
  return { child, done };
}

const servers = new Set();
let work;
after(() => {
  for (const server of servers) server.stop();
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe('screenshot when the display goes away', () => {
  for (const build of linuxBuilds()) {
    it(`${build.name}: the host lives, each capture fails cleanly, and captures work again on a new server`, async () => {
      work = work || fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-loss-'));
      const dir = fs.mkdtempSync(path.join(work, `${build.name}-`));
      const lost = path.join(dir, 'missing', 'lost.png');
      const done = path.join(dir, 'done');
      const files = [0, 1, 2].map((i) => path.join(dir, `after-${i}.png`));
      let server = await startXvfb({ width: WIDTH, height: HEIGHT });
      servers.add(server);
      const { child, done: finished } = startChild(build, {
        DISPLAY: server.display, WIDTH: String(WIDTH), HEIGHT: String(HEIGHT),
        LOST: lost, DONE: done, FILES: JSON.stringify(files),
      });
      try {
        for (let k = 0; k < KILLS; k++) {
          await sleep(250 + 97 * k);
          server.kill();
          servers.delete(server);
          await sleep(150);
          server = await startXvfb({ width: WIDTH, height: HEIGHT, display: server.number });
          servers.add(server);
        }
        fs.writeFileSync(done, '');
        const r = await finished;
        assert.strictEqual(r.failure, null, r.stderr.slice(-600));
        assert.strictEqual(r.status, 0);
        assert.strictEqual(r.stdout, '');
        const [calls, nulls, ...after] = r.results;
        assert.strictEqual(nulls, calls, 'every capture answers null');
        assert.deepStrictEqual(after, [null, null, null]);
        // Some captures had an image (the create line for the missing
        // directory) and some had none; Xlib reports each connection that
        // broke in the middle of a request before the capture fails.
        const created = r.stderr.split('\n').filter((l) => l.endsWith(`Failed to create CGImageDestination for ${lost}`)).length;
        const broken = r.stderr.split('\n').filter((l) => /^X connection to \S+ lost; the capture fails$/.test(l)).length;
        assert.ok(created > 0 && created < calls, `${created} of ${calls} captures had an image`);
        assert.ok(broken >= 1, `no capture was inside a request when its server died (${calls} calls)`);
        for (const file of files) {
          const png = decodePng(fs.readFileSync(file));
          assert.deepStrictEqual([png.width, png.height], [WIDTH, HEIGHT]);
        }
        assert.ok(!fs.existsSync(path.dirname(lost)));
      } finally {
        child.kill('SIGKILL');
        server.stop();
        servers.delete(server);
      }
    });
  }
});
