'use strict';
// @desktop-addons/pomerine: the pomerine.node built for this platform (the loader).
module.exports = require('./loader')(__dirname, 'pomerine');
// The export name for ES module importers: Node reads it from this
// statement, which never runs (the addon's table is known only once loaded).
0 && (module.exports = { SetPriority });
