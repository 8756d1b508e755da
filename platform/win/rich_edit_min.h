// The rich-edit class ("RICHEDIT") in the least form the program needs: a hidden control that
// the clipboard's text passes through, so that the clipboard ends up holding it both as plain
// text and as rich text. Its procedure lives with the rich-text document it is built over
// (platform/richtext/rich_edit.cpp).
//
// It holds a rich-text document and a selection. WM_PASTE reads "Rich Text Format" from the
// clipboard when it is there (the text with its formatting; the paragraph end that closes it is
// dropped) and plain text otherwise, in place of the selection. WM_COPY (and WM_CUT) put the
// selection on the clipboard as CF_TEXT (lines ending in "\r\n") and as "Rich Text Format",
// written from the document, so that passing rich text through the control keeps the formatting
// the document holds. EM_EXSETSEL, EM_EXGETSEL, EM_SETSEL, EM_GETSEL, EM_REPLACESEL, WM_SETTEXT
// and WM_GETTEXT work as in an edit control, offsets counting a line end as one character;
// nothing is drawn.
#pragma once

#include "platform/win/messages.h"
#include "platform/win/types.h"

inline constexpr const char* RICHEDIT_CLASS10A = "RICHEDIT";
inline constexpr const char* CF_RTF = "Rich Text Format";

constexpr UINT EM_EXGETSEL = WM_USER + 52;
constexpr UINT EM_EXSETSEL = WM_USER + 55;  // answers the selection's end

// A range of characters; cpMax -1 (with cpMin 0) means to the end.
struct CHARRANGE {
  LONG cpMin;
  LONG cpMax;
};
