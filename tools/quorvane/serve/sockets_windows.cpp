#include "quorvane/serve/sockets.h"

#include <algorithm>
#include <climits>

namespace quorvane::host::sockets {

int Wait(socket_t sock, bool forWriting, int milliseconds) {
    WSAPOLLFD entry{sock, static_cast<SHORT>(forWriting ? POLLOUT : POLLIN), 0};
    const int ready = WSAPoll(&entry, 1, milliseconds);
    if (ready == SOCKET_ERROR) return WSAGetLastError() == WSAEINTR ? 0 : -1;
    return ready > 0 ? 1 : 0;
}

ssize_t Receive(socket_t sock, char* into, size_t size) {
    const int most = static_cast<int>(std::min<size_t>(size, INT_MAX));
    for (;;) {
        const int got = recv(sock, into, most, 0);
        if (got != SOCKET_ERROR) return got;
        if (WSAGetLastError() != WSAEINTR) return -1;
    }
}

ssize_t Send(socket_t sock, const char* from, size_t size) {
    const int most = static_cast<int>(std::min<size_t>(size, INT_MAX));
    for (;;) {
        const int sent = send(sock, from, most, 0);
        if (sent != SOCKET_ERROR) return sent;
        if (WSAGetLastError() != WSAEINTR) return -1;
    }
}

void ShutdownSending(socket_t sock) { shutdown(sock, SD_SEND); }

void Close(socket_t sock) {
    shutdown(sock, SD_BOTH);
    closesocket(sock);
}

void StopListening(socket_t sock) { closesocket(sock); }

// Winsock's SO_REUSEADDR would let another socket take the port over; this option, set alone, forbids it.
void ListenAlone(socket_t sock) {
    const BOOL on = TRUE;
    setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on), sizeof on);
}

}  // namespace quorvane::host::sockets
