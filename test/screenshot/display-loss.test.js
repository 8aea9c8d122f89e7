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
const { builds, buildEnv, scenarioChild } = require('../harness');
const { startChild } = require('../start-child');
const { serverOn, killAndRestart } = require('../xvfb');
const { decodePng } = require('./png');
const { onlyOn } = require('../lanes');
// What can change this suite's result: the library version, the compiler
// (Objective-C++, which gcc and clang compile differently) and the sanitizer.
const BUILDS = builds({ differs: ['version', 'compiler', 'sanitizer'] });

const WIDTH = 2560;
const HEIGHT = 1600;
const SCREEN = { width: WIDTH, height: HEIGHT };
// Where the loss lands depends on what a capture spends its time on. Each
// case kills the server `kills` times, after it was up for `up` ms.
const CASES = [
  // Most of a whole-screen capture is spent inside the image request.
  // Six kills: one lands between requests now and then, under load more often.
  { name: 'whole-screen captures, lost inside a request', rect: [0, 0, WIDTH, HEIGHT], kills: 6, up: 250, inRequest: true },
  // A 1x1 capture spends little time in its request: most losses land
  // between two captures, and the next one makes a new connection.
  { name: '1x1 captures, lost mostly between them', rect: [0, 0, 1, 1], kills: 12, up: 60 },
];

// Captures RECT into a missing directory (no encoding, no file) until the
// DONE file appears, then three captures into files.
function scenario(addon, record, require) {
  const fs = require('fs');
  const { LOST, DONE, READY, FILES } = process.env;
  const rect = JSON.parse(process.env.RECT);
  let calls = 0;
  let nulls = 0;
  const deadline = Date.now() + 30000;
  while (!fs.existsSync(DONE) && Date.now() < deadline) {
    if (addon.Capture(...rect, LOST) === null) nulls++;
    if (++calls === 1) fs.writeFileSync(READY, '');
  }
  record(calls);
  record(nulls);
  for (const file of JSON.parse(FILES)) record(addon.Capture(...rect, file));
}

// The harness's child, started without waiting for it.
function startScenario(build, env) {
  return startChild(
    scenarioChild({
      addon: path.join(build.dir, 'screenshot.node'),
      scenario,
      env: buildEnv(build, env),
      host: 'linux',
    }),
  );
}

// Servers left behind by a failed case are stopped by test/xvfb.js at exit.
let work;
after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

describe('screenshot when the display goes away', onlyOn('gnustep', 'kills and restarts an X server; a Mac has no display to take away'), () => {
  for (const { name, rect, kills, up, inRequest } of CASES) {
    for (const build of BUILDS) {
      it(`${build.name}, ${name}: the host lives, each capture fails cleanly, and captures work again on a new server`, async () => {
        work = work || fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-loss-'));
        const dir = fs.mkdtempSync(path.join(work, `${build.name}-`));
        const lost = path.join(dir, 'missing', 'lost.png');
        const done = path.join(dir, 'done');
        const ready = path.join(dir, 'ready');
        const files = [0, 1, 2].map((i) => path.join(dir, `after-${i}.png`));
        let server = await serverOn(undefined, SCREEN);
        const { child, done: finished } = startScenario(build, {
          DISPLAY: server.display,
          RECT: JSON.stringify(rect),
          LOST: lost,
          DONE: done,
          READY: ready,
          FILES: JSON.stringify(files),
        });
        try {
          // While the servers are killed and restarted, the host must not end.
          await killAndRestart(server, finished, { kills, up, down: 100, ready, screen: SCREEN, replaced: (s) => (server = s) });
          fs.writeFileSync(done, '');
          const r = await finished;
          assert.strictEqual(r.failure, null, r.stderr.slice(-600));
          assert.strictEqual(r.status, 0);
          assert.strictEqual(r.stdout, '');
          const [calls, nulls, ...after] = r.results;
          assert.strictEqual(nulls, calls, 'every capture answers null');
          assert.deepStrictEqual(after, [null, null, null]);
          // Some captures had an image (the create line for the missing
          // directory) and some had none; the layer notes each connection
          // that broke while a capture was using it, and each capture that
          // found no server to connect to.
          const lines = r.stderr.split('\n');
          const created = lines.filter((l) => l.endsWith(`Failed to create CGImageDestination for ${lost}`)).length;
          const broken = lines.filter((l) => /^X connection to \S+ lost; the capture fails$/.test(l)).length;
          const unreached = lines.filter((l) => /^X display \S+ cannot be reached; the capture fails$/.test(l)).length;
          // Every capture without an image said why.
          assert.strictEqual(broken + unreached, calls - created, `${broken} lost and ${unreached} unreached of ${calls - created} captures without an image`);
          assert.ok(created > 0 && created < calls, `${created} of ${calls} captures had an image`);
          // Where a kill lands is the machine's timing: only a capture that
          // spends its time inside the request is sure to be in one.
          if (inRequest) assert.ok(broken >= 1, `no capture was using its connection when the server died (${calls} calls)`);
          for (const file of files) {
            const png = decodePng(fs.readFileSync(file));
            assert.deepStrictEqual([png.width, png.height], rect.slice(2));
          }
          assert.ok(!fs.existsSync(path.dirname(lost)));
        } finally {
          child.kill('SIGKILL');
          server.stop();
        }
      });
    }
  }
});
