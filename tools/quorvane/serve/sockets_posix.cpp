#include "quorvane/serve/sockets.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace quorvane::host::sockets {

int Wait(socket_t sock, bool forWriting, int milliseconds) {
    pollfd entry{sock, static_cast<short>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = poll(&entry, 1, milliseconds);
    if (ready < 0) return errno == EINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

ssize_t Receive(socket_t sock, char* into, size_t size) {
    for (;;) {
        const ssize_t got = recv(sock, into, size, 0);
        if (got >= 0 || errno != EINTR) return got;
    }
}

ssize_t Send(socket_t sock, const char* from, size_t size) {
    for (;;) {
        const ssize_t sent = send(sock, from, size, MSG_NOSIGNAL);
        if (sent >= 0 || errno != EINTR) return sent;
    }
}

void ShutdownSending(socket_t sock) { shutdown(sock, SHUT_WR); }

void Close(socket_t sock) {
    shutdown(sock, SHUT_RDWR);
    close(sock);
}

void StopListening(socket_t sock) { shutdown(sock, SHUT_RDWR); }

// Without SO_REUSEPORT, which would let two servers share the port; the port of a server that has
// just ended can still be taken again at once.
void ListenAlone(socket_t sock) {
    const int on = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
}

}  // namespace quorvane::host::sockets
