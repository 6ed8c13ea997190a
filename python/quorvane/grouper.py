"""One independent grouper: its own reference data, grouped through the plug-in's exports."""

import concurrent.futures
import itertools
import json
import threading

from quorvane import _library
from quorvane._library import LoadError

# Requests a thread of group_many takes at a time: enough that handing batches between threads costs
# little next to grouping them.
_BATCH = 256


def read_key_file(path):
    """The key in the first line of `path`, as the host's --key-file takes it (a leading
    `DataFileKey=` allowed)."""
    try:
        with open(path, "rb") as file:
            first = file.readline()
    except OSError as error:
        raise LoadError(f"quorvane: cannot read the key file {path}: {error.strerror}") from None
    key = first.rstrip(b"\n").rstrip(b"\r").decode("utf-8", "surrogateescape")
    if key.startswith("DataFileKey="):
        key = key[len("DataFileKey="):]
    if not key:
        raise LoadError(f"quorvane: the key file {path} holds no key")
    return key


def _encode(request):
    if isinstance(request, bytes):
        return request
    if isinstance(request, str):
        return request.encode("utf-8", "surrogateescape")
    return json.dumps(request, ensure_ascii=False, separators=(",", ":")).encode("utf-8", "surrogateescape")


class _Calls:
    """The calls in flight on one grouper's handle: close() frees it only once none is, and none
    starts after, so that a closed grouper raises instead of touching freed memory."""

    def __init__(self):
        self._lock = threading.Lock()
        self._idle = threading.Condition(self._lock)
        self._running = 0
        self.closed = False

    def __enter__(self):
        with self._lock:
            if self.closed:
                raise ValueError("quorvane: the grouper is closed")
            self._running += 1

    def __exit__(self, *exception):
        with self._lock:
            self._running -= 1
            if self.closed and not self._running:
                self._idle.notify_all()

    def close(self):
        """True for the first call, once no call runs any more."""
        with self._lock:
            if self.closed:
                return False
            self.closed = True
            self._idle.wait_for(lambda: not self._running)
            return True


def _decode(response):
    # Bytes that are not UTF-8 come back as they went in, and encode back to the same bytes.
    return response.decode("utf-8", "surrogateescape")


class Grouper:
    """A prepared grouper on one reference data folder. Grouping is safe from many threads at once.
    close() (or the end of a `with` block) waits for the calls running on it and frees it; a call
    after that raises ValueError."""

    def __init__(self, data=None, library=None, key_file=None):
        self._library = _library.load(library or _library.default_library_path())
        self.data = data or _library.sample_data_folder(self._library.path)
        key = read_key_file(key_file) if key_file is not None else None
        self._handle = self._library.open_grouper(self.data, key)
        self._local = threading.local()
        self._calls = _Calls()

    @property
    def library(self):
        return self._library.path

    def close(self):
        calls = getattr(self, "_calls", None)
        if calls is not None and calls.close():
            self._library.close(self._handle)

    def __del__(self):
        self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exception):
        self.close()

    def _processor(self):
        """This thread's caller of CS_ProcessWith, taking request bytes and giving response bytes."""
        process = getattr(self._local, "process", None)
        if process is None:
            process = self._local.process = self._library.caller(self._library.process_with, self._handle)
        return process

    def group_json(self, text):
        """The response to one request text, exactly as the plug-in writes it (bytes for bytes)."""
        with self._calls:
            if isinstance(text, bytes):
                return self._processor()(text)
            return _decode(self._processor()(_encode(text)))

    def group(self, request):
        """The response to one request, a dict or a JSON text, as a dict."""
        with self._calls:
            response = self._processor()(_encode(request))
        return json.loads(_decode(response))

    def schema(self):
        with self._calls:
            schema = self._library.caller(self._library.schema_with, self._handle)()
        return json.loads(_decode(schema))

    def explain(self, request):
        """The response with the plug-in's "Trace" of how it was reached, as a dict. Raises
        NotImplementedError when the plug-in does not explain."""
        explain = self._library.explain_with
        if explain is None:
            raise NotImplementedError(f"quorvane: the plug-in {self._library.path} does not export CS_ExplainWith")
        with self._calls:
            response = self._library.caller(explain, self._handle)(_encode(request))
        return json.loads(_decode(response))

    def group_many(self, requests, threads=1):
        """The responses to `requests`, in their order: for a text request (str or bytes) the text
        exactly as the plug-in writes it, for a dict a dict. Reads the requests as it goes. Each of
        `threads` threads groups a batch at a time; they gain only on requests that take the plug-in
        much longer than the interpreter lock takes to change hands at each call, which the requests
        of a national classification do not."""
        if threads < 1:
            raise ValueError("quorvane: threads must be at least 1")
        if threads == 1:
            return self._group_in_batches(iter(requests))
        return self._group_on_threads(iter(requests), threads)

    def _responder(self):
        process = self._library.caller(self._library.process_with, self._handle)

        def respond(request):
            if type(request) is bytes:
                return process(request)
            if type(request) is str:
                return _decode(process(request.encode("utf-8", "surrogateescape")))
            return json.loads(_decode(process(_encode(request))))

        return respond

    def _group_batch(self, respond, batch):
        # A batch at a time, so that keeping close() from freeing the handle under a call costs little.
        with self._calls:
            return list(map(respond, batch))

    def _group_in_batches(self, requests):
        respond = self._responder()
        while batch := list(itertools.islice(requests, _BATCH)):
            yield from self._group_batch(respond, batch)

    def _group_on_threads(self, requests, threads):
        local = threading.local()

        def group_batch(batch):
            respond = getattr(local, "respond", None)
            if respond is None:
                respond = local.respond = self._responder()
            return self._group_batch(respond, batch)

        # The batches in flight stay bounded, so a long input never sits in memory whole.
        with concurrent.futures.ThreadPoolExecutor(threads, thread_name_prefix="quorvane") as pool:
            pending = []
            while True:
                while len(pending) < 4 * threads:
                    batch = list(itertools.islice(requests, _BATCH))
                    if not batch:
                        break
                    pending.append(pool.submit(group_batch, batch))
                if not pending:
                    return
                yield from pending.pop(0).result()

