// Pictures, objects and files dropped from other programs. One window at a time registers the
// program's drop target with two callbacks: whether a drop at a point is possible, and the drop
// itself with the data and the paste row found when the drag entered. A drag shows the copy
// effect with Ctrl held and the move effect without; after a drop the source always hears
// "none", so that no source deletes what it dragged. Files come as a URI list: only regular
// local files are read, each through the picture decoders' bounds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/scrapbook/clip_board.h"
#include "platform/win/drag_drop.h"

constexpr std::uint16_t kDropTargetMagic = 0x504F;
// The row of a drag that carries files (a URI list) and no row of the paste table.
constexpr int kPasteRowFiles = kPasteEntryCount;

using DropAcceptFn = int (*)(HWND window, int x, int y);
using DropPerformFn = void (*)(HWND window, ClipDataObject* data, int x, int y, int row);

// The program's one drop target record.
class DropTarget : public IDropTarget {
 public:
  std::uint16_t magic = kDropTargetMagic;
  std::uint32_t refs = 0;
  int inside = 0;
  HWND window = nullptr;
  int row = -1;
  DropAcceptFn accept = nullptr;
  DropPerformFn drop = nullptr;

  std::uint32_t AddRef();
  // Never below 0.
  std::uint32_t Release();
  HRESULT DragEnter(DropData* data, DWORD keys, POINT point, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINT point, DWORD* effect) override;
  HRESULT DragLeave() override;
  HRESULT Drop(DropData* data, DWORD keys, POINT point, DWORD* effect) override;
};

HRESULT DropTarget_Register(HWND window, DropAcceptFn accept, DropPerformFn drop);
HRESULT DropTarget_Revoke(HWND window);
// The record (tests look at its state).
DropTarget& DropTarget_Record();

// A drag's data as the paste table reads it.
class DropDataObject : public ClipDataObject {
 public:
  explicit DropDataObject(DropData* data) : data_(data) {}
  bool Offers(UINT format) const override;
  bool GetData(UINT format, std::string* bytes, UINT* actual) override;
  bool OffersFiles() const;
  // The regular local files the URI list names (folders, devices, missing files and other
  // hosts' files left out).
  std::vector<std::string> Files();

 private:
  DropData* data_;
};

// The paths of a text/uri-list's file URIs on this machine, decoded; everything else left out.
std::vector<std::string> Drop_ParseUriList(const std::string& list);

// The new attachments a drop makes, owned by nobody yet: the pasted data, or a picture or object
// for each regular file, in order (none on a read-only file).
std::vector<std::uint32_t> Clip_DropAttachments(FamilyFile* file, ClipDataObject* data, int row,
                                                HWND window);
// What a drop into a scrapbook makes: the new attachments of the individual's scrapbook (pasted
// data, or a picture or object for each regular file), in order.
std::vector<std::uint32_t> Clip_DropIntoScrapbook(FamilyFile* file, std::uint32_t individual,
                                                  ClipDataObject* data, int row, HWND window);
