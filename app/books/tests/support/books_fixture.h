// What the books' tests share: a family file made as gvx makes one, with the data layer and the
// books started (so that the file gets its saved-view book), a few people and families, and
// helpers that read an outline back as plain values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/store/tests/support/family_file_fixture.h"

struct FamilyFile;

struct PlainItem {
  std::string name;
  std::uint16_t type = 0;
  std::uint16_t depth = 0;
  std::uint32_t individual = 0;

  bool operator==(const PlainItem&) const = default;
};

class BooksTest : public FamilyFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A new family file at Path(name), books started.
  FamilyFile* Create(const std::string& name);
  void Reopen();
  // Individuals numbered in creation order.
  std::uint32_t AddPerson(FamilyFile* file);
  // A marriage of a and b, listed on both.
  std::uint32_t Marry(FamilyFile* file, std::uint32_t a, std::uint32_t b);
  // The outline of a book as plain values.
  static std::vector<PlainItem> Outline(FamilyFile* file, std::uint32_t book);
  static std::vector<std::string> Titles(FamilyFile* file);
  // A user book with items named "<prefix>0".. of the given types (depth 0, no individual).
  static std::uint32_t MakeBook(FamilyFile* file, const char* title,
                                const std::vector<std::uint16_t>& types,
                                const std::string& prefix = "item");

  std::string path_;
  FamilyFile* file_ = nullptr;
};
