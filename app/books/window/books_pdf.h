// The current book out of the Books window as PDF: the export of message 2093 (the whole book
// printed into the file named), the preview of button 1011 (the book written into the user's
// private temporary folder and handed to the desktop's opener), and the steps of publishing that
// belong to the book itself: the confirmation, the contents and index added when missing, and the
// name-context file that lists the individuals of the book's index.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win/types.h"

struct FamilyFile;

constexpr unsigned kStrPreviewFile = 4873;
constexpr unsigned kStrPreviewLock = 4880;
constexpr unsigned kMsgPreviewBusy = 4881;
constexpr unsigned kMsgPreviewKept = 4874;
constexpr unsigned kStrPublishCaption = 4849;
constexpr unsigned kMsgPublishConfirm = 4850;
constexpr unsigned kMsgPublishAddIndex = 4851;
constexpr unsigned kMsgPublishAddContents = 4852;
constexpr unsigned kStrNameContextLine = 93455;
constexpr unsigned kStrNameContextKey = 93458;
// The name-context file's limits, terminators included.
constexpr std::size_t kNameContextPart = 52;
constexpr std::size_t kNameContextKey = 1024;
constexpr std::size_t kNameContextLine = 2048;

// Message 2093: the whole current book into path; 1 when the file was written, 0 when not (the
// printing said why; nothing is left of the file).
int Books_ExportPdf(HWND window, const char* path);
// Button 1011. The preview file and its lock are in the user's private temporary folder; one
// preview is made at a time (message 4881 while another is being made).
int Books_PreviewPdf(HWND window);
// The two paths the preview uses.
std::string Books_PreviewPath();
std::string Books_PreviewLockPath();

// Asks before publishing and offers the index and the contents when missing; raises 101 when the
// user declines.
void Books_ConfirmPublish(HWND window, FamilyFile* file, std::uint32_t book);
// 1 with both items in the book, 0 when the user declined one.
int Books_EnsureContentsAndIndex(HWND window, FamilyFile* file, std::uint32_t book);

// One line of the name-context file from a name's parts and its context, each part, the
// context and the line cut at their limits (the published name lists write the same lines).
std::string Books_FormatNameContextLine(const char* first, const char* middle, const char* surname,
                                        const char* suffix, const std::string& context);
// The line of a book's name: its context is the key of the book's title and the name.
std::string Books_NameContextLine(const char* title, const char* first, const char* middle,
                                  const char* surname, const char* suffix);
// Writes the lines of the book's marked names into path, a new file (an existing one is not
// written over); 1 written, 0 not (a message box says so). The book's references must have been
// collected; the collection ends here.
int Books_WriteNameContext(FamilyFile* file, std::uint32_t book, const char* title,
                           const char* path);
// A new empty file at path, made only where nothing is (a link is never followed); false when it
// could not be made.
bool Books_CreateNewFile(const std::string& path);
