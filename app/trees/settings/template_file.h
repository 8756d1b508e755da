// Tree templates: files beside the program that give a tree view a prepared look in one step (a
// list of property values, fonts, texts and pictures for the view's property set).
//
// A template file (little-endian):
//   offset  size   field
//        0     4   not interpreted
//        4     4   view-kind mask: the views the template is offered for
//        8   514   display name, NUL-ended
//      522   281*n records, the last of type 0
// A record:
//        0     4   view-kind mask: the record applies when it shares a bit with the view's mask
//        4     4   property key
//        8     4   type (below)
//       12     4   first number
//       16     4   second number
//       20     4   real (32-bit float)
//       24   257   text, NUL-ended
//
// A file is read whole and checked before anything is applied: every record must lie inside the
// bytes read, the records must end with one of type 0, every text must end within its field, and
// a picture must be named by a plain file name (no folder, no ".."), which is looked for in the
// template folder alone. A file that fails any check applies nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/names/style_set.h"

struct FamilyFile;

constexpr std::size_t kTemplateHeaderSize = 522;
constexpr std::size_t kTemplateNameSize = 514;
constexpr std::size_t kTemplateRecordSize = 281;
constexpr std::size_t kTemplateTextSize = 257;

// Record types.
constexpr std::uint32_t kTemplateEnd = 0;
constexpr std::uint32_t kTemplateFont = 1;
constexpr std::uint32_t kTemplateReal = 3;
constexpr std::uint32_t kTemplateBackground = 5;
constexpr std::uint32_t kTemplatePicture = 6;
constexpr std::uint32_t kTemplateFactLabel = 7;
constexpr std::uint32_t kTemplateNumberAndText = 8;

struct TemplateRecord {
  std::uint32_t mask = 0;
  std::uint32_t key = 0;
  std::uint32_t type = 0;
  std::uint32_t first = 0;
  std::uint32_t second = 0;
  float real = 0;
  std::string text;
};

struct TemplateFile {
  std::uint32_t mask = 0;
  std::string name;
  std::vector<TemplateRecord> records;  // without the end record
};

// Why a file is refused; kTemplateOk when it is sound.
enum TemplateFault {
  kTemplateOk = 0,
  kTemplateShort,       // shorter than its header
  kTemplateNameOpen,    // the display name does not end in its field
  kTemplateTruncated,   // a record is cut short, or no end record before the data ends
  kTemplateTextOpen,    // a record's text does not end in its field
  kTemplateBadPicture,  // a picture named by anything but a plain file name
  kTemplateUnreadable,  // the file cannot be opened or read
};

// The header alone (the listing needs no more); false for a file shorter than it or whose name
// does not end in its field.
bool Template_ParseHeader(const unsigned char* data, std::size_t size, std::uint32_t* mask,
                          std::string* name);
// The whole file, checked as above. out is filled only when the answer is kTemplateOk.
TemplateFault Template_Parse(const unsigned char* data, std::size_t size, TemplateFile* out);
TemplateFault Template_Read(const std::string& path, TemplateFile* out);

// The mask of a view kind: ancestor tree 1, fan ancestor 2, vertical ancestor 4, descendant 8,
// fan descendant 16, standard hourglass 32, fan hourglass 64, all-in-one 128; 0 for every other
// kind, which is offered no template.
std::uint32_t Template_KindMask(int kind);

// The template folder: the data folder's folder of that name (string 3228), found without regard
// to case; empty when there is none. Tests may put another folder in its place (empty: the
// program's own again).
std::string Template_Folder();
void Template_UseFolder(const std::string& folder);

struct TemplateEntry {
  std::string name;  // the display name
  std::string path;  // the file it was read from
};
// The templates of the folder offered for the mask: files named prefix (string 3229), anything,
// extension (string 3230), matched without regard to case, sorted by display name.
std::vector<TemplateEntry> Template_List(const std::string& folder, std::uint32_t mask);

// Applies the records that share a bit with view_mask to the property set, after clearing the
// set's pictures (their attachments deleted), texts, fonts and numbered entries. The caller
// opens the undo step. Picture files are looked for in folder.
void Template_Apply(FamilyFile* file, StyleSet props, std::uint32_t view_mask,
                    const TemplateFile& tmpl, const std::string& folder);
