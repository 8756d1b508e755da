// The rich-edit class over the rich-text document: what is pasted is read into the control's
// document (rich text through the RTF reader, plain text through the plain-text one) and what is
// copied is written from it by the export filters, so that rich text passed through the control
// keeps the formatting the document holds.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "platform/richtext/export_filter.h"
#include "platform/richtext/rtf_export.h"
#include "platform/richtext/rtf_import.h"
#include "platform/richtext/text_editor.h"
#include "platform/win/clipboard.h"
#include "platform/win/code_page.h"
#include "platform/win/control_internal.h"
#include "platform/win/cursor.h"
#include "platform/win/edit.h"
#include "platform/win/global_memory.h"
#include "platform/win/rich_edit_min.h"
#include "platform/win/window_class.h"

namespace {

// Rich text read from the clipboard is bounded: beyond this the rest is not read.
constexpr std::size_t kMaxClipboardBytes = 16u << 20;
constexpr PgRect kPage{0, 0, 612, 792};

struct RichEditState {
  pg_ref doc = pgNew(kPage);
  LONG sel_start = 0;
  LONG sel_end = 0;
  ~RichEditState() { pgDispose(doc); }
};

// A document read from `bytes` by `filter`.
pg_ref read_document(ImportFilter& filter, std::string bytes) {
  pg_ref doc = pgNew(kPage);
  if (filter.Open(&bytes, &pgScrapMemoryRead, 0, int32_t(bytes.size())) == kPgNoError)
    filter.Import(doc, -1, 0xFFFFFF, 0, 0);
  return doc;
}

pg_ref document_from_text(const std::string& text) {
  ImportFilter filter;
  return read_document(filter, text);
}

pg_ref document_from_rtf(const std::string& rtf) {
  RtfImportFilter filter;
  pg_ref doc = read_document(filter, rtf);
  // A document ends its last paragraph with \par: that break is not part of the text.
  const int32_t size = pgTextSize(doc);
  if (size > 0 && doc->text.back() == kPgParagraphEnd) pgDelete(doc, size - 1, size);
  return doc;
}

// [begin, end) of the document written by `filter`: plain text ends its lines in "\r\n".
std::string write_range(ExportFilter& filter, pg_ref doc, LONG begin, LONG end) {
  std::string out;
  filter.Open(HFILE_ERROR, &out, nullptr, 0);
  const PgRange range{begin, end};
  filter.Export(doc, &range, 0xFFFFFF, 1);
  return out;
}

std::string text_of(pg_ref doc, LONG begin, LONG end) {
  ExportFilter filter;
  return write_range(filter, doc, begin, end);
}

// ---- The clipboard ----

// ---- The control ----

RichEditState* state(HWND window) { return control_state<RichEditState>(window); }

LONG length(const RichEditState& s) { return LONG(pgTextSize(s.doc)); }

void set_selection(RichEditState* s, LONG start, LONG end) {
  const LONG n = length(*s);
  if (start < 0) {
    s->sel_start = s->sel_end = n;  // no selection: the caret at the end
    return;
  }
  if (end < 0 || end > n) end = n;
  start = std::min(start, n);
  s->sel_start = std::min(start, end);
  s->sel_end = std::max(start, end);
}

// Puts `from` (taken over) in place of the selection, the caret after it.
void replace_selection(RichEditState* s, pg_ref from) {
  const LONG inserted = LONG(pgTextSize(from));
  pgSetSelection(s->doc, s->sel_start, s->sel_end);
  pgPaste(s->doc, from);
  pgDispose(from);
  s->sel_start = s->sel_end = s->sel_start + inserted;
}

void set_text(RichEditState* s, const char* text) {
  pgDispose(s->doc);
  s->doc = document_from_text(text != nullptr ? text : "");
  s->sel_start = s->sel_end = 0;
}

LRESULT on_paste(HWND window, RichEditState* s) {
  if (GetWindowLong(window, GWL_STYLE) & ES_READONLY) return 0;
  if (!OpenClipboard(window)) return 0;
  const UINT rtf_format = RegisterClipboardFormat(CF_RTF);
  pg_ref pasted = IsClipboardFormatAvailable(rtf_format)
                      ? document_from_rtf(PgClipboard_Get(rtf_format, kMaxClipboardBytes))
                      : document_from_text(PgClipboard_Get(CF_TEXT, kMaxClipboardBytes));
  CloseClipboard();
  replace_selection(s, pasted);
  return 0;
}

LRESULT on_copy(HWND window, RichEditState* s) {
  if (s->sel_start == s->sel_end) return 0;
  RtfExportFilter rtf_filter;
  const std::string rtf = write_range(rtf_filter, s->doc, s->sel_start, s->sel_end);
  const std::string text = text_of(s->doc, s->sel_start, s->sel_end);
  if (!OpenClipboard(window)) return 0;
  EmptyClipboard();
  PgClipboard_Put(CF_TEXT, text);
  PgClipboard_Put(RegisterClipboardFormat(CF_RTF), rtf);
  CloseClipboard();
  return 0;
}

LRESULT on_get_text(const RichEditState& s, WPARAM size, LPSTR buffer) {
  if (buffer == nullptr || size == 0) return 0;
  const std::string text = text_of(s.doc, 0, length(s));
  const std::size_t n = std::min(text.size(), static_cast<std::size_t>(size - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<LRESULT>(n);
}

LRESULT dispatch(HWND window, RichEditState* s, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_NCCREATE: {
      const auto* cs = reinterpret_cast<const CREATESTRUCT*>(lparam);
      if (cs != nullptr && cs->lpszName != nullptr) set_text(s, cs->lpszName);
      return DefWindowProc(window, message, wparam, lparam);
    }
    case WM_SETTEXT: {
      set_text(s, reinterpret_cast<LPCSTR>(lparam));
      return TRUE;
    }
    case WM_GETTEXT:
      return on_get_text(*s, wparam, reinterpret_cast<LPSTR>(lparam));
    case WM_GETTEXTLENGTH:
      return LRESULT(text_of(s->doc, 0, length(*s)).size());
    case WM_PASTE:
      return on_paste(window, s);
    case WM_COPY:
      return on_copy(window, s);
    case WM_CUT:
      on_copy(window, s);
      if ((s = state(window)) != nullptr && !(GetWindowLong(window, GWL_STYLE) & ES_READONLY)) {
        replace_selection(s, pgNew(kPage));
      }
      return 0;
    case WM_CLEAR:
      replace_selection(s, pgNew(kPage));
      return 0;
    case EM_EXSETSEL: {
      const auto* range = reinterpret_cast<const CHARRANGE*>(lparam);
      if (range != nullptr) set_selection(s, range->cpMin, range->cpMax);
      return s->sel_end;
    }
    case EM_EXGETSEL:
      if (auto* range = reinterpret_cast<CHARRANGE*>(lparam); range != nullptr) {
        range->cpMin = s->sel_start;
        range->cpMax = s->sel_end;
      }
      return 0;
    case EM_SETSEL:
      set_selection(s, static_cast<LONG>(wparam), static_cast<LONG>(lparam));
      return 0;
    case EM_GETSEL:
      if (wparam) *reinterpret_cast<DWORD*>(wparam) = static_cast<DWORD>(s->sel_start);
      if (lparam) *reinterpret_cast<DWORD*>(lparam) = static_cast<DWORD>(s->sel_end);
      return MAKELONG(s->sel_start, s->sel_end);
    case EM_REPLACESEL: {
      const auto* text = reinterpret_cast<LPCSTR>(lparam);
      replace_selection(s, document_from_text(text != nullptr ? text : ""));
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTCHARS | DLGC_WANTARROWS | DLGC_HASSETSEL;
    default:
      return DefWindowProc(window, message, wparam, lparam);
  }
}

}  // namespace

ATOM register_rich_edit_class() {
  return control_register(RICHEDIT_CLASS10A, control_proc<RichEditState, dispatch>, 0, IDC_IBEAM);
}
