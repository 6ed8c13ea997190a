#pragma once
// The socket calls `serve` makes itself, the same on POSIX sockets and on Winsock (socket_t is the
// HTTP library's). A call a signal interrupts is made again. Each acts only on the socket it is given.

#include <httplib.h>

#include <cstddef>

#if !defined(_WIN32)
#include <sys/types.h>
#endif

namespace quorvane::host::sockets {

// Waits at most `milliseconds` until `sock` can be read (or written): 1 when it can, 0 when not yet,
// -1 when the wait failed.
int Wait(socket_t sock, bool forWriting, int milliseconds);
// The bytes received or sent, 0 at the end of the stream, -1 on a failure. Sending to a client that
// has gone raises no signal.
ssize_t Receive(socket_t sock, char* into, size_t size);
ssize_t Send(socket_t sock, const char* from, size_t size);
// Sends nothing more; what the client still sends can be read.
void ShutdownSending(socket_t sock);
void Close(socket_t sock);
// Ends the accept loop on a listening socket, whose number stays valid: POSIX wakes the loop with
// shutdown; Winsock has no such wake, so the socket is closed there (the loop, failing on it, closes
// it once more to no effect).
void StopListening(socket_t sock);
// Before the bind of a listening socket: no other socket may listen on its address and port, so a
// second server on a port in use fails instead of sharing it.
void ListenAlone(socket_t sock);

}  // namespace quorvane::host::sockets
