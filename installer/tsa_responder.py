"""A time-stamp authority on this machine's loopback address, for the signing
test (the test machines reach no public time-stamp server): answers RFC 3161
requests over HTTP, as osslsigncode -ts sends them, with replies that
`openssl ts -reply` signs with a throw-away TSA certificate.

    /usr/bin/python3 tsa_responder.py --cert tsa.pem --key tsa.key --dir DIR

Listens on 127.0.0.1 at a port the system picks, and prints that port on
the first line of its output; serves until it is ended (SIGTERM). DIR holds
its configuration, serial number and the requests and replies. The
certificate must be for time stamping (extendedKeyUsage critical,
timeStamping).
"""

import argparse
import http.server
import os
import subprocess
import sys

CONFIG = """\
[ tsa ]
default_tsa = tsa_config

[ tsa_config ]
serial = {dir}/serial
signer_digest = sha256
default_policy = 1.2.3.4.1
digests = sha1, sha256, sha384, sha512
accuracy = secs:1
ordering = no
tsa_name = no
ess_cert_id_chain = no
ess_cert_id_alg = sha256
"""


def handler(args, config):
    class Responder(http.server.BaseHTTPRequestHandler):
        count = 0

        def do_POST(self):
            Responder.count += 1
            query = os.path.join(args.dir, f"request-{Responder.count}.tsq")
            reply = os.path.join(args.dir, f"reply-{Responder.count}.tsr")
            with open(query, "wb") as file:
                file.write(self.rfile.read(int(self.headers.get("Content-Length", "0"))))
            result = subprocess.run(
                ["openssl", "ts", "-reply", "-config", config, "-queryfile", query,
                 "-inkey", args.key, "-signer", args.cert, "-out", reply],
                capture_output=True, text=True, check=False)
            if result.returncode != 0 or not os.path.isfile(reply):
                sys.stderr.write(result.stderr)
                self.send_error(500, "openssl ts -reply failed")
                return
            with open(reply, "rb") as file:
                body = file.read()
            self.send_response(200)
            self.send_header("Content-Type", "application/timestamp-reply")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, format, *values):  # one line per request, on stderr
            sys.stderr.write("tsa: " + format % values + "\n")

    return Responder


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cert", required=True, help="the TSA's certificate (PEM)")
    parser.add_argument("--key", required=True, help="its private key (PEM, unencrypted)")
    parser.add_argument("--dir", required=True, help="a folder for its files")
    args = parser.parse_args()
    os.makedirs(args.dir, exist_ok=True)
    config = os.path.join(args.dir, "tsa.cnf")
    with open(config, "w", encoding="utf-8") as file:
        file.write(CONFIG.format(dir=args.dir))
    with open(os.path.join(args.dir, "serial"), "w", encoding="utf-8") as file:
        file.write("01\n")
    server = http.server.HTTPServer(("127.0.0.1", 0), handler(args, config))
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
