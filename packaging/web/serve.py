#!/usr/bin/env python3
"""Serves the game's page on http://localhost:PORT as any static host would:
the files as they are, with no special headers.

Usage: serve.py [--port PORT] [--until-stdin-closes] FOLDER
"""
import argparse
import functools
import http.server
import sys
import threading


class PageHandler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".grh": "application/octet-stream",
        ".hi": "application/octet-stream",
        ".webmanifest": "application/manifest+json",
    }

    # A rebuilt page is fetched anew at the next load.
    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

    def log_message(self, format, *args):
        pass


def main():
    parser = argparse.ArgumentParser(description="Serves the game's page.")
    parser.add_argument("--port", type=int, default=8000, help="0 takes any free port")
    parser.add_argument("--until-stdin-closes", action="store_true",
                        help="stop when standard input closes (when the program that started it ends)")
    parser.add_argument("folder")
    args = parser.parse_args()
    handler = functools.partial(PageHandler, directory=args.folder)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        port = server.server_address[1]
        print(f"Orbit Ranger: http://localhost:{port}/ (Ctrl+C ends)", flush=True)
        if args.until_stdin_closes:
            def stop_at_end_of_input():
                sys.stdin.read()
                server.shutdown()
            threading.Thread(target=stop_at_end_of_input, daemon=True).start()
        try:
            server.serve_forever()
        except KeyboardInterrupt:
            pass


if __name__ == "__main__":
    main()
