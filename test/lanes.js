'use strict';
// Where this run checks each platform's expectations. The Windows addon runs
// in the Windows node.exe: under Wine off Windows, natively on Windows. The
// macOS addons run on GNUstep off macOS, on Apple's own frameworks on a Mac.
// A case whose expectation holds on some lanes only names them in `on`
// (e.g. on: ['windows'] for an answer Wine cannot give): the other lanes
// skip it with that reason, so no expectation is bent to a stand-in.
const windows = process.platform === 'win32' ? 'windows' : 'wine';
const apple = process.platform === 'darwin' ? 'macos' : 'gnustep';

const list = (on) => [].concat(on);
const holds = (on) => !on || list(on).some((l) => l === windows || l === apple);

// node:test options for a case that holds on `on` only.
const onlyOn = (on, why) => (holds(on) ? {} : { skip: why || `holds on ${list(on).join(', ')}; this run checks ${windows} and ${apple}` });

module.exports = { windows, apple, holds, onlyOn };
