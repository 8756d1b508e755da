/*
 * Does rectangle arithmetic on caller-owned structures, with no state of its own. Null pointers
 * are answered with FALSE, except that a null rectangle counts as empty. The overlap test serves
 * the subtraction, and empty results are written as all zeros.
 */
#include "platform/win/rect.h"

#include <algorithm>

BOOL SetRect(RECT* rect, int left, int top, int right, int bottom) {
  if (rect == nullptr) return FALSE;
  *rect = RECT{left, top, right, bottom};
  return TRUE;
}

BOOL SetRectEmpty(RECT* rect) { return SetRect(rect, 0, 0, 0, 0); }

BOOL CopyRect(RECT* dest, const RECT* source) {
  if (dest == nullptr || source == nullptr) return FALSE;
  *dest = *source;
  return TRUE;
}

BOOL IsRectEmpty(const RECT* rect) {
  return rect == nullptr || rect->right <= rect->left || rect->bottom <= rect->top;
}

// Compares coordinates only, so two empty rectangles at different places are not equal.
BOOL EqualRect(const RECT* a, const RECT* b) {
  if (a == nullptr || b == nullptr) return FALSE;
  return a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}

BOOL PtInRect(const RECT* rect, POINT point) {
  if (rect == nullptr) return FALSE;
  return point.x >= rect->left && point.x < rect->right && point.y >= rect->top &&
         point.y < rect->bottom;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left += dx;
  rect->right += dx;
  rect->top += dy;
  rect->bottom += dy;
  return TRUE;
}

// Negative amounts shrink the rectangle and may turn it inside out, which IsRectEmpty then reports
// as empty.
BOOL InflateRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return FALSE;
  rect->left -= dx;
  rect->right += dx;
  rect->top -= dy;
  rect->bottom += dy;
  return TRUE;
}

BOOL IntersectRect(RECT* dest, const RECT* a, const RECT* b) {
  if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
  // Worked out in a local first, so dest may be the same rectangle as a or b.
  RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
         std::min(a->bottom, b->bottom)};
  if (IsRectEmpty(&r)) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}

BOOL UnionRect(RECT* dest, const RECT* a, const RECT* b) {
  if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
  const bool a_empty = IsRectEmpty(a);
  const bool b_empty = IsRectEmpty(b);
  if (a_empty && b_empty) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  // An empty rectangle is left out, or its coordinates would stretch the result towards a place
  // that holds no points.
  if (a_empty) {
    *dest = *b;
  } else if (b_empty) {
    *dest = *a;
  } else {
    *dest = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                 std::max(a->bottom, b->bottom)};
  }
  return TRUE;
}

BOOL SubtractRect(RECT* dest, const RECT* a, const RECT* b) {
  if (dest == nullptr || a == nullptr || b == nullptr) return FALSE;
  RECT r = *a;
  RECT overlap;
  // One rectangle must be able to hold what is left, so the overlap has to span a full side. From
  // 0, 0, 10, 10 less 6, 0, 20, 10 the overlap is 6, 0, 10, 10, and right moves to 6. A strip
  // through the middle touches neither edge and changes nothing; full cover moves left up to right
  // and leaves it empty.
  if (IntersectRect(&overlap, a, b)) {
    if (overlap.top == r.top && overlap.bottom == r.bottom) {
      if (overlap.left == r.left) {
        r.left = overlap.right;
      } else if (overlap.right == r.right) {
        r.right = overlap.left;
      }
    } else if (overlap.left == r.left && overlap.right == r.right) {
      if (overlap.top == r.top) {
        r.top = overlap.bottom;
      } else if (overlap.bottom == r.bottom) {
        r.bottom = overlap.top;
      }
    }
  }
  if (IsRectEmpty(&r)) {
    *dest = RECT{0, 0, 0, 0};
    return FALSE;
  }
  *dest = r;
  return TRUE;
}
