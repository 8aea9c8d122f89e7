'use strict';
// In the source tree: the one loader shared by every package. Packing puts
// that file itself in this place (scripts/pack.js).
module.exports = require('../loader');
