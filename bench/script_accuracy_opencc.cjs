// The reference side of bench/script_accuracy: OpenCC 1.4.2's s2tw or tw2s as opencc-js runs it.
// Reads UTF-8 text on standard input and writes it converted, line for line.
//   node bench/script_accuracy_opencc.cjs s2tw|tw2s < in.txt > out.txt
'use strict';
const path = require('path');
const OpenCC = require(path.join(__dirname, '..', '.cache', 'npm', 'node_modules', 'opencc-js'));

const configs = { s2tw: { from: 'cn', to: 'tw' }, tw2s: { from: 'tw', to: 'cn' } };
const config = configs[process.argv[2]];
if (!config) {
  process.stderr.write('usage: script_accuracy_opencc.cjs s2tw|tw2s\n');
  process.exit(2);
}
const convert = OpenCC.Converter(config);
const chunks = [];
process.stdin.on('data', (chunk) => chunks.push(chunk));
process.stdin.on('end', () => {
  const lines = Buffer.concat(chunks).toString('utf8').split('\n');
  process.stdout.write(lines.map(convert).join('\n'));
});
