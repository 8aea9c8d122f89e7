'use strict';
// The macOS presets configured here with a Darwin cross toolchain (clang, no
// SDK: nothing is compiled or linked) and their compile commands read: on a
// Mac every Objective-C++ source must reach clang as Objective-C++ and every
// Objective-C source as Objective-C (a source compiled as C++ there makes
// every message send a syntax error), none with ARC (the sources release by
// hand), each for the preset's architecture and deployment target only.
const test = require('node:test');
const assert = require('node:assert');
const path = require('path');
const { configure, sourcesUnder } = require('./compile-commands');
const { ROOT } = require('../harness');

const TOOLCHAIN = path.join(ROOT, 'cmake', 'darwin-cross.cmake');
// preset, architecture, deployment target
const PRESETS = [
  ['macos-arm64', 'arm64', '11.0'],
  ['macos-x64', 'x86_64', '10.15'],
];
// What a Mac build compiles: the addons' and the test helpers' sources (the
// stand-in layer of platform/apple is never built there).
const MAC_SOURCES = ['modules', 'utils', 'test/helpers/macos'];
const LANGUAGE = { '.mm': 'objective-c++', '.m': 'objective-c', '.cpp': 'c++', '.cc': 'c++' };

// The values of every `flag <value>` and `flag=value` form of one option.
const valuesOf = (args, flag) => args.flatMap((a, i) => (a === flag ? [args[i + 1]] : a.startsWith(`${flag}=`) ? [a.slice(flag.length + 1)] : []));

for (const [preset, arch, target] of PRESETS) {
  test(`${preset}: every source in its own language, without ARC, for ${arch} only`, async (t) => {
    const { commands, remove } = configure(preset, { args: ['--toolchain', TOOLCHAIN] });
    t.after(remove);
    const wanted = sourcesUnder(MAC_SOURCES, /\.(mm|m)$/);
    const configured = commands.map((c) => c.file);
    for (const file of wanted) assert.ok(configured.includes(file), `${file} is compiled in ${preset}`);
    assert.deepStrictEqual(
      configured.filter((f) => f.startsWith('platform/')),
      [],
      'no stand-in source on a Mac',
    );

    for (const { file, args } of commands) {
      await t.test(file, () => {
        const language = LANGUAGE[path.extname(file)];
        assert.ok(language, `a source of a known kind: ${file}`);
        const objc = language.startsWith('objective-');
        // CMake names the language with -x for Objective-C(++); C++ sources
        // go by their suffix.
        assert.deepStrictEqual(valuesOf(args, '-x'), objc ? [language] : [], 'the -x language');
        assert.ok(!args.includes('-fobjc-arc'), 'ARC is off');
        if (objc) assert.ok(args.includes('-fno-objc-arc'), 'ARC is off explicitly (the sources release by hand)');
        assert.deepStrictEqual(valuesOf(args, '-arch'), [arch], 'the architecture');
        assert.deepStrictEqual(valuesOf(args, '-mmacosx-version-min'), [target], 'the deployment target');
        // An addon exports its entry points only, whatever the language.
        if (/^(modules|utils)\//.test(file)) assert.ok(args.includes('-fvisibility=hidden'), 'hidden visibility');
      });
    }
  });
}
