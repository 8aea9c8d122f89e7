'use strict';
// screenshot: the capture path each macOS version takes, on the stand-in
// (MACOS_STANDIN_VERSION picks the version @available sees): CoreGraphics
// before 14.0, ScreenCaptureKit's captureImageWithFilter: from 14.0 to 15.1,
// its captureImageInRect: from 15.2 (clang's builds; gcc has no blocks and
// takes CoreGraphics at every version). The stand-in's trace file shows which
// ScreenCaptureKit calls a capture made; every path must write the same file
// as the CoreGraphics path, byte for byte. Also: screen-recording access
// refused, a completion that never comes, and a build over a CoreGraphics
// without CGDisplayCreateImageForRect (weak-linked).
const { describe, it, before, after } = require('node:test');
const assert = require('node:assert');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { spawnSync } = require('child_process');
const { runLinux, builds, buildEnv } = require('../harness');
const { startXvfb } = require('../xvfb');
const { decodePng } = require('./png');
const { drawPattern, mismatch } = require('./pattern');
const { onlyOn } = require('../lanes');
const { nslogMessages } = require('../nslog');
const { TRACE, pathOf, unreachableLine } = require('./paths');
const { NSLOG } = require('../nslog');
const { SCREEN_ACCESS_LOG } = require('../../packages/screenshot/constants');

// The path can differ by compiler only (blocks); the library version and
// the sanitizers cannot choose it.
const BUILDS = builds({ differs: ['compiler'] });
const VERSIONS = ['11.0.0', '13.6.0', '14.0.0', '15.1.0', '15.2.0', '26.0.0'];

// [screen, its size in pixels, pixels per point, rectangles: [case, Capture's rectangle (points), the screen's pixels expected]]
const SCREENS = [
  [
    'a display at scale 1',
    [1280, 800],
    1,
    [
      ['the whole display', [0, 0, 0, 0], [0, 0, 1280, 800]],
      ['the bottom right corner', [1243, 777, 37, 23], [1243, 777, 37, 23]],
      ['odd sizes', [101, 57, 333, 211], [101, 57, 333, 211]],
      ['odd sizes across the edge', [1250, 791, 77, 33], [1250, 791, 30, 9]],
    ],
  ],
  [
    'a Retina display (2560x1600 pixels, 1280x800 points)',
    [2560, 1600],
    2,
    [
      ['the whole display', [0, 0, 0, 0], [0, 0, 2560, 1600]],
      ['odd sizes', [101, 57, 333, 211], [202, 114, 666, 422]],
      ['the bottom right corner', [1243, 777, 37, 23], [2486, 1554, 74, 46]],
    ],
  ],
];

let work;
before(() => {
  work = fs.mkdtempSync(path.join(os.tmpdir(), 'screenshot-paths-'));
});
after(() => {
  if (work) fs.rmSync(work, { recursive: true, force: true });
});

// Runs Capture with each argument list in one child at the stand-in's OS
// version; what each call answered and how long it took, the stand-in's
// trace and the child's output.
function captureAt(build, version, calls, env = {}, addon = 'screenshot') {
  const trace = path.join(work, `trace-${process.pid}-${Math.random().toString(36).slice(2)}`);
  const r = runLinux(
    build,
    addon,
    (screenshot, record) => {
      for (const args of JSON.parse(process.env.CALLS)) {
        const start = Date.now();
        const answer = screenshot.Capture(...args);
        record({ answer, ms: Date.now() - start, access: screenshot.ScreenAccess() });
      }
    },
    { CALLS: JSON.stringify(calls), MACOS_STANDIN_VERSION: version, MACOS_STANDIN_CAPTURE_TRACE: trace, ...env },
  );
  const traced = fs.existsSync(trace) ? fs.readFileSync(trace, 'utf8').split('\n').filter(Boolean) : [];
  fs.rmSync(trace, { force: true });
  assert.strictEqual(r.failure, null, r.failure && r.failure.message);
  assert.strictEqual(r.stdout, '');
  return { ...r, traced };
}

describe('screenshot capture paths', onlyOn('gnustep', "the stand-in's OS versions, display scale and access"), () => {
  for (const [screen, [width, height], scale, rects] of SCREENS) {
    describe(screen, () => {
      let xvfb;
      before(async () => {
        xvfb = await startXvfb({ width, height });
        drawPattern(xvfb.display, width, height);
      });
      after(() => xvfb && xvfb.stop());

      for (const build of BUILDS) {
        it(`${build.name}: each version takes its path, with the same file as the CoreGraphics path`, () => {
          // The CoreGraphics path's files, checked against the screen, first.
          let reference = null;
          for (const version of VERSIONS) {
            const files = rects.map(([name]) => path.join(work, `${build.name}-${scale}-${version}-${name.replace(/ /g, '-')}.png`));
            const r = captureAt(
              build,
              version,
              rects.map(([, rect], i) => [...rect, files[i]]),
              { DISPLAY: xvfb.display, MACOS_STANDIN_DISPLAY_SCALE: String(scale) },
            );
            const way = pathOf(build, version);
            assert.deepStrictEqual(nslogMessages(r.stderr), [], `${version}: ${r.stderr}`);
            assert.deepStrictEqual(
              r.traced,
              rects.flatMap(() => TRACE[way]),
              `${version} takes the ${way} path`,
            );
            assert.deepStrictEqual(
              r.results.map((c) => c.answer),
              rects.map(() => null),
            );
            const bytes = files.map((file) => fs.readFileSync(file));
            if (reference === null) {
              assert.strictEqual(way, 'coregraphics', 'the first version is a CoreGraphics one');
              rects.forEach(([name, , pixels], i) => assert.strictEqual(mismatch(decodePng(bytes[i]), pixels), null, `${name} at ${version}`));
              reference = bytes;
            } else {
              rects.forEach(([name], i) => assert.ok(bytes[i].equals(reference[i]), `${name} at ${version} (${way}) is the CoreGraphics path's file`));
            }
          }
        });
      }
    });
  }

  describe('on a display at scale 1', () => {
    let xvfb;
    before(async () => {
      xvfb = await startXvfb({ width: 1280, height: 800 });
      drawPattern(xvfb.display, 1280, 800);
    });
    after(() => xvfb && xvfb.stop());
    const RECT = [101, 57, 333, 211];

    for (const build of BUILDS) {
      describe(build.name, () => {
        it('without screen-recording access writes nothing, asks nothing of the display and logs one line', () => {
          for (const version of ['11.0.0', '14.0.0', '15.2.0']) {
            const file = path.join(work, `${build.name}-${version}-noaccess.png`);
            const r = captureAt(build, version, [[...RECT, file]], { DISPLAY: xvfb.display, MACOS_STANDIN_SCREEN_ACCESS: 'denied' });
            assert.deepStrictEqual(r.results, [{ answer: null, ms: r.results[0].ms, access: false }], version);
            assert.deepStrictEqual(nslogMessages(r.stderr), [`${SCREEN_ACCESS_LOG}${file}`], version);
            assert.deepStrictEqual(r.traced, [], version);
            assert.ok(!fs.existsSync(file), version);
          }
        });

        it('without a display writes nothing, and each path says why', () => {
          for (const version of ['11.0.0', '14.0.0', '15.2.0']) {
            const file = path.join(work, `${build.name}-${version}-nodisplay.png`);
            const r = captureAt(
              build,
              version,
              [
                [0, 0, 0, 0, file],
                [...RECT, file],
              ],
              { DISPLAY: ':999' },
            );
            const line = unreachableLine(build, file, version);
            assert.deepStrictEqual(nslogMessages(r.stderr), line ? [line, line] : [], version);
            const own = r.stderr.split('\n').filter((l) => l && !NSLOG.test(l));
            assert.deepStrictEqual(own, Array(2).fill('X display :999 cannot be reached; the capture fails'), version);
            assert.deepStrictEqual(r.traced, [...TRACE[pathOf(build, version)].slice(0, 1), ...TRACE[pathOf(build, version)].slice(0, 1)], version);
            assert.ok(!fs.existsSync(file), version);
          }
        });

        // The stand-in of a CoreGraphics that lacks the retired call: the
        // addon loads, and only the CoreGraphics path fails, with its line.
        it('loads where CoreGraphics lacks CGDisplayCreateImageForRect, and only its path fails, with a line', () => {
          for (const version of VERSIONS) {
            const file = path.join(work, `${build.name}-${version}-without-cg.png`);
            const r = captureAt(build, version, [[...RECT, file]], { DISPLAY: xvfb.display }, 'without-cg/screenshot');
            assert.deepStrictEqual(
              r.results.map((c) => c.answer),
              [null],
            );
            if (pathOf(build, version) === 'coregraphics') {
              assert.deepStrictEqual(
                nslogMessages(r.stderr),
                [`CGDisplayCreateImageForRect is not in this system's CoreGraphics; nothing captured for ${file}`],
                version,
              );
              assert.ok(!fs.existsSync(file), version);
            } else {
              assert.deepStrictEqual(nslogMessages(r.stderr), [], version);
              assert.strictEqual(mismatch(decodePng(fs.readFileSync(file)), RECT), null, version);
            }
          }
        });

        // [version, the call left unanswered] on ScreenCaptureKit's paths.
        const UNANSWERED = [
          ['14.0.0', 'getShareableContent'],
          ['15.2.0', 'captureImageInRect'],
        ];
        for (const [version, call] of UNANSWERED) {
          if (pathOf(build, version) === 'coregraphics') continue;
          // The bound is 10 s; the upper limit only says that the wait ended,
          // with room for a loaded machine.
          it(`answers with a line after 10 s when ${call} never completes (macOS ${version})`, () => {
            const file = path.join(work, `${build.name}-${version}-never.png`);
            const r = captureAt(build, version, [[...RECT, file]], { DISPLAY: xvfb.display, MACOS_STANDIN_SCK_COMPLETION: 'never' });
            const [{ answer, ms }] = r.results;
            assert.strictEqual(answer, null);
            assert.ok(ms >= 9900 && ms < 60000, `the capture took ${ms} ms`);
            assert.deepStrictEqual(nslogMessages(r.stderr), [`${call} gave no answer within 10 s; nothing captured for ${file}`]);
            assert.ok(!fs.existsSync(file));
          });
          // The worker waits in Capture when it is terminated: the wait
          // ends with it, not 10 s later. The bound is far below the wait's
          // and far above a slice of it (20 ms), a sanitizer build's pace
          // included.
          it(`gives up at once when its worker is terminated while ${call} never completes (macOS ${version})`, () => {
            const file = path.join(work, `${build.name}-${version}-terminated.png`);
            const host = `const { Worker } = require('worker_threads');
              const [addon, args] = [process.argv[1], JSON.parse(process.argv[2])];
              const worker = new Worker(\`const { parentPort, workerData } = require('worker_threads');
                const loaded = { exports: {} };
                process.dlopen(loaded, workerData.addon);
                parentPort.postMessage('capturing');
                loaded.exports.Capture(...workerData.args);\`, { eval: true, workerData: { addon, args } });
              worker.once('message', () => setTimeout(() => {
                const start = Date.now();
                worker.terminate().then(() => console.log(Date.now() - start));
              }, 300));`;
            const env = { ...process.env, DISPLAY: xvfb.display, MACOS_STANDIN_VERSION: version, MACOS_STANDIN_SCK_COMPLETION: 'never' };
            const r = spawnSync(process.execPath, ['-e', host, path.join(build.dir, 'screenshot.node'), JSON.stringify([...RECT, file])], {
              env: buildEnv(build, env),
              encoding: 'utf8',
              timeout: 60000,
            });
            assert.strictEqual(r.status, 0, r.stderr);
            const ms = Number(r.stdout.trim());
            assert.ok(ms < (build.sanitized ? 5000 : 3000), `terminate() took ${ms} ms`);
            assert.deepStrictEqual(nslogMessages(r.stderr), [`${call} was still unanswered when its thread stopped; nothing captured for ${file}`]);
            assert.ok(!fs.existsSync(file));
          });
        }
      });
    }
  });
});
