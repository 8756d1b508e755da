// What the family-file tests share: a fixture with a small page pool, an empty hook table (the
// one found is put back afterwards, for the tests that run later in the same program) and a
// folder of the test's own, and helpers that write and read recognisable page contents.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "app/store/family_file.h"
#include "app/store/module_hooks.h"
#include "app/store/tests/support/store_test.h"

class FamilyFileTest : public StoreTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A path in the test's own folder.
  std::string Path(const std::string& name) const;
  // Replaces the pool by one of n frames (between tests only: no file may be open).
  static void UsePool(int frames);

  // Fills one page of a stream with bytes derived from (page, value) and marks it dirty.
  static void WritePage(FamilyFile* file, std::uint32_t kind, std::uint32_t page,
                        std::uint8_t value);
  // The value a page holds when it was written by WritePage, 0 for a zero page, -1 for anything
  // else (a torn or foreign page).
  static int ReadPage(FamilyFile* file, std::uint32_t kind, std::uint32_t page);

  // The first broken rule of the pool's self-check, empty when it passes.
  static std::string PoolProblems();

  // The streams an independent reader (python3-olefile) lists at the root, sorted, one per
  // line as "name size"; storages end in "/". Empty when the reader cannot read the file.
  static std::string IndependentListing(const std::string& path);

  std::string dir_;

 private:
  StoreModuleHooks found_hooks_{};
};

// Opens the GENERAL.DB stream of a closed family file with the storage layer alone, lets
// `change` alter it, and commits.
void ChangeGeneralStream(const std::string& path, const std::function<void(IStream*)>& change);
