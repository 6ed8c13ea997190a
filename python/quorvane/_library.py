"""Loading the plug-in and calling its exports under the buffer contract."""

import ctypes
import os
import sys
import threading

_ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
_FILE_NAME = "quorvane.dll" if sys.platform == "win32" else "libquorvane.so"
_BUILD = "build-windows" if sys.platform == "win32" else "build"

# A response of the sample data is a few hundred bytes; longer ones are asked for again.
_FIRST_BUFFER = 64 * 1024
# The plug-in writes nothing into a smaller one.
_MINIMUM_BUFFER = 256
_ERROR_BUFFER = 64 * 1024

# The enciphered files of a reference data folder.
DATA_FILES = ("ValidationLists.csv.enc", "Lists.csv.enc", "RuleDefs.csv.enc", "TriggerAndRulesToHrg.csv.enc",
              "Combination.csv.enc", "Code.csv.enc")


class LoadError(Exception):
    """The plug-in could not be loaded, or the reference data could not be prepared."""


def default_library_path():
    return os.environ.get("QUORVANE_LIBRARY") or os.path.join(_ROOT, _BUILD, _FILE_NAME)


def sample_data_folder(library_path):
    """The sample classification the build enciphers beside the library."""
    return os.path.join(os.path.dirname(os.path.abspath(library_path)), "data", "sample") + os.sep


class Library:
    """One loaded plug-in and its exports."""

    def __init__(self, path):
        self.path = path
        try:
            self._dll = ctypes.CDLL(path)
        except OSError as error:
            raise LoadError(f"quorvane: cannot load the plug-in {path}: {error}") from None
        p, c, u64, i32 = ctypes.c_void_p, ctypes.c_char_p, ctypes.c_uint64, ctypes.c_int32
        self.open = self._export("CS_Open", p, [c, c, u64])
        self.open_with_key = self._export("CS_OpenWithKey", p, [c, c, c, u64])
        # Called once per request: without argtypes, whose conversion of every argument on every call
        # costs a tenth of grouping one; caller() passes each argument as its C type.
        self.process_with = self._export("CS_ProcessWith", i32, None)
        self.schema_with = self._export("CS_GetSchemaWith", i32, [p, c, u64])
        self.close = self._export("CS_Close", None, [p])
        self.explain_with = self.optional_export("CS_ExplainWith", i32, [p, c, c, u64])

    def _export(self, name, result, arguments):
        function = self.optional_export(name, result, arguments)
        if function is None:
            raise LoadError(f"quorvane: the plug-in {self.path} does not export {name}")
        return function

    def optional_export(self, name, result, arguments):
        try:
            function = getattr(self._dll, name)
        except AttributeError:
            return None
        function.restype = result
        if arguments is not None:
            function.argtypes = arguments
        return function

    def open_grouper(self, folder, key):
        """Opens an independent grouper on `folder` and returns its handle; raises LoadError."""
        error = ctypes.create_string_buffer(_ERROR_BUFFER)
        encoded = os.fsencode(folder)
        if key is None:
            handle = self.open(encoded, error, len(error))
        else:
            handle = self.open_with_key(encoded, key.encode("utf-8", "surrogateescape"), error, len(error))
        if not handle:
            message = error.value.decode("utf-8", "replace") or "(no message)"
            raise LoadError(f"quorvane: loading the reference data in {folder} failed: {message}")
        return handle

    def caller(self, function, handle):
        """A function of the texts (bytes, which it does not check) after the grouper `handle` that returns the text
        `function(handle, *texts, buffer, capacity)` writes, asked for again with the length it
        reports until it fits, so that nothing is ever cut. It owns its buffer: one caller per
        thread."""
        handle = ctypes.c_void_p(handle)
        buffer = ctypes.create_string_buffer(_FIRST_BUFFER)
        capacity = len(buffer)
        c_capacity = ctypes.c_uint64(capacity)
        string_at, path = ctypes.string_at, self.path

        def call(*texts):
            nonlocal buffer, capacity, c_capacity
            while True:
                result = function(handle, *texts, buffer, c_capacity)
                # Below the capacity the result is the text and its terminator; at or above it the
                # text may have been cut (equality cannot tell), so ask again with room for the NUL.
                if 0 < result < capacity and buffer[result - 1] == b"\0":
                    return string_at(buffer, result - 1)
                # Past 2 GiB the 32-bit result turns negative or wraps to a smaller one, whose NUL is
                # then not where it says: the text was cut.
                if result < capacity:
                    raise RuntimeError(f"quorvane: the response of the plug-in {path} is longer than its 32-bit "
                                       "result can describe")
                buffer = ctypes.create_string_buffer(max(result + 1, _MINIMUM_BUFFER))
                capacity = len(buffer)
                c_capacity = ctypes.c_uint64(capacity)

        return call


_libraries = {}
_libraries_lock = threading.Lock()


def load(path):
    """The library at `path`, loaded once per process."""
    key = os.path.abspath(path)
    with _libraries_lock:
        library = _libraries.get(key)
        if library is None:
            library = _libraries[key] = Library(key)
        return library
