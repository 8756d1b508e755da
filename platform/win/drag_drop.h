// Drops from other programs: a window registers a drop target, and the display tells it of a
// drag that enters, moves over, leaves or drops on it. The drag's data is offered by type
// (MIME types such as "text/uri-list" and "image/png"); its bytes are read only while the drag
// is over the window or at the drop. Effects and key states are those of the drop-target
// interface: the target answers copy, move or none, and the source hears of the answer.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/storage/storage.h"
#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

constexpr DWORD DROPEFFECT_NONE = 0;
constexpr DWORD DROPEFFECT_COPY = 1;
constexpr DWORD DROPEFFECT_MOVE = 2;
constexpr HRESULT DRAGDROP_E_NOTREGISTERED = MakeResult(0x80040100);
constexpr HRESULT DRAGDROP_E_ALREADYREGISTERED = MakeResult(0x80040101);
constexpr HRESULT DRAGDROP_E_INVALIDHWND = MakeResult(0x80040102);

// What a drag carries.
class DropData {
 public:
  virtual ~DropData() = default;
  virtual std::vector<std::string> types() const = 0;
  // At most max_bytes of the type's data (a larger offer is refused whole); false when the
  // source gives nothing.
  virtual bool get(const std::string& type, std::size_t max_bytes, std::string* bytes) = 0;
};

// The target's side. Points are in screen coordinates; keys are MK_* flags.
class IDropTarget {
 public:
  virtual ~IDropTarget() = default;
  virtual HRESULT DragEnter(DropData* data, DWORD keys, POINT point, DWORD* effect) = 0;
  virtual HRESULT DragOver(DWORD keys, POINT point, DWORD* effect) = 0;
  virtual HRESULT DragLeave() = 0;
  virtual HRESULT Drop(DropData* data, DWORD keys, POINT point, DWORD* effect) = 0;
};

// One target a window; the target must outlive its registration.
HRESULT RegisterDragDrop(HWND window, IDropTarget* target);
HRESULT RevokeDragDrop(HWND window);

// ---- For the display ----
// The registered target of the window under a screen point, searching from the window up
// through its parents (null when none takes drops there).
IDropTarget* drop_target_at(HWND window);
// Whether a top-level window holds any registered window (the display marks it drop-aware).
bool drop_target_within(HWND top_level);
// A drop target's window went away.
void drop_target_forget_window(HWND window);
