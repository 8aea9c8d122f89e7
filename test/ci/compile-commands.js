'use strict';
// Configures (and optionally builds) a preset in a build directory of the
// caller's own and answers its compile commands, one { file, args } per
// source: the file relative to the repository, the arguments split as a
// shell would split them, the directory they run in.
const fs = require('fs');
const os = require('os');
const path = require('path');
const { execFileSync } = require('child_process');
const { ROOT } = require('../harness');

const words = (command) => [...command.matchAll(/"((?:[^"\\]|\\.)*)"|(\S+)/g)].map((m) => (m[1] !== undefined ? m[1].replace(/\\(.)/g, '$1') : m[2]));

function run(file, args) {
  try {
    return execFileSync(file, args, { cwd: ROOT, encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    throw new Error(`${file} ${args.join(' ')} failed:\n${error.stdout}${error.stderr}`);
  }
}

// { dir, commands: [{ file, args, directory }], remove() }; `build` also
// builds every target there.
function configure(preset, { args = [], build = false } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), `${preset}-`));
  const remove = () => fs.rmSync(dir, { recursive: true, force: true });
  try {
    run('cmake', ['--preset', preset, '-B', dir, '-DCMAKE_EXPORT_COMPILE_COMMANDS=ON', ...args]);
    if (build) run('cmake', ['--build', dir, '-j4']);
    const commands = JSON.parse(fs.readFileSync(path.join(dir, 'compile_commands.json'), 'utf8')).map((c) => ({
      file: path.relative(ROOT, c.file).split(path.sep).join('/'),
      args: words(c.command),
      directory: c.directory,
    }));
    return { dir, commands, remove };
  } catch (error) {
    remove();
    throw error;
  }
}

// Every file under `dirs` (relative to the repository) whose name matches `re`.
function sourcesUnder(dirs, re) {
  const found = [];
  const walk = (rel) => {
    for (const entry of fs.readdirSync(path.join(ROOT, rel), { withFileTypes: true })) {
      const child = `${rel}/${entry.name}`;
      if (entry.isDirectory()) walk(child);
      else if (re.test(entry.name)) found.push(child);
    }
  };
  dirs.forEach(walk);
  return found.sort();
}

module.exports = { configure, sourcesUnder, words };
