// What the tests of objects, attachments and record copies share: family files with the block
// layer, the object storage and the attachments started, few reserved names a step (so that the
// files stay small), and helpers that read and make objects behind the store's back.
#pragma once

#include <initializer_list>
#include <string>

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

  FamilyFile* file_ = nullptr;
  FamilyFile* other_ = nullptr;
};

std::string Narrow(const std::u16string& s);
