/*
 * Keeps hook procedures of several kinds in one list and runs the chain of a kind. hook_call
 * starts the newest live hook; a procedure passes the event on by calling CallNextHookEx, which
 * finds that hook's place and runs the next live one of the same kind. Nothing here walks the
 * whole chain by itself, so a hook that does not pass the event on ends it. The count of
 * procedures on the stack decides when removed hooks may be freed.
 */
#include "platform/win/hook.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/win/process.h"
#include "platform/win/window_errors.h"

// A hook stays allocated while a chain runs through it, so that unhooking from inside a hook
// procedure leaves the running chain walkable; `removed` hooks are skipped and freed once no
// chain runs.
struct HHOOK__ {
  int kind;
  HOOKPROC proc;
  bool removed;
};

namespace {

// Newest first.
std::vector<std::unique_ptr<HHOOK__>>& hooks() {
  static std::vector<std::unique_ptr<HHOOK__>> all;
  return all;
}
// Depth of hook procedures on the stack: 2 when a first one has called CallNextHookEx and the
// second is running.
int running = 0;

bool kind_supported(int kind) {
  return kind == WH_MSGFILTER || kind == WH_KEYBOARD || kind == WH_GETMESSAGE || kind == WH_MOUSE;
}

// Erasing frees hooks that a running chain may still need to find its place, so it waits for the
// outermost procedure to return.
void sweep() {
  if (running != 0) return;
  auto& all = hooks();
  all.erase(std::remove_if(all.begin(), all.end(), [](const auto& h) { return h->removed; }),
            all.end());
}

class RunningGuard {
 public:
  RunningGuard() { ++running; }
  ~RunningGuard() {
    --running;
    sweep();
  }
  RunningGuard(const RunningGuard&) = delete;
  RunningGuard& operator=(const RunningGuard&) = delete;
};

// The first live hook of a kind after position `from` (newest first).
HHOOK next_live(int kind, std::size_t from) {
  auto& all = hooks();
  for (std::size_t i = from; i < all.size(); ++i) {
    if (all[i]->kind == kind && !all[i]->removed) return all[i].get();
  }
  return nullptr;
}

// Compares pointers without following the handle; the list's size stands for not found.
std::size_t position_of(HHOOK hook) {
  auto& all = hooks();
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i].get() == hook) return i;
  }
  return all.size();
}

LRESULT run_from(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  if (hook == nullptr) return 0;
  RunningGuard guard;
  return hook->proc(code, wparam, lparam);
}

}  // namespace

HHOOK SetWindowsHookEx(int kind, HOOKPROC proc, HINSTANCE, DWORD thread_id) {
  if (!kind_supported(kind)) {
    SetLastError(ERROR_INVALID_HOOK_FILTER);
    return nullptr;
  }
  if (proc == nullptr) {
    SetLastError(ERROR_INVALID_FILTER_PROC);
    return nullptr;
  }
  if (thread_id != 0 && thread_id != GetCurrentThreadId()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto hook = std::make_unique<HHOOK__>(HHOOK__{kind, proc, false});
  HHOOK handle = hook.get();
  // Goes in front, so a chain already running never meets the new hook: it searches only towards
  // older ones.
  hooks().insert(hooks().begin(), std::move(hook));
  return handle;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  const std::size_t at = position_of(hook);
  if (at == hooks().size() || hooks()[at]->removed) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  hooks()[at]->removed = true;
  sweep();
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wparam, LPARAM lparam) {
  // Looked up afresh on each call, since a hook added meanwhile shifts the others back by one.
  const std::size_t at = position_of(hook);
  if (at == hooks().size()) return 0;
  return run_from(next_live(hooks()[at]->kind, at + 1), code, wparam, lparam);
}

LRESULT hook_call(int kind, int code, WPARAM wparam, LPARAM lparam) {
  return run_from(next_live(kind, 0), code, wparam, lparam);
}

bool hook_installed(int kind) { return next_live(kind, 0) != nullptr; }

BOOL CallMsgFilter(MSG* msg, int code) {
  if (msg == nullptr) return FALSE;
  return hook_call(WH_MSGFILTER, code, 0, reinterpret_cast<LPARAM>(msg)) != 0 ? TRUE : FALSE;
}

void hook_reset() {
  for (auto& h : hooks()) h->removed = true;
  sweep();
}
