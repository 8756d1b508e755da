// libFuzzer target over saved report lines. The input becomes a view's saved lines, restored
// into a report model over a small family file on an in-memory file system: its journal of six
// tasks and a report of eight matches in three volumes. Lines that are accepted are walked row
// by row both ways (the two walks must agree, and count the row total less the link lines),
// every row is queried, and some rows are opened and closed again, the lines checked after each.
//
// Input: when its first byte is 0xFF, the rest is the saved buffer as it stands (the imploded
// lines, then the row total). Otherwise the rest is the row total (u32) and the plain lines,
// which are imploded here, so that mutations reach the checks behind the explode.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/kithseek/fuzz/fuzz_family.h"
#include "app/kithseek/ks_buffer.h"
#include "app/kithseek/ks_file.h"
#include "app/kithseek/ks_match.h"
#include "app/kithseek/model/ks_model.h"
#include "app/kithseek/tests/support/volume_fixture.h"
#include "app/records/data_start.h"
#include "app/records/family_links.h"
#include "app/records/ind_record.h"
#include "app/store/family_file.h"
#include "app/store/undo_steps.h"
#include "platform/storage/file_system.h"
#include "platform/win/message_box.h"
#include "wrapper/error.h"
#include "wrapper/ini.h"

namespace {

struct Fixture {
  FamilyFile* file = nullptr;
  TestTable volumes;
  KsFile ks;
};

Fixture* Fix() {
  static Fixture* fix = [] {
    auto* f = new Fixture;
    f->file = KsFuzz_NewFamily("/fuzz/lines.gvx");
    Undo_Begin(f->file, 0);
    std::uint32_t ind[5];
    for (std::uint32_t& i : ind) i = Ind_Create(f->file);
    const std::uint32_t mrg = Fam_NewMarriage(f->file);
    Fam_AttachSpouse(f->file, ind[0], mrg, 1, 0);
    Fam_AttachSpouse(f->file, ind[1], mrg, 0, 0);
    // Tasks 1 to 6 of types 5, 1, 7, 8, 3 and 6.
    TodoList journal;
    TodoList_Construct(&journal);
    TodoList_Load(&journal, f->file);
    const std::uint32_t slots = TodoList_SlotCount(&journal);
    for (std::uint32_t n = 1; n <= slots; ++n) TodoList_Delete(&journal, n);
    for (const std::uint16_t type : {5, 1, 7, 8, 3, 6}) {
      TodoList_SetType(&journal, TodoList_Add(&journal, false), type);
    }
    TodoList_Destroy(&journal);
    std::vector<TestVolume> volumes = TestVolumes(3);
    volumes[0].flags = "1A";
    volumes[1].flags = "32";  // the third keeps the default: listed, nothing more
    TestVolumeTable(&f->volumes.t, volumes);
    KsFile_Construct(&f->ks);
    KsFile_Open(&f->ks, f->file, &f->volumes.t, 1, kKsOpenAll);
    struct Hit {
      int ind;
      std::uint32_t volume, record;
    };
    for (const Hit& h : {Hit{0, 1, 200}, {1, 1, 201}, {2, 2, 100}, {2, 2, 100}, {3, 2, 100},
                         {4, 2, 100}, {4, 3, 0}, {0, 2, 300}, {1, 3, 0}}) {
      KsFile_AddMatch(&f->ks, ind[h.ind], h.volume, 0, 0, h.record, "Anna", "Name");
    }
    for (std::uint32_t n = KsFile_NextMatch(&f->ks, kKsNoMatch); n != kKsNoMatch;
         n = KsFile_NextMatch(&f->ks, n)) {
      *KsFile_MatchWord(&f->ks, n) |= (n % 2 ? 14u : 10u) << kKsWordScoreShift;
    }
    // Closed before the file system it lies on goes.
    std::atexit([] {
      Fixture* f = Fix();
      ErrorFrame frame;
      frame.Run([f] {
        KsFile_Close(&f->ks);
        KsFile_Destruct(&f->ks);
        DB_Close(f->file);
      });
      ErrorClear();
      delete f;
    });
    return f;
  }();
  return fix;
}

struct Row {
  std::int32_t line;
  std::uint32_t detail;
  bool operator==(const Row&) const = default;
};

std::vector<Row> Walk(const KsModel* model, int direction, std::size_t limit) {
  std::vector<Row> rows;
  KsCursor c;
  for (KsModel_Step(model, &c, direction); c.valid; KsModel_Step(model, &c, direction)) {
    rows.push_back({c.line, c.detail});
    if (rows.size() > limit) std::abort();  // a walk that does not end
  }
  return rows;
}

void Check(KsModel* model) {
  std::vector<Row> forward = Walk(model, 1, KsModel_RowTotal(model));
  std::vector<Row> back = Walk(model, -1, KsModel_RowTotal(model));
  std::reverse(back.begin(), back.end());
  std::uint32_t links = 0;
  for (std::uint32_t i = 0; i < KsModel_LineCount(model); ++i) {
    links += (KsModel_Line(model, i)->w[0] & kKsLineKindMask) == kKsLineLink;
  }
  if (forward != back || forward.size() + links != KsModel_RowTotal(model) ||
      !KsModel_CheckLines(model)) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Fixture* f = Fix();
  if (size < 2) return 0;
  KsBuffer saved;
  if (data[0] == 0xFF) {
    HugeBuf_Append(&saved.b, data + 1, static_cast<std::uint32_t>(size - 1));
  } else {
    if (size < 5) return 0;
    KsBuffer plain;
    HugeBuf_Append(&plain.b, data + 5, static_cast<std::uint32_t>(size - 5));
    HugeBuf_Implode(&saved.b, &plain.b, 1);
    HugeBuf_Append(&saved.b, data + 1, 4);
  }
  KsModel model;
  KsModel_Construct(&model);
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    KsModel_Attach(&model, &f->ks, &f->volumes.t, f->file);
    const std::uint16_t set = data[0] % 2 ? kKsSetReport : kKsSetJournal;
    if (KsModel_LoadLines(&model, &saved.b, 0, set) != 1) {
      if (KsModel_HasLines(&model) || KsModel_RowTotal(&model) != 0) std::abort();
      return;
    }
    Check(&model);
    KsCursor c;
    for (KsModel_Step(&model, &c, 1); c.valid; KsModel_Step(&model, &c, 1)) {
      KsModel_LineTitle(&model, &c);
      KsModel_TodoNote(&model, &c);
      KsModel_IsChecked(&model, &c);
      KsModel_IsMarked(&model, &c);
      KsModel_IsNew(&model, &c);
      KsModel_LineRows(&model, &c);
      KsModel_LineIndividual(&model, &c);
      KsModel_LineRecord(&model, &c);
      KsModel_TodoDate(&model, &c);
      KsModel_LineCategory(&model, KsModel_Line(&model, static_cast<std::uint32_t>(c.line)));
      KsCursor found;
      KsModel_FindPosition(&model, KsModel_PositionOf(&model, &c), &found);
    }
    // Some rows opened and closed again.
    const std::vector<Row> rows = Walk(&model, 1, KsModel_RowTotal(&model));
    for (std::size_t i = 0; i < rows.size() && i < 40; i += 3) {
      KsCursor at;
      at.valid = 1;
      at.line = rows[i].line;
      at.detail = rows[i].detail;
      KsModel_Expand(&model, &at, 0, set);
      Check(&model);
      KsModel_Collapse(&model, &at);
      Check(&model);
      KsCursor next = at;
      KsModel_NextResult(&model, &next);
      KsModel_StepSelectable(&model, &next, 1);
    }
  });
  if (code != 0) std::abort();
  KsModel_Destruct(&model);
  return 0;
}
