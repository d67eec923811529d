// The peer of the benchmark: a Node.js sensor built on the nodes7 package,
// reading the same flag bytes from the same PLC and printing each value.
//   node peer.js NODES7_DIR ADDRESS BYTE...
'use strict';
const [nodes7Dir, host, ...bytes] = process.argv.slice(2);
const NodeS7 = require(require('path').join(nodes7Dir, 'node_modules', 'nodes7'));

const conn = new NodeS7({ silent: true });
conn.initiateConnection({ port: 102, host, rack: 0, slot: 2, timeout: 10000 }, (err) => {
  if (err !== undefined) {
    console.error('peer: cannot connect:', err);
    process.exit(1);
  }
  conn.setTranslationCB((tag) => tag);
  conn.addItems(bytes.map((b) => 'MB' + b));
  conn.readAllItems((bad, values) => {
    if (bad) console.error('peer: some values are bad');
    const lines = bytes.map((b) => 'MB' + b + ' = ' + values['MB' + b]);
    process.stdout.write(lines.join('\n') + '\n');
    conn.dropConnection(() => process.exit(bad ? 1 : 0));
  });
});
