// The rich-edit class ("RICHEDIT") in the least form the program needs until the rich-text layer
// takes its place: a hidden control that the clipboard's text passes through, so that the
// clipboard ends up holding it both as plain text and as rich text.
//
// It holds plain text and a selection. WM_PASTE takes "Rich Text Format" from the clipboard when
// it is there (its text, without the formatting) and plain text otherwise, in place of the
// selection. WM_COPY (and WM_CUT) put the selection on the clipboard as CF_TEXT and as "Rich Text
// Format", the plain text written out as RTF with its special characters escaped. When the whole
// text came from one paste of rich text and the whole text is copied, the rich text goes back as
// it came, so that passing the clipboard through the control loses none of its formatting.
// Lines end in "\r\n". EM_EXSETSEL, EM_EXGETSEL, EM_SETSEL, EM_GETSEL, EM_REPLACESEL, WM_SETTEXT
// and WM_GETTEXT work as in an edit control; nothing is drawn.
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
