// The two pickers of the items-to-display dialogs, on the shared two-list picker: the category
// chooser over the distinct categories of the journal's own tasks, and the data-collection
// chooser over the listed volumes of the report (the online volume first, then by position).
// Each is built on the choice the dialog holds (preselected where it is still available) and
// hands its result back to the dialog, which writes it on OK.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/vlist/list_dialog.h"
#include "app/store/str_hash.h"

struct FamilyFile;
struct KsModel;
struct KsVolumeTable;

// The categories (item 204) of the tasks the user entered (type 3), each once, empty ones left
// out, added to the hash.
void KsDlg_CollectCategories(KsModel* model, StrHash* hash);

// Stored choices: the chain's bytes read as far as they are sound (the last text without its
// NUL, or the bytes after the last whole number, left out).
std::vector<std::string> KsDlg_ParseCategories(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint32_t> KsDlg_ParseVolumes(const std::vector<std::uint8_t>& bytes);
std::vector<std::uint8_t> KsDlg_CategoryBytes(const std::vector<std::string>& texts);
std::vector<std::uint8_t> KsDlg_VolumeBytes(const std::vector<std::uint32_t>& numbers);
// The chain's bytes (empty for reference 0 or a chain that cannot be read).
std::vector<std::uint8_t> KsDlg_ReadChain(FamilyFile* file, std::uint32_t reference);

class KsCategoryChooser final : public ListDialog {
 public:
  KsCategoryChooser(KsModel* model, const std::vector<std::string>& chosen);
  ~KsCategoryChooser() override;

  const char* Text(int id) override;
  std::int32_t AvailableCount() override;
  std::uint32_t AvailableAt(std::int32_t n) override;
  const char* ItemText(std::uint32_t value) override;
  std::int32_t ChosenCount() override;
  std::uint32_t ChosenAt(std::int32_t n) override;
  void TakeChosen(HugeBuf* chosen) override;

  // What OK chose, in the chosen list's order.
  std::vector<std::string> result;

 private:
  StrHash hash_{};
  std::vector<std::uint32_t> available_;
  std::vector<std::uint32_t> preselected_;
  std::string text_;
};

class KsVolumeChooser final : public ListDialog {
 public:
  KsVolumeChooser(const KsVolumeTable* volumes, const std::vector<std::uint32_t>& chosen);

  const char* Text(int id) override;
  std::int32_t AvailableCount() override;
  std::uint32_t AvailableAt(std::int32_t n) override;
  const char* ItemText(std::uint32_t value) override;
  std::int32_t ChosenCount() override;
  std::uint32_t ChosenAt(std::int32_t n) override;
  void TakeChosen(HugeBuf* chosen) override;

  std::vector<std::uint32_t> result;

 private:
  const KsVolumeTable* volumes_;
  std::vector<std::uint32_t> available_;
  std::vector<std::uint32_t> preselected_;
  std::string text_;
};
