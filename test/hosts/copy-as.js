'use strict';
// A program under another file name: a hard link where the file system
// allows one, a copy elsewhere. Kept if it is already there.
const fs = require('fs');

function copyAs(source, target) {
  if (!fs.existsSync(target)) {
    try {
      fs.linkSync(source, target);
    } catch (_) {
      fs.copyFileSync(source, target);
    }
  }
  return target;
}

module.exports = copyAs;
