/*
 * Turns readable descriptors into posted window messages. async_select_poll posts one message for
 * each ready watch and marks it posted, which takes it out of further polls. async_select_taken
 * must be told of each message taken from the queue to arm the watch again, so a descriptor that
 * stays readable does not flood the queue.
 */
#include "platform/win/async_select.h"

#include <poll.h>

#include <vector>

#include "platform/win/async_select_internal.h"
#include "platform/win/message_queue.h"
#include "platform/win/window_internal.h"

namespace {

struct Watch {
  int fd;
  HWND window;
  UINT message;
  // Not used to choose what is polled; it is handed back as the message's lParam.
  long events;
  bool posted;  // a message is in the queue and not yet taken
};

std::vector<Watch>& watches() {
  static std::vector<Watch> list;
  return list;
}

}  // namespace

int WSAAsyncSelect(int fd, HWND window, UINT message, long events) {
  if (fd < 0) return SOCKET_ERROR;
  auto& list = watches();
  // A descriptor has at most one watch, so a new call replaces the old one, and zero events or a
  // null window just removes it.
  std::erase_if(list, [fd](const Watch& w) { return w.fd == fd; });
  if (events != 0 && window != nullptr) list.push_back(Watch{fd, window, message, events, false});
  return 0;
}

bool async_select_poll(int timeout_ms) {
  auto& list = watches();
  std::vector<pollfd> fds;
  // Maps poll slots back to watches, since posted ones are skipped: with the second of three
  // posted, it holds 0 and 2.
  std::vector<std::size_t> which;
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].posted) continue;
    fds.push_back(pollfd{list[i].fd, POLLIN, 0});
    which.push_back(i);
  }
  if (fds.empty()) return false;
  if (::poll(fds.data(), fds.size(), timeout_ms) <= 0) return false;
  bool any = false;
  for (std::size_t k = 0; k < fds.size(); ++k) {
    // poll reports hang-ups and errors unasked, and they post the message too.
    if ((fds[k].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
    Watch& w = list[which[k]];
    w.posted = true;
    PostMessage(w.window, w.message, static_cast<WPARAM>(w.fd), static_cast<LPARAM>(w.events));
    any = true;
  }
  return any;
}

std::vector<int> async_select_armed() {
  std::vector<int> fds;
  for (const Watch& w : watches())
    if (!w.posted) fds.push_back(w.fd);
  return fds;
}

void async_select_taken(const MSG& msg) {
  for (Watch& w : watches()) {
    if (w.posted && w.window == msg.hwnd && w.message == msg.message &&
        static_cast<WPARAM>(w.fd) == msg.wParam)
      w.posted = false;
  }
}

void async_select_forget_window(HWND window) {
  std::erase_if(watches(), [window](const Watch& w) { return w.window == window; });
}
