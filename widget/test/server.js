'use strict';
// A static file server on 127.0.0.1 for the harness page: Ruffle cannot load
// its .wasm from file:// URLs.
const http = require('http');
const fs = require('fs');
const path = require('path');

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm',
  '.swf': 'application/x-shockwave-flash', '.map': 'application/json',
};

// routes: an exact URL -> a file, or a URL prefix ending in / -> a folder
function serve(routes) {
  const server = http.createServer((req, res) => {
    const url = decodeURIComponent(req.url.split('?')[0]);
    for (const [prefix, target] of Object.entries(routes)) {
      const folder = prefix.length > 1 && prefix.endsWith('/');
      if (url !== prefix && !(folder && url.startsWith(prefix))) continue;
      let file = target;
      if (folder) {
        file = path.join(target, url.slice(prefix.length));
        // Nothing outside the folder a route names is served.
        if (path.relative(target, file).startsWith('..')) break;
      }
      fs.readFile(file, (err, data) => {
        if (err) { res.writeHead(404); res.end(); return; }
        res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
        res.end(data);
      });
      return;
    }
    res.writeHead(404);
    res.end();
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

module.exports = { serve };
