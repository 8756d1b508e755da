// What the file checker's tests share: a family file with the record layer and the checker
// started, a small family that checks clean (parents, children, a marriage with facts, further
// and user-defined fact values, a citation list, a note, an address, a deleted individual), runs
// of the checker whose findings are read back from its log, and snapshots of the stored records
// to show that a run changed nothing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/store/check_context.h"
#include "app/store/tests/support/object_fixture.h"

struct CheckFinding {
  unsigned number = 0;
  unsigned code = 0;
  std::string text;
};

struct CheckOutcome {
  int result = 0;
  std::vector<CheckFinding> findings;
  std::vector<CheckJournalLine> journal;
  std::uint32_t errors = 0;
  std::vector<unsigned> Codes() const;
  bool Has(unsigned code) const;
  // The findings as "code text" lines, for failure messages.
  std::string Text() const;
};

class CheckerTest : public ObjectFileTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Modules a test starts beside the record layer, before the file is made.
  virtual void StartModules() {}

  // Twenty labels in each list, as a file made by the program has.
  static void DefineLabels(FamilyFile* file);
  // The family; ids in the members below. Commits.
  void MakeFamily();

  // One run over file_ with its messages in a log.
  CheckOutcome Run(bool repair, FamilyFile* file = nullptr);

  // Every record of IND.DB and every block of AUX.DB as stored, and the header image.
  std::vector<unsigned char> Snapshot(FamilyFile* file = nullptr) const;
  std::uint32_t LiveCount(FamilyFile* file = nullptr) const;

  // A citation list of the given master sources, in the stored form (no images, empty texts).
 public:
  static std::vector<unsigned char> CitationList(const std::vector<std::uint32_t>& sources);

 protected:
  std::uint32_t father_ = 0, mother_ = 0, child1_ = 0, child2_ = 0, deleted_ = 0;
  std::uint32_t marriage_ = 0, note_ = 0;
};
