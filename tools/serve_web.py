#!/usr/bin/python3
"""Serves the browser build's folder on this machine, compressed.

    python3 tools/serve_web.py build-web/site [PORT]

Binds 127.0.0.1 (PORT 8000 unless given). The build writes each file of the
folder compressed beside it (FILE.gz, gzip -9); a browser that accepts gzip
is sent that, with Content-Encoding: gzip, and the others the file itself.
Any static server that sends such files does the same (nginx's gzip_static,
Apache's mod_rewrite with the .gz files, Caddy's precompressed).
"""
import functools
import http.server
import os
import sys


class CompressedHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".js": "text/javascript", ".svg": "image/svg+xml"}

    def send_head(self):
        path = self.translate_path(self.path)
        packed = path + ".gz"
        accepts = "gzip" in self.headers.get("Accept-Encoding", "")
        if (not accepts or not os.path.isfile(path) or not os.path.isfile(packed)
                or os.path.getmtime(packed) < os.path.getmtime(path)):
            return super().send_head()
        try:
            f = open(packed, "rb")
        except OSError:
            return super().send_head()
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
        self.send_header("Vary", "Accept-Encoding")
        self.end_headers()
        return f


def main():
    if len(sys.argv) not in (2, 3) or not os.path.isdir(sys.argv[1]):
        print("usage: serve_web.py SITE_FOLDER [PORT]", file=sys.stderr)
        return 2
    port = int(sys.argv[2]) if len(sys.argv) == 3 else 8000
    handler = functools.partial(CompressedHandler, directory=sys.argv[1])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    print("serving %s at http://127.0.0.1:%d/ (Ctrl-C stops)" % (sys.argv[1], server.server_address[1]))
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
