// What the tests of objects, attachments and record copies share: family files with the block
// layer, the object storage and the attachments started, few reserved names a step (so that the
// files stay small), and helpers that read and make objects behind the store's back.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "app/store/object_store.h"
#include "app/store/tests/support/family_file_fixture.h"

class ObjectFileTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void SetOption(const char* key, int value);
  // A new family file in the test's folder (closed by TearDown when kept in file_ or other_).
  FamilyFile* Create(const std::string& name);
  // Closes file_ (committing) and opens it again.
  void Reopen();

  // The note stream's content; "<none>" when the name is no stream, "<storage>" for a storage.
  static std::string Note(FamilyFile* f, FileId id);
  static void WriteNote(FamilyFile* f, FileId id, const std::string& text);
  // An object sub-storage with the given data streams (each named after the mark character 3).
  static void MakeObject(FamilyFile* f, FileId id, std::initializer_list<const char*> streams);
  // A change of a block, so that the step is one the commit and the undo see.
  static void TouchBlocks(FamilyFile* f);
  // A new attachment of individual `owner` showing a new note with the text.
  static std::uint32_t NoteAttachment(FamilyFile* f, std::uint32_t owner, const std::string& text);
  // The members of attachment n's ring in ring order, starting with n (at most 50).
  static std::vector<std::uint32_t> Ring(FamilyFile* f, std::uint32_t n);

  FamilyFile* file_ = nullptr;
  FamilyFile* other_ = nullptr;
};

std::string Narrow(const std::u16string& s);
