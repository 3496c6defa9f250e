// The phases of the shipped scene (assets/scene.yml) for the browser tests and benchmarks that
// take times from them as the native golden frames and benchmarks do: [{name, start, duration}].
// The scene's phase entries are "- name: x" followed by "start:" and "duration:" lines; a caller
// checks the count against what it expects, so a change of that form fails rather than misleads.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

function scenePhases(root = path.resolve(__dirname, '../..')) {
  const text = fs.readFileSync(path.join(root, 'assets/scene.yml'), 'utf8');
  const phases = [];
  for (const line of text.slice(text.search(/^phases:/m)).split('\n')) {
    const name = line.match(/^\s*-\s+name:\s*(.+?)\s*$/);
    if (name) phases.push({name: name[1]});
    const value = line.match(/^\s+(start|duration):\s*([\d.]+)/);
    if (value && phases.length > 0) phases[phases.length - 1][value[1]] = Number(value[2]);
  }
  return phases;
}

module.exports = {scenePhases};
