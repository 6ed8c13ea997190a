"""`quorvane serve` over HTTP on a free loopback port, one test class per CTest case:

    serve_test.py QUORVANE LIBRARY PLAIN_SAMPLE_DIR SAMPLE_DIR CORPUS_DIR FAKE_LIBRARY CLASS

FAKE_LIBRARY is a stand-in plug-in whose results only responses of gigabytes give (fakeplugin.cpp).

Only the standard library: raw sockets where a test needs a client that misbehaves.
"""
import concurrent.futures
import http.client
import json
import os
import re
import select
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest

QUORVANE, LIBRARY, PLAIN, SAMPLE, CORPUS, FAKE_LIBRARY = sys.argv[1:7]
REQUESTS = os.path.join(PLAIN, "requests.jsonl")
MAX_BODY = 1 << 20


def group(text, command="group", *options):
    """`quorvane group` on `text` (or `explain --json`): the responses, one per line."""
    done = subprocess.run([QUORVANE, command, *options, "-q", "--data", SAMPLE], input=text, capture_output=True,
                          check=True)
    return done.stdout


def explain(text):
    return group(text, "explain", "--json")


class Server:
    """A `quorvane serve` on a free port of the loopback address, stopped at the end."""

    def __init__(self, *options, data=SAMPLE, library=None):
        command = [QUORVANE, "serve", "--port", "0", "--data", data, *options]
        if library:
            command += ["--library", library]
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        line = self.process.stdout.readline().decode()
        match = re.fullmatch(r"listening on http://127\.0\.0\.1:(\d+)/\n", line)
        if not match:
            self.process.kill()
            raise AssertionError(f"no address printed: {line!r} {self.process.stderr.read()!r}")
        self.port = int(match.group(1))

    def stop(self, signal_number=signal.SIGTERM):
        """Stops the server; its exit status, standard output and standard error."""
        if self.process.poll() is None:
            self.process.send_signal(signal_number)
        out, err = self.process.communicate(timeout=60)
        return self.process.returncode, out.decode(), err.decode()

    def request(self, method, path, body=None, headers=None):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        try:
            connection.request(method, path, body=body, headers=headers or {})
            response = connection.getresponse()
            return response.status, dict(response.getheaders()), response.read()
        finally:
            connection.close()

    def post(self, body, content_type="application/json", path="/group", **headers):
        return self.request("POST", path, body, {"Content-Type": content_type, **headers})

    def connect(self):
        sock = socket.create_connection(("127.0.0.1", self.port), timeout=60)
        return sock


def read_response(reader):
    """Status, headers and body of one response from `sock.makefile("rb")` (Content-Length bodies only)."""
    line = reader.readline()
    if not line:
        raise AssertionError("the connection closed before a response")
    status = int(line.split()[1])
    headers = {}
    while (line := reader.readline()) not in (b"\r\n", b""):
        name, value = line.decode().rstrip("\r\n").split(": ", 1)
        headers[name.lower()] = value
    return status, headers, reader.read(int(headers.get("content-length", "0")))


def closed_by_server(sock):
    """Reads until the server closes the connection; what it sent on the way."""
    data = b""
    while True:
        try:
            got = sock.recv(65536)
        except ConnectionResetError:
            return data
        if not got:
            return data
        data += got


def still_open(sock):
    """True when the server has neither answered nor closed the connection yet."""
    readable, _, _ = select.select([sock], [], [], 0)
    return not readable


class ServedTestCase(unittest.TestCase):
    server_options = ()

    @classmethod
    def setUpClass(cls):
        with open(REQUESTS, "rb") as f:
            cls.sample = f.read()
        cls.grouped = group(cls.sample)
        cls.server = Server(*cls.server_options)
        # Stopped even when a test or the class's own setup fails; a clean stop is checked at the end.
        cls.addClassCleanup(lambda: cls.server.process.poll() is None and cls.server.process.kill())

    @classmethod
    def tearDownClass(cls):
        status, _, err = cls.server.stop()
        assert status == 0, err

    def assertRefused(self, answer, status, why):
        got_status, headers, body = answer
        self.assertEqual(got_status, status, body)
        self.assertEqual(headers.get("Content-Type"), "application/json")
        self.assertIn(why, json.loads(body)["Error"])


class Endpoints(ServedTestCase):
    def test_each_request_answered_byte_for_byte_as_group_answers_it(self):
        for request, expected in zip(self.sample.splitlines(), self.grouped.splitlines()):
            status, headers, body = self.server.post(request)
            self.assertEqual((status, body), (200, expected), request)
            self.assertEqual(headers["Content-Type"], "application/json")

    def test_ndjson_answered_line_for_line_in_order_and_streamed(self):
        # A byte order mark, CRLF, a blank line, a line that is no request and a last line without its
        # line feed.
        lines = self.sample.splitlines()
        body = b"\xef\xbb\xbf" + lines[0] + b"\r\n\n" + b"not json\n" + b"\n".join(lines[1:])
        status, headers, answer = self.server.post(body, "application/x-ndjson")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "application/x-ndjson")
        self.assertEqual(headers["Transfer-Encoding"], "chunked")
        self.assertEqual(answer, group(body))
        self.assertEqual(answer.count(b"\n"), len(lines) + 2)
        self.assertEqual(answer.splitlines()[0], self.grouped.splitlines()[0])

    def test_explain_answers_as_explain_does(self):
        explained = explain(self.sample)
        for request, expected in zip(self.sample.splitlines(), explained.splitlines()):
            status, headers, body = self.server.post(request, path="/explain")
            self.assertEqual((status, body), (200, expected), request)
            self.assertEqual(headers["Content-Type"], "application/json")
        body = self.sample + b"not json\n"
        status, _, answer = self.server.post(body, "application/x-ndjson", path="/explain")
        self.assertEqual((status, answer), (200, explain(body)))
        self.assertRefused(self.server.post(b"[]", path="/explain"), 400, "not a JSON object")

    def test_ndjson_of_many_requests_equals_group(self):
        body = self.sample * 200
        self.assertEqual(self.server.post(body, "application/x-ndjson; charset=utf-8")[2], self.grouped * 200)

    def test_schema_is_the_plug_ins(self):
        schema = subprocess.run([QUORVANE, "schema", "--data", SAMPLE], capture_output=True, check=True).stdout
        status, headers, body = self.server.request("GET", "/schema")
        self.assertEqual((status, headers["Content-Type"], body + b"\n"), (200, "application/json", schema))

    def test_health_names_the_folder_and_the_modes(self):
        status, _, body = self.server.request("GET", "/health")
        self.assertEqual(status, 200)
        self.assertEqual(json.loads(body), {"status": "ok", "data": os.path.basename(SAMPLE.rstrip("/")),
                                            "modes": ["APC", "NAC", "EM", "ACC", "NCC", "PCC", "NRD"]})

    def test_head_answers_without_a_body(self):
        status, headers, body = self.server.request("HEAD", "/health")
        self.assertEqual((status, body), (200, b""))

    def test_page_is_self_contained(self):
        status, headers, body = self.server.request("GET", "/")
        self.assertEqual(status, 200)
        self.assertEqual(headers["Content-Type"], "text/html; charset=utf-8")
        self.assertIn("default-src 'none'", headers["Content-Security-Policy"])
        page = body.decode()
        self.assertIn("<script>", page)
        self.assertNotIn("@QUORVANE_PAGE", page)
        # Nothing the browser would fetch from elsewhere: no src or href, no url(), no import.
        self.assertEqual(re.findall(r"\b(?:src|href)\s*=|url\(|@import|<link\b", page), [])

    def test_no_cross_origin_access_without_allow_origin(self):
        for method, path in [("GET", "/health"), ("GET", "/schema"), ("GET", "/")]:
            _, headers, _ = self.server.request(method, path, headers={"Origin": f"http://127.0.0.1:{self.server.port}"})
            self.assertNotIn("Access-Control-Allow-Origin", headers)
        self.assertEqual(self.server.request("OPTIONS", "/group", headers={"Origin": "http://app.example"})[0], 403)

    def test_requests_of_one_connection_kept_alive_and_pipelined(self):
        line = self.sample.splitlines()[0]
        one = (b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
               b"Content-Length: %d\r\n\r\n%s" % (len(line), line))
        with self.server.connect() as sock:
            sock.sendall(one * 3)
            reader = sock.makefile("rb")
            for _ in range(3):
                self.assertEqual(read_response(reader)[::2], (200, self.grouped.splitlines()[0]))


class Refusals(ServedTestCase):
    server_options = ("--max-body", str(MAX_BODY))

    def test_paths_methods_and_media_types(self):
        s = self.server
        cases = [  # answer, status, why, Allow
            (s.request("GET", "/nothing"), 404, "nothing is served here", None),
            (s.request("GET", "/group/"), 404, "nothing is served here", None),
            (s.request("GET", "/../etc/passwd"), 404, "nothing is served here", None),
            (s.request("GET", "/group"), 405, "/group takes POST", "POST"),
            (s.request("POST", "/schema", b"{}", {"Content-Type": "application/json"}), 405, "takes GET", "GET, HEAD"),
            (s.request("DELETE", "/"), 405, "/ takes GET", "GET, HEAD"),
            (s.request("PUT", "/group", b"{}"), 405, "/group takes POST", "POST"),
            (s.request("OPTIONS", "/group"), 405, "/group takes POST", "POST"),
            (s.post(b"{}", "text/plain"), 415, "application/json", None),
            (s.request("POST", "/group", b"{}"), 415, "application/x-ndjson", None),
        ]
        for answer, status, why, allow in cases:
            self.assertRefused(answer, status, why)
            self.assertEqual(answer[1].get("Allow"), allow)

    def test_bodies_that_are_not_requests(self):
        cases = [  # body, why: the words of `quorvane group --rejects`, with the place JSON stops
            (b"", "not JSON (byte 0: The document is empty.)"),
            (b"[1,2", "not JSON (byte 4: Missing a comma or ']' after an array element.)"),
            (b'{"Group":"APC"} x', "not JSON (byte 16: The document root must not be followed by other values.)"),
            (b'{"Group":"APC"}\x00{', "not JSON (byte 15: a NUL byte)"),
            (b"[]", "not a JSON object"),
            (b'"Group"', "not a JSON object"),
            (b'{"Spell":{}}', 'no "Group"'),
            (b'{"x":{"Group":"APC"}}', 'no "Group"'),
            (b'{"Group":1}', '"Group" not a text'),
            (b'{"Group":["APC"],"Group":"APC"}', '"Group" not a text'),
        ]
        for body, why in cases:
            answer = self.server.post(body)
            self.assertRefused(answer, 400, why)
            self.assertEqual(json.loads(answer[2])["Error"], why)
        self.assertRefused(self.server.post(b"", "application/x-ndjson"), 400, "the body holds no requests")

    def test_a_request_the_plug_in_answers_is_never_refused(self):
        # Unknown modes, missing spells and texts of any kind still reach the plug-in.
        for body in [b'{"Group":"XYZ"}', b'{"Group":"APC"}', b'{"Group":"APC","Spell":[]}', b'{"Group":"\\u0000"}',
                     b'{"Group":"APC","Spell":{"Id":"\xff\xfe"}}']:
            status, _, answer = self.server.post(body)
            self.assertEqual((status, answer), (200, group(body).rstrip(b"\n")), body)

    def test_a_body_over_the_limit_is_refused_before_it_is_sent(self):
        with self.server.connect() as sock:
            sock.sendall(b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                         b"Content-Length: %d\r\n\r\n" % (MAX_BODY + 1))
            status, headers, body = read_response(sock.makefile("rb"))
            self.assertEqual((status, headers["connection"]), (413, "close"))
            self.assertIn(f"({MAX_BODY} bytes)", json.loads(body)["Error"])
        with self.server.connect() as sock:
            sock.sendall(b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                         b"Expect: 100-continue\r\nContent-Length: %d\r\n\r\n" % (MAX_BODY * 100))
            self.assertEqual(read_response(sock.makefile("rb"))[0], 413)

    def test_a_body_at_the_limit_is_taken(self):
        line = self.sample.splitlines()[0]
        body = line + b" " * (MAX_BODY - len(line))
        self.assertEqual(self.server.post(body)[::2], (200, self.grouped.splitlines()[0]))
        with self.server.connect() as sock:
            sock.sendall(b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                         b"Expect: 100-continue\r\nContent-Length: %d\r\n\r\n" % len(line))
            reader = sock.makefile("rb")
            self.assertEqual(reader.readline() + reader.readline(), b"HTTP/1.1 100 Continue\r\n\r\n")
            sock.sendall(line)
            self.assertEqual(read_response(reader)[::2], (200, self.grouped.splitlines()[0]))

    def test_chunked_bodies(self):
        def chunked(body, size):
            return b"".join(b"%x\r\n%s\r\n" % (len(body[i:i + size]), body[i:i + size])
                            for i in range(0, len(body), size)) + b"0\r\n\r\n"
        head = b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-ndjson\r\nTransfer-Encoding: chunked\r\n\r\n"
        cases = [  # body as sent, status
            (chunked(b"x" * (MAX_BODY + 1), 65536), 413),  # decoded body over the limit
            (chunked(b"x" * (MAX_BODY // 2), 1), 413),  # framing many times the body
            (b"zz\r\nabc\r\n0\r\n\r\n", 400),  # not a chunk size
            (b"5\r\nabc", 400),  # ends within a chunk
        ]
        for sent, status in cases:
            with self.server.connect() as sock:
                sock.sendall(head)
                try:
                    sock.sendall(sent)
                    sock.shutdown(socket.SHUT_WR)
                except (BrokenPipeError, ConnectionResetError):
                    pass  # the server stopped reading a body it refused
                data = closed_by_server(sock)
                self.assertEqual(int(data.split(b" ", 2)[1]), status, sent[:40])
        # Without a length http.client sends an iterable body in chunks.
        status, headers, body = self.server.request("POST", "/group", iter([self.sample[:1000], self.sample[1000:]]),
                                                    {"Content-Type": "application/x-ndjson"})
        self.assertEqual((status, body), (200, self.grouped))

    def test_requests_the_library_refuses_get_json_errors(self):
        cases = [  # bytes sent, status, why
            (b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n\r\n", 411, "Content-Length"),
            (b"GET /" + b"a" * 9000 + b" HTTP/1.1\r\nHost: x\r\n\r\n", 414, "longer than 8192"),
            (b"GET /health HTTP/1.1\r\nHost: x\r\nX-Pad: " + b"a" * 70000 + b"\r\n\r\n", 431, "larger than 64 KiB"),
            (b"GET /health HTTP/1.1\r\n" + b"X-Pad: aaaaaaaa\r\n" * 5000 + b"\r\n", 431, "larger than 64 KiB"),
            (b"BREW /health HTTP/1.1\r\nHost: x\r\n\r\n", 400, "malformed"),
            (b"GET /health HTTP/1.1\r\nHost: x\r\nRange: bytes=x\r\n\r\n", 416, "Range"),
        ]
        for sent, status, why in cases:
            with self.server.connect() as sock:
                sock.sendall(sent)
                got, headers, body = read_response(sock.makefile("rb"))
                self.assertEqual(got, status, sent[:60])
                self.assertIn(why, json.loads(body)["Error"])

    def test_several_ranges_get_the_whole_page_once(self):
        status, headers, body = self.server.request("GET", "/", headers={"Range": "bytes=" + ",".join(["0-99999"] * 50)})
        self.assertEqual((status, body), self.server.request("GET", "/")[::2])

    def test_other_origins_are_refused(self):
        line = self.sample.splitlines()[0]
        same = f"http://127.0.0.1:{self.server.port}"
        self.assertEqual(self.server.post(line, Origin=same)[::2], (200, self.grouped.splitlines()[0]))
        for origin in ["http://app.example", "null", f"http://localhost:{self.server.port}"]:
            answer = self.server.post(line, Origin=origin)
            self.assertRefused(answer, 403, "other origins")
            self.assertNotIn("Access-Control-Allow-Origin", answer[1])


class Origins(ServedTestCase):
    server_options = ("--allow-origin", "http://app.example")

    def test_the_named_origin_may_call(self):
        line = self.sample.splitlines()[0]
        status, headers, body = self.server.request("OPTIONS", "/group", headers={
            "Origin": "http://app.example", "Access-Control-Request-Method": "POST",
            "Access-Control-Request-Headers": "content-type"})
        self.assertEqual(status, 204)
        self.assertEqual((headers["Access-Control-Allow-Origin"], headers["Access-Control-Allow-Methods"],
                          headers["Access-Control-Allow-Headers"]), ("http://app.example", "POST", "Content-Type"))
        status, headers, body = self.server.post(line, Origin="http://app.example")
        self.assertEqual((status, body, headers["Access-Control-Allow-Origin"]),
                         (200, self.grouped.splitlines()[0], "http://app.example"))
        self.assertEqual(self.server.request("GET", "/health", headers={"Origin": "http://app.example"})[1]
                         ["Access-Control-Allow-Origin"], "http://app.example")

    def test_any_other_origin_is_refused(self):
        for origin in ["http://other.example", "http://app.example.evil", "https://app.example"]:
            answer = self.server.request("OPTIONS", "/group", headers={"Origin": origin})
            self.assertRefused(answer, 403, "other origins")
            self.assertNotIn("Access-Control-Allow-Origin", answer[1])


class Timeouts(ServedTestCase):
    # Four slow clients hold four of the five workers; the fifth serves everyone else meanwhile.
    server_options = ("--threads", "5")

    def test_slow_clients_are_timed_out_and_others_served_meanwhile(self):
        slow = {  # what the client sends before it stalls, what it gets
            "silent": (b"", b""),
            "half a head": (b"POST /group HTTP/1.1\r\nHost: x\r\n", b"HTTP/1.1 408 "),
            "half a body": (b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                            b"Content-Length: 100\r\n\r\n{\"Group\"", b"HTTP/1.1 408 "),
        }
        sockets = {}
        for name, (sent, _) in slow.items():
            sockets[name] = self.server.connect()
            sockets[name].sendall(sent)
        # A trickling head is cut at its deadline, however steadily it comes.
        trickle = self.server.connect()
        stop = threading.Event()

        def drip():
            try:
                trickle.sendall(b"GET /health HTTP/1.1\r\n")
                while not stop.is_set():
                    trickle.sendall(b"X")
                    stop.wait(0.5)
            except OSError:
                pass
        dripper = threading.Thread(target=drip)
        dripper.start()

        line = self.sample.splitlines()[0]
        for _ in range(20):
            self.assertEqual(self.server.post(line)[::2], (200, self.grouped.splitlines()[0]))
        for name, sock in sockets.items():
            self.assertTrue(still_open(sock), name)
        for name, sock in sockets.items():
            self.assertTrue(closed_by_server(sock).startswith(slow[name][1]), name)
            sock.close()
        self.assertTrue(closed_by_server(trickle).startswith(b"HTTP/1.1 408 "))
        stop.set()
        dripper.join()
        trickle.close()


class Hostile(ServedTestCase):
    def test_the_json_corpus_sent_concurrently(self):
        folder = os.path.join(CORPUS, "test_parsing")
        names = sorted(os.listdir(folder))
        self.assertGreater(len(names), 300)

        def send(name):
            with open(os.path.join(folder, name), "rb") as f:
                return name, self.server.post(f.read())
        with concurrent.futures.ThreadPoolExecutor(16) as pool:
            answers = list(pool.map(send, names))
        for name, (status, headers, body) in answers:
            # No file of the corpus is a grouping request; those that must parse are refused for their shape.
            self.assertEqual(status, 400, name)
            why = json.loads(body)["Error"]
            if name.startswith("y_"):
                self.assertNotIn("not JSON", why, name)
        self.assertEqual(self.server.request("GET", "/health")[0], 200)

    def test_hostile_bodies_beside_ordinary_clients(self):
        episode = b'{"Id":"1","Age":"67","Diagnosis":["I210"]}'
        hostile = [  # body, status
            (b"[" * 1_000_000, 400),
            (b'{"Group":"APC","x":' + b"[" * 200_000 + b"]" * 200_000 + b"}", 200),
            (b'{"Group":"APC","Spell":{"Episodes":[' + b",".join([episode] * 100_000) + b"]}}", 200),
            (b'{"Group":"APC","Spell":{"Id":"\\u0000\xc3\x28\xff"}}', 200),
            (b'{"Group":"APC","Spell":{"Id":"\\ud800"}}', 400),
            (b'{"Group":"APC","Spell":{"Episodes":[{"Diagnosis":[' + b'"A01",' * 100_000 + b'"A01"]}]}}', 200),
            (bytes(range(256)) * 1000, 400),
        ]
        line = self.sample.splitlines()[0]
        expected = self.grouped.splitlines()[0]

        def ordinary(_):
            return all(self.server.post(line)[::2] == (200, expected) for _ in range(25))

        def attack(case):
            body, status = case
            return self.server.post(body)[0] == status
        with concurrent.futures.ThreadPoolExecutor(12) as pool:
            ordinary_runs = [pool.submit(ordinary, i) for i in range(6)]
            attacks = [pool.submit(attack, case) for case in hostile]
            self.assertEqual([a.result() for a in attacks], [True] * len(hostile))
            self.assertEqual([o.result() for o in ordinary_runs], [True] * 6)

    def test_broken_streams_end_only_their_own_connection(self):
        broken = [
            b"\x00\x01\x02garbage\r\n\r\n",
            b"POST /group HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 50\r\n\r\n{}",  # closes early
            b"GET /health HTTP/1.1\r\n" + b"x" * 200_000,  # a line that never ends
            b"POST /group HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: -1\r\n\r\n",
            b"POST /group HTTP/1.1\r\nContent-Type: application/json\r\nContent-Length: 99999999999999999999999\r\n\r\n",
        ]
        for sent in broken:
            with self.server.connect() as sock:
                try:
                    sock.sendall(sent)
                    sock.shutdown(socket.SHUT_WR)
                except (BrokenPipeError, ConnectionResetError):
                    pass
                closed_by_server(sock)
            self.assertEqual(self.server.request("GET", "/health")[0], 200, sent[:40])


class Stop(unittest.TestCase):
    def test_a_signal_lets_the_answer_in_flight_finish(self):
        with open(REQUESTS, "rb") as f:
            body = f.read() * 800
        expected = group(body)
        for signal_number in [signal.SIGTERM, signal.SIGINT]:
            server = Server()
            self.addCleanup(lambda s=server: s.process.poll() is None and s.process.kill())
            # A small receive buffer keeps the answer in flight: the server waits on the client to read.
            with socket.socket() as sock:
                sock.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 16384)
                sock.settimeout(60)
                sock.connect(("127.0.0.1", server.port))
                sock.sendall(b"POST /group HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-ndjson\r\n"
                             b"Content-Length: %d\r\n\r\n%s" % (len(body), body))
                first = sock.recv(100)
                self.assertTrue(first.startswith(b"HTTP/1.1 200 "))
                server.process.send_signal(signal_number)
                # The listening socket closes at once; the answer being written goes on to its end.
                while True:
                    try:
                        socket.create_connection(("127.0.0.1", server.port), timeout=5).close()
                    except ConnectionRefusedError:
                        break
                    time.sleep(0.05)
                answer = first + closed_by_server(sock)
            head, chunked = answer.split(b"\r\n\r\n", 1)
            self.assertTrue(chunked.endswith(b"0\r\n\r\n"))
            decoded, rest = b"", chunked
            while True:
                size, rest = rest.split(b"\r\n", 1)
                if int(size, 16) == 0:
                    break
                decoded, rest = decoded + rest[:int(size, 16)], rest[int(size, 16) + 2:]
            self.assertEqual(decoded, expected)
            status, out, err = server.stop()
            self.assertEqual(status, 0, err)
            self.assertIn("stopped; answered 1 request (200: 1), grouped %d records" % expected.count(b"\n"), err)


class Unanswerable(unittest.TestCase):
    """Answers the plug-in gives that the server cannot send: 500 alone, the next request served."""

    def test_a_response_past_what_the_server_sends(self):
        server = Server(library=FAKE_LIBRARY)
        self.addCleanup(lambda: server.process.poll() is None and server.process.kill())
        fine = b'{"Success":true,"Episodes":[{"HRG":"AA01A"}]}'
        for request in [b'{"Group":"APC","wrap":1}', b'{"Group":"APC","negative":1}']:
            status, headers, body = server.post(request)
            self.assertEqual(status, 500, request)
            self.assertEqual(headers.get("Content-Type"), "application/json")
            self.assertIn("the response is longer than the server sends", json.loads(body)["Error"])
            self.assertEqual(server.post(b'{"Group":"APC"}')[::2], (200, fine))
        # Line for line, such a response is {} in its place, as `group` answers it.
        lines = b'{"Group":"APC"}\n{"Group":"APC","wrap":1}\n{"Group":"APC"}\n'
        status, _, body = server.post(lines, "application/x-ndjson")
        self.assertEqual((status, body), (200, fine + b"\n{}\n" + fine + b"\n"))
        status, _, err = server.stop()
        self.assertEqual(status, 0, err)


class Cli(unittest.TestCase):
    def test_usage_and_data_errors(self):
        busy = socket.socket()
        busy.bind(("127.0.0.1", 0))
        busy.listen()
        # A port another server listens on is taken, not shared with it.
        other = Server()
        self.addCleanup(other.process.kill)
        cases = [  # arguments, status, message
            (["--port", str(busy.getsockname()[1])], 2, "quorvane: cannot listen on 127.0.0.1 port"),
            (["--port", str(other.port)], 2, f"quorvane: cannot listen on 127.0.0.1 port {other.port}"),
            (["--host", "192.0.2.1"], 2, "quorvane: cannot listen on 192.0.2.1"),
            (["--port", "70000"], 2, "--port"),
            (["--threads", "0"], 2, "--threads"),
            (["--max-body", "0"], 2, "--max-body"),
            (["--data", "/nonexistent/folder"], 3, "quorvane: the data folder /nonexistent/folder/ does not exist"),
        ]
        for arguments, status, message in cases:
            done = subprocess.run([QUORVANE, "serve", *arguments], capture_output=True, timeout=60)
            self.assertEqual(done.returncode, status, arguments)
            self.assertIn(message, done.stderr.decode(), arguments)
        busy.close()
        status, _, err = other.stop()
        self.assertEqual(status, 0, err)

    def test_the_key_never_appears(self):
        # Data enciphered with a key of their own, given beside a plug-in of its own or by --key-file.
        key = "S_serve-key-7734"
        with tempfile.TemporaryDirectory() as work:
            library = os.path.join(work, "libquorvane.so")
            shutil.copy(LIBRARY, library)
            key_file = os.path.join(work, "key")
            with open(key_file, "w") as f:
                f.write(key + "\n")
            data = os.path.join(work, "data")
            subprocess.run([QUORVANE, "pack", "--key-file", key_file, PLAIN, data], check=True, capture_output=True)
            with open(REQUESTS, "rb") as f:
                requests = f.read()
            for options, ini in [({"library": library}, True), ({"options": ("--key-file", key_file)}, False)]:
                if ini:
                    with open(os.path.join(work, "quorvane.ini"), "w") as f:
                        f.write(f"DataFileKey={key}\n")
                server = Server(*options.get("options", ()), data=data, library=options.get("library"))
                self.addCleanup(lambda s=server: s.process.poll() is None and s.process.kill())
                answers = [server.request("GET", path)[2] for path in ["/", "/schema", "/health", "/nothing"]]
                answers += [server.post(requests, "application/x-ndjson")[2], server.post(b"{")[2]]
                status, out, err = server.stop()
                self.assertEqual(status, 0, err)
                self.assertIn(b'"HRG":"EB10Z"', answers[4])
                for text in answers + [out.encode(), err.encode()]:
                    self.assertNotIn(key.encode(), text)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], sys.argv[7]], verbosity=2)
