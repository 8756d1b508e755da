/*
 * Keeps one program-wide copy of the source tools' function pointers, which callers read directly
 * or, for the citation dialog, through a null-checked wrapper.
 */
#include "app/familypage/source_calls.h"

#include "platform/win/message_box.h"

namespace {

FamPageSourceCalls source_calls;

}  // namespace

// Replaces every member, so one left null in calls clears the earlier pointer.
void FamPage_SetSourceCalls(const FamPageSourceCalls& calls) { source_calls = calls; }

const FamPageSourceCalls& FamPage_SourceCalls() { return source_calls; }

int FamPage_SourceBox(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                      unsigned field, std::uint16_t value, HWND owner, HWND parent, HWND edit,
                      HWND marker, int read_only, int caller_owns_undo) {
  // Guards this pointer only; the other members reach callers unchecked.
  if (source_calls.Source_Box == nullptr) {
    MessageBeep(0);
    return 0;
  }
  return source_calls.Source_Box(file, individual, marriage, field, value, owner, parent, edit,
                                 marker, read_only, caller_owns_undo);
}
