// Descriptors the message loop watches: the window-message form of the sockets layer's
// asynchronous select. A program that serves a socket on its user-interface thread asks for a
// message when the socket has something to read or to accept, and handles it like any other.
#pragma once

#include "platform/win/types.h"

constexpr long FD_READ = 0x01;
constexpr long FD_ACCEPT = 0x08;
constexpr int SOCKET_ERROR = -1;

// Posts `message` (wparam: the descriptor, lparam: the events asked for) to `window` when fd has
// something to read or to accept. No further message for fd is posted until that one has been
// taken from the queue, so a socket that stays readable never floods the queue. events 0 or a
// null window stops watching fd. Returns 0, or SOCKET_ERROR for a negative descriptor.
int WSAAsyncSelect(int fd, HWND window, UINT message, long events);
