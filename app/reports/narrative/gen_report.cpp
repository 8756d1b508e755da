// The report object, the pool and the step generator.
#include "app/reports/narrative/gen_report.h"

#include <algorithm>
#include <cstring>

#include "app/views/window/view_state.h"
#include "platform/richtext/xlat_context.h"
#include "platform/win/dc.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/g32.h"
#include "wrapper/ini.h"
#include "wrapper/label_table.h"
#include "wrapper/message_boxes.h"
#include "wrapper/string_res.h"
#include "wrapper/wait_box.h"

namespace {

// The translator of all narrative reports: its block is the pool every build writes into.
// Builds run one at a time on the user-interface thread; `busy` refuses a build begun from
// inside another's step, which would take the block from under it.
struct ReportTranslator {
  XlatContext* pool = nullptr;
  std::uint32_t poolSize = 0;
  bool busy = false;
};
ReportTranslator translator;

// A page of the screen when there is no view: 6.5 by 9 inches.
constexpr std::int32_t kDefaultPageWidth = 15600;
constexpr std::int32_t kDefaultPageHeight = 21600;
constexpr std::int32_t kUnitsPerInch = 2400;

std::int32_t page_width(const ViewState* v) {
  return v != nullptr && v->bodyWidth != 0 ? std::int32_t(v->bodyWidth) : kDefaultPageWidth;
}
std::int32_t page_height(const ViewState* v) {
  return v != nullptr && v->bodyHeight != 0 ? std::int32_t(v->bodyHeight) : kDefaultPageHeight;
}

// The horizontal resolution of the view's device, or of the screen; 1200 below 30.
std::uint32_t device_resolution(ViewState* v) {
  int dpi = 0;
  G32Device* device = v != nullptr ? (v->printDC != nullptr ? v->printDC : v->dc) : nullptr;
  if (device != nullptr && G32_HDC(device) != nullptr) {
    dpi = DC_Capabilities(G32_HDC(device), LOGPIXELSX);
  } else {
    HDC screen = GetDC(nullptr);
    if (screen != nullptr) {
      dpi = DC_Capabilities(screen, LOGPIXELSX);
      ReleaseDC(nullptr, screen);
    }
  }
  return dpi < 30 ? 1200u : std::uint32_t(dpi);
}

void index_key_sink(void* data, std::uint32_t key, std::int32_t position) {
  GenRpt_RecordIndexEntry(static_cast<GenRpt*>(data), key,
                          std::uint32_t(std::max<std::int32_t>(position, 0)));
}

// The generator's place in the text: the chunk now being handed out (the header, one step or
// the trailer), written at the end of the text so far.
struct TextStepCursor {
  std::uint32_t step = 0;
  std::uint32_t steps = 0;
  std::uint32_t chunkLength = 0;
  std::uint32_t delivered = 0;
  bool closingWritten = false;
  bool finished = false;
  bool exhausted = false;  // the pool gave out: every later step is skipped
  GenRpt* report = nullptr;
};

// Grows the pool's block to `size` bytes; 493 when the engine cannot.
void resize_buffer(GenRpt* r, std::uint32_t size) {
  char* moved = PgXlat_Read(translator.pool, std::int32_t(size));
  if (moved == nullptr) ErrorLongJmp(kErrReportImport);
  r->buffer = moved;
  r->bufferSize = size;
}

// Adds one block when the pool allows it; false when the pool is exhausted.
bool add_block(GenRpt* r, std::uint32_t produced) {
  const std::uint64_t grown = std::uint64_t(r->bufferBlocks + 1) * kGenRptBlock;
  if (grown > translator.poolSize) return false;
  ++r->bufferBlocks;
  resize_buffer(r, std::uint32_t(grown));
  r->spaceLeft = r->bufferSize - produced;
  return true;
}

// One step at the end of the text, written again after each overflow until it fits or the pool
// is exhausted; its length, 0 when skipped.
std::uint32_t write_step(TextStepCursor* c, std::uint32_t produced) {
  GenRpt* r = c->report;
  for (;;) {
    if (c->exhausted) return 0;
    const std::uint32_t token = r->Checkpoint();
    std::uint32_t length = 0;
    ErrorFrame frame;
    const ErrorCode code = frame.Run([&] { length = r->WriteStep(c->step, r->buffer + produced); });
    if (code == 0) return length;
    if (code != kErrReportBufferFull) ErrorLongJmp(code);
    if (ErrorGet() == kErrReportBufferFull) ErrorClear();
    // What the step wrote before it overflowed lies beyond the text and is written over.
    r->Restore(token);
    r->ResetAfterOverflow();
    r->openGroups = 0;
    r->spaceLeft = r->bufferSize - produced;
    if (!add_block(r, produced)) {
      c->exhausted = true;
      r->cut = true;
    }
  }
}

// The trailer: grown into when the closing needs it, truncated when the pool cannot hold it.
std::uint32_t write_trailer(TextStepCursor* c, std::uint32_t produced) {
  GenRpt* r = c->report;
  bool truncated = c->exhausted;
  if (!truncated) {
    const std::uint64_t need = std::uint64_t(r->ClosingSize()) + produced +
                               std::strlen(String_Load(16363)) + std::strlen(String_Load(16322)) +
                               1 + kGenRptMargin;
    if (need > r->bufferSize) {
      if (need <= translator.poolSize) {
        resize_buffer(r, std::uint32_t(need));
      } else {
        truncated = true;
        r->cut = true;
      }
    }
  }
  r->spaceLeft = r->bufferSize - produced;
  return r->WriteTrailer(r->buffer + produced, truncated);
}

// The step generator: hands out up to `wanted` bytes of text; `produced` accumulates them.
void produce(TextStepCursor* c, std::uint32_t wanted, std::uint32_t* produced) {
  *produced = 0;
  if (c->finished) return;
  GenRpt* r = c->report;
  while (wanted > 0) {
    if (c->delivered >= c->chunkLength) return;
    const std::uint32_t n = std::min(wanted, c->chunkLength - c->delivered);
    wanted -= n;
    *produced += n;
    c->delivered += n;
    r->spaceLeft = r->bufferSize - *produced;
    WaitBox(std::min(c->step, c->steps), c->steps + 1, 1);
    if (wanted > 0 && !c->finished) {
      c->chunkLength = 0;
      while (c->chunkLength == 0 && !c->finished) {
        if (c->step >= c->steps) {
          if (!c->closingWritten) {
            c->closingWritten = true;
            c->chunkLength = write_trailer(c, *produced);
          } else {
            c->finished = true;
          }
        } else {
          if (!c->exhausted && r->bufferSize - *produced <= kGenRptGrowAt &&
              r->bufferSize < translator.poolSize && !add_block(r, *produced)) {
            c->exhausted = true;
            r->cut = true;
          }
          c->chunkLength = write_step(c, *produced);
        }
        if (c->step < c->steps) ++c->step;
      }
      if (!c->finished) c->delivered = 0;
    }
  }
}

// Steps 1 to 3 of a build and the generator; the text stays in the pool's block, whose import
// the caller ends. Answers the text's length.
std::uint32_t produce_text(GenRpt* r, bool output_hooks) {
  if (translator.pool == nullptr || translator.busy) ErrorLongJmp(kErrReportImport);
  r->buffer = PgXlat_BeginImport(translator.pool, std::int32_t(kGenRptBlock));
  if (r->buffer == nullptr) ErrorLongJmp(kErrReportImport);
  translator.busy = true;
  r->bufferBlocks = 1;
  r->bufferSize = kGenRptBlock;
  r->spaceLeft = kGenRptBlock;
  r->openGroups = 0;
  r->cut = false;
  std::uint32_t produced = 0;
  ErrorFrame frame;
  const ErrorCode code = frame.Run([&] {
    TextStepCursor c;
    c.report = r;
    c.steps = r->StepCount();
    c.chunkLength = r->WriteHeader(r->buffer);
    r->Prepare();
    if (output_hooks) r->BeginOutput();
    produce(&c, translator.poolSize, &produced);
  });
  if (code != 0) {
    PgXlat_EndImport(translator.pool);
    translator.busy = false;
    r->buffer = nullptr;
    ErrorLongJmp(code);
  }
  r->textLength = produced;
  return produced;
}

void end_build(GenRpt* r) {
  PgXlat_EndImport(translator.pool);
  translator.busy = false;
  r->buffer = nullptr;
}

}  // namespace

GenRpt::GenRpt(ViewState* v, int columns) : view(v) {
  resolution = device_resolution(v);
  pageRect = {0, 0, LONG(std::int64_t(page_width(v)) * resolution / kUnitsPerInch),
              LONG(std::int64_t(page_height(v)) * resolution / kUnitsPerInch)};
  document = PgXlat_New(0);
  if (document == nullptr) ErrorLongJmp(kErrHeapExhausted);
  PgXlat_SetResolution(document, std::int32_t(resolution));
  HDC device = v != nullptr && v->dc != nullptr ? G32_HDC(v->dc) : nullptr;
  columnPages = columns != 0;
  PgXlat_SetPageRect(document, pageRect, device, columnPages);
}

GenRpt::~GenRpt() { PgXlat_Delete(document); }

std::uint32_t GenRpt::WriteHeader(char* out) { return GenRpt_PutHeader(this, out); }
std::uint32_t GenRpt::WriteTrailer(char* out, bool truncated) {
  return GenRpt_PutTrailer(this, out, truncated);
}
void GenRpt::WriteTitle(char* out, std::uint32_t* length) { GenRpt_PutTitle(this, out, length); }
std::uint32_t GenRpt::ParaStyle(int kind, char* out) {
  return GenRpt_ParaStyleBase(this, kind, out);
}
std::uint32_t GenRpt::OpenParaStyle(int kind, char* out) {
  return GenRpt_OpenParaStyleBase(this, kind, out);
}
std::uint32_t GenRpt::OpenCharStyle(int kind, char* out) {
  return GenRpt_OpenCharStyleBase(this, kind, out);
}
std::uint32_t GenRpt::CloseGroup(char* out) { return GenRpt_CloseGroupBase(this, out); }

std::uint32_t GenRpt_BoundPoolSize(std::int64_t setting) {
  if (setting < kGenRptMinPool) return kGenRptMinPool;
  return std::uint32_t(std::min<std::int64_t>(setting, kGenRptMaxPool));
}

void GenRpt_InitMemory() {
  GenRpt_FreeMemory();
  // Read as unsigned: a negative number in the file is a huge request, bounded like one.
  const std::int32_t stored =
      Ini_GetLong(Label(401), "GenReportsMemSize", std::int32_t(kGenRptDefaultPool));
  translator.poolSize = GenRpt_BoundPoolSize(std::uint32_t(stored));
  translator.pool = PgXlat_New(std::int32_t(translator.poolSize));
  if (translator.pool == nullptr) translator.poolSize = 0;
}

void GenRpt_FreeMemory() {
  PgXlat_Delete(translator.pool);
  translator.pool = nullptr;
  translator.poolSize = 0;
  translator.busy = false;
}

std::uint32_t GenRpt_PoolSize() { return translator.poolSize; }

std::uint32_t GenRpt_Reserve(GenRpt* r, std::uint32_t n) {
  if (std::uint64_t(n) + kGenRptMargin > r->spaceLeft) ErrorLongJmp(kErrReportBufferFull);
  r->spaceLeft -= n;
  return r->spaceLeft - kGenRptMargin;
}

std::uint32_t GenRpt_CheckSpace(GenRpt* r, std::uint32_t n) {
  if (std::uint64_t(n) + kGenRptMargin > r->spaceLeft) ErrorLongJmp(kErrReportBufferFull);
  return r->spaceLeft - kGenRptMargin;
}

void GenRpt_SetColumns(GenRpt* r, std::int32_t count, float topFraction) {
  PgXlat_SetOptions(r->document, count, topFraction);
}

void GenRpt_BuildDocument(GenRpt* r) {
  WaitBox_SetRange(0, 10);
  WaitBox_SetLabel(kStrReportBuilding);
  WaitBox(0, 100, 1);
  WaitBox_Unhide();
  const std::uint32_t length = produce_text(r, false);
  WaitBox_SetRange(10, 90);
  // A fresh document for every build: a failed import leaves it empty, never half filled.
  PgXlat_SetPageRect(r->document, r->pageRect, nullptr, r->columnPages);
  r->indexEntries.clear();
  translator.busy = false;
  const int ok =
      PgXlat_TranslateInto(translator.pool, std::int32_t(length), r->document, &index_key_sink, r);
  r->buffer = nullptr;
  if (ok == 0) {
    PgXlat_SetPageRect(r->document, r->pageRect, nullptr, r->columnPages);
    r->indexEntries.clear();
    ErrorSet(kErrReportImport);
    ErrorLongJmp(kErrReportImport);
  }
}

std::string GenRpt_BuildText(GenRpt* r) {
  const std::uint32_t length = produce_text(r, true);
  std::string text(r->buffer, length);
  end_build(r);
  r->EndOutput();
  return text;
}

void GenRpt_WarnIfCut(const GenRpt* r, HWND owner) {
  if (!GenRpt_WasCut(r)) return;
  MsgBox_Warning(owner, kStrReportCutMessage);
}
