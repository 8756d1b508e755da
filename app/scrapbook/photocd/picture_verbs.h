// The picture verbs that may choose a new picture: edit (-2) and replace (-101) of a picture
// attachment, answered here because the choice goes to the picture file dialog or, for a Photo
// CD picture, to the Photo CD picker.
#pragma once

#include <cstdint>

#include "platform/win/gdi_types.h"

struct FamilyFile;

// With edit: types 4 and 7 are edited at once; the others ask (message 225) whether to choose a
// new picture or edit this one. Without edit: message 226, then a new picture. An edited picture
// replaces the stored one (undo step 44) only after the editor's OK; 1 when something changed.
int Attch_EditPicture(FamilyFile* file, std::uint32_t attachment, HWND window, int edit);

// Fills the attachment operations' picture dialogs (viewer, editor, contrast).
void PictureVerbs_Start();
