'use strict';
// The tour's quietude section: GetQuietude on macOS 12 (the Focus database
// reader) under a few fixture homes, with DEBUG=quietude. The Mac session is
// the stand-in's: HOME is the fixture home, MACOS_STANDIN_VERSION and
// MACOS_STANDIN_BUNDLE_ID name the system and the host application, and the
// clock is set with libfaketime.
const fs = require('fs');
const path = require('path');
const { makeHome, removeHome, samples } = require('../../test/quietude/fixtures/homes');

const FAKETIME = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1';
const BUNDLE = 'com.example.desktop';
const AT = '10:30';

async function run(ctx) {
  const addon = path.join(ctx.ROOT, 'build', 'linux-v3', 'quietude.node');
  if (!fs.existsSync(addon)) {
    ctx.show('quietude: not built here (GNUstep base is missing)');
    return;
  }
  const clock = fs.existsSync(FAKETIME) ? { LD_PRELOAD: FAKETIME, FAKETIME: `@2024-03-12 ${AT}:00`, FAKETIME_DONT_FAKE_MONOTONIC: '1' } : {};
  for (const [name, files] of Object.entries(samples)) {
    const home = makeHome(files);
    try {
      const when = clock.FAKETIME ? ` at ${AT} UTC` : '';
      ctx.show(`quietude: GetQuietude on macOS 12.6, host ${BUNDLE}, home "${name}"${when}`);
      for (const file of Object.keys(files.db || {})) {
        process.stdout.write(`~/Library/DoNotDisturb/DB/${file}: ${fs.readFileSync(path.join(home, 'Library/DoNotDisturb/DB', file), 'utf8')}\n`);
      }
      ctx.scenario({
        addon,
        scenario: (quietude, record) => {
          record('GetQuietude()');
          record(quietude.GetQuietude());
        },
        env: {
          DEBUG: 'quietude',
          HOME: home,
          TZ: 'UTC',
          MACOS_STANDIN_VERSION: '12.6.0',
          MACOS_STANDIN_BUNDLE_ID: BUNDLE,
          ...clock,
        },
      });
    } finally {
      removeHome(home);
    }
  }
}

module.exports = { run };
