// Drops from another X client: a virtual X server (Xvfb) runs, the X11 display takes the
// headless one's place, and a small drag source in a thread of its own, on its own connection,
// speaks the XDND protocol to a window that registered a drop target: enter, position (with the
// copy action for Ctrl held, the move action without), drop, then serving the dropped data. The
// target must hear each step with the right keys, answer the status with its effect, read the
// data during the drop and tell the source it finished. Without Xvfb the test is skipped.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "platform/win/display.h"
#include "platform/win/drag_drop.h"
#include "platform/win/message_queue.h"
#include "platform/win/messages.h"
#include "platform/win/window.h"
#include "platform/win/window_class.h"
#include "support/virtual_x_server.h"

namespace {

using namespace std::chrono_literals;
using virtual_x::Clock;

// The target's side: copy with Ctrl, move without; the URI list read at the drop.
class RecordingTarget : public IDropTarget {
 public:
  HRESULT DragEnter(DropData* data, DWORD keys, POINT, DWORD* effect) override {
    types = data->types();
    *effect = (keys & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    ++enters;
    return S_OK;
  }
  HRESULT DragOver(DWORD keys, POINT, DWORD* effect) override {
    *effect = (keys & MK_CONTROL) != 0 ? DROPEFFECT_COPY : DROPEFFECT_MOVE;
    return S_OK;
  }
  HRESULT DragLeave() override {
    ++leaves;
    return S_OK;
  }
  HRESULT Drop(DropData* data, DWORD, POINT, DWORD* effect) override {
    *effect = DROPEFFECT_NONE;
    data->get("text/uri-list", 1 << 20, &dropped);
    return S_OK;
  }
  std::vector<std::string> types;
  std::string dropped;
  int enters = 0, leaves = 0;
};

// What the source heard back.
struct SourceResult {
  bool found_target = false;
  bool accepted = false;
  std::string action;
  bool finished = false;
  bool drop_succeeded = false;
};

// The drag source: its own connection, its own window, XdndSelection held while it drags.
void RunSource(const std::string& display, bool copy, const std::string& uris, int x, int y,
               SourceResult* result) {
  Display* dpy = XOpenDisplay(display.c_str());
  if (dpy == nullptr) return;
  const Window root = DefaultRootWindow(dpy);
  const Window source = XCreateSimpleWindow(dpy, root, 0, 0, 1, 1, 0, 0, 0);
  auto atom = [&](const char* name) { return XInternAtom(dpy, name, False); };
  const Atom aware = atom("XdndAware"), selection = atom("XdndSelection");
  const Atom uri_list = atom("text/uri-list");
  // The drop-aware window under the point.
  Window target = 0;
  const auto until = Clock::now() + 5s;
  while (target == 0 && Clock::now() < until) {
    Window parent_return, root_return, *children = nullptr;
    unsigned int count = 0;
    XQueryTree(dpy, root, &root_return, &parent_return, &children, &count);
    for (unsigned int i = 0; i < count && target == 0; ++i) {
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      if (XGetWindowProperty(dpy, children[i], aware, 0, 1, False, XA_ATOM, &type, &format, &n,
                             &after, &data) == Success &&
          data != nullptr) {
        target = children[i];
      }
      if (data) XFree(data);
    }
    if (children) XFree(children);
    if (target == 0) std::this_thread::sleep_for(20ms);
  }
  result->found_target = target != 0;
  if (target == 0) {
    XCloseDisplay(dpy);
    return;
  }
  XSetSelectionOwner(dpy, selection, source, CurrentTime);
  auto send = [&](const char* type, long l1, long l2, long l3, long l4) {
    XClientMessageEvent m{};
    m.type = ClientMessage;
    m.display = dpy;
    m.window = target;
    m.message_type = atom(type);
    m.format = 32;
    m.data.l[0] = static_cast<long>(source);
    m.data.l[1] = l1;
    m.data.l[2] = l2;
    m.data.l[3] = l3;
    m.data.l[4] = l4;
    XSendEvent(dpy, target, False, NoEventMask, reinterpret_cast<XEvent*>(&m));
    XFlush(dpy);
  };
  send("XdndEnter", 5L << 24, static_cast<long>(uri_list), 0, 0);
  send("XdndPosition", 0, (static_cast<long>(x) << 16) | y, CurrentTime,
       static_cast<long>(atom(copy ? "XdndActionCopy" : "XdndActionMove")));
  bool dropped = false;
  const auto stop = Clock::now() + 10s;
  while (!result->finished && Clock::now() < stop) {
    while (XPending(dpy) > 0) {
      XEvent event;
      XNextEvent(dpy, &event);
      if (event.type == ClientMessage && event.xclient.message_type == atom("XdndStatus")) {
        result->accepted = (event.xclient.data.l[1] & 1) != 0;
        if (char* name = event.xclient.data.l[4] != 0
                             ? XGetAtomName(dpy, static_cast<Atom>(event.xclient.data.l[4]))
                             : nullptr) {
          result->action = name;
          XFree(name);
        }
        if (!dropped) {
          dropped = true;
          send("XdndDrop", 0, CurrentTime, 0, 0);
        }
      } else if (event.type == ClientMessage &&
                 event.xclient.message_type == atom("XdndFinished")) {
        result->finished = true;
        result->drop_succeeded = (event.xclient.data.l[1] & 1) != 0;
      } else if (event.type == SelectionRequest) {
        const XSelectionRequestEvent& r = event.xselectionrequest;
        XSelectionEvent reply{};
        reply.type = SelectionNotify;
        reply.requestor = r.requestor;
        reply.selection = r.selection;
        reply.target = r.target;
        reply.time = r.time;
        reply.property = None;
        if (r.target == uri_list) {
          XChangeProperty(dpy, r.requestor, r.property, uri_list, 8, PropModeReplace,
                          reinterpret_cast<const unsigned char*>(uris.data()),
                          static_cast<int>(uris.size()));
          reply.property = r.property;
        }
        XSendEvent(dpy, r.requestor, False, 0, reinterpret_cast<XEvent*>(&reply));
        XFlush(dpy);
      }
    }
    std::this_thread::sleep_for(5ms);
  }
  XCloseDisplay(dpy);
}

class X11DropTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (virtual_x::on_path("Xvfb").empty()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_TRUE(server_.Start()) << "Xvfb did not start";
    auto x11 = make_x11_display(server_.name.c_str());
    ASSERT_TRUE(x11);
    display_set(std::move(x11));
    window_ = CreateWindowEx(0, "STATIC", "drops", WS_POPUP | WS_VISIBLE, 40, 30, 200, 120, nullptr,
                             nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ASSERT_EQ(RegisterDragDrop(window_, &target_), S_OK);
  }
  void TearDown() override {
    if (window_ != nullptr) {
      RevokeDragDrop(window_);
      DestroyWindow(window_);
    }
    if (!server_.name.empty()) display_set(make_headless_display());
  }
  // Runs a drag from the source while this program serves its display.
  SourceResult Drag(bool copy, const std::string& uris) {
    SourceResult result;
    std::atomic<bool> done{false};
    std::thread source([&] {
      RunSource(server_.name, copy, uris, 100, 80, &result);
      done = true;
    });
    const auto until = Clock::now() + 20s;
    while (!done && Clock::now() < until) {
      MSG msg;
      while (PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
      std::this_thread::sleep_for(5ms);
    }
    source.join();
    return result;
  }

  virtual_x::Server server_;
  HWND window_ = nullptr;
  RecordingTarget target_;
};

TEST_F(X11DropTest, ADragFromAnotherClientIsTakenWithTheEffectOfItsKeys) {
  const struct {
    bool copy;
    const char* action;
  } cases[] = {{true, "XdndActionCopy"}, {false, "XdndActionMove"}};
  for (const auto& c : cases) {
    target_.dropped.clear();
    const std::string uris = std::string("file:///tmp/") + (c.copy ? "a" : "b") + ".png\r\n";
    const SourceResult result = Drag(c.copy, uris);
    ASSERT_TRUE(result.found_target);
    EXPECT_TRUE(result.accepted) << c.action;
    EXPECT_EQ(result.action, c.action);
    EXPECT_TRUE(result.finished) << c.action;
    EXPECT_TRUE(result.drop_succeeded) << c.action;
    EXPECT_EQ(target_.types, std::vector<std::string>{"text/uri-list"});
    EXPECT_EQ(target_.dropped, uris) << c.action;
  }
  EXPECT_EQ(target_.enters, 2);
}

}  // namespace
