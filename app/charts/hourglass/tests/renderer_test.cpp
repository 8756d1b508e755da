// The renderer on a real view record: its state as constructed, the least box, the continuation
// box's text and arrow side, the double lines, the clip, the book references; and a whole
// hourglass drawn on a recording and on a PDF page, read back with pdftotext (poppler-utils).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/records/family_links.h"
#include "app/views/boxes/view_items.h"
#include "app/views/draw/draw_ctx.h"
#include "app/views/print/print_job.h"
#include "app/views/tests/support/chart_box_fixture.h"
#include "app/views/window/view_coords.h"
#include "platform/win/dc.h"
#include "platform/win/debug_output.h"
#include "platform/win/metafile.h"
#include "platform/win/module.h"
#include "platform/win/printer.h"
#include "wrapper/bitmaps.h"
#include "wrapper/dc_wrappers.h"
#include "wrapper/g32.h"
#include "wrapper/instance.h"
#include "wrapper/string_res.h"
#include "wrapper/tests/support/drawing_support.h"

namespace {

constexpr int kHourglassKind = 51;

// Holds what one call of the add hook delivered. The ids are copied out of the caller's array, so
// a record stays valid after the hook returns.
struct BookCall {
  std::uint32_t page;
  std::vector<std::uint32_t> individuals;
};
// The hooks are lambdas without captures, so their results land in these variables at namespace
// scope. SetUp clears all three, or counts would carry over from one test to the next.
std::vector<BookCall> book_calls;
int book_items = 0;
int book_ends = 0;

// Puts a live renderer on the fixture's view, collects debug output in debug_ and book reference
// calls in the variables above. Tests draw through Record, which turns a drawing into a list of
// metafile calls that can be compared.
class RendererTest : public ChartItemsTest {
 protected:
  void SetUp() override {
    ChartItemsTest::SetUp();
    SetInstance(GetModuleHandle(nullptr));
    Bitmap_Initialize();  // the continuation arrows
    UseView(kHourglassKind, 1);
    View_LoadItems(&view_, 0);
    // The listener has no captures either, so the fixture travels as the user pointer. TearDown
    // has to unregister it before this object dies.
    set_debug_output_listener(
        [](const char* text, void* self) { static_cast<RendererTest*>(self)->debug_ += text; },
        this);
    renderer_ = TreeRenderer_New(nullptr, &view_);
    // A fatal failure here skips the test body, but TearDown still runs, hence its null check on
    // renderer_.
    ASSERT_NE(renderer_, nullptr);
    book_calls.clear();
    book_items = book_ends = 0;
    BookRefHooks hooks;
    hooks.begin_item = [](ViewState*) { ++book_items; };
    hooks.add = [](ViewState*, std::uint32_t page, const std::uint32_t* ids, std::uint32_t n) {
      book_calls.push_back(BookCall{page, std::vector<std::uint32_t>(ids, ids + n)});
    };
    hooks.end_item = [](ViewState*) { ++book_ends; };
    Print_SetBookRefHooks(hooks);
  }
  void TearDown() override {
    Print_SetBookRefHooks(BookRefHooks{});
    if (renderer_ != nullptr) renderer_->Release();
    // Some tests arm a failing allocation and leave it armed. Passing 0 switches it off, so that
    // it can't hit a later test.
    Hrg_FailAllocation(0);
    set_debug_output_listener(nullptr, nullptr);
    Bitmap_Uninitialize();
    ChartItemsTest::TearDown();
  }

  // What the drawing records on a metafile.
  std::vector<Recorded> Record(const std::function<void()>& draw, const RECT* clip = nullptr) {
    // The renderer draws on this metafile only between the two SetTarget calls. Both pass 0 as
    // page size, which keeps the size the renderer already has.
    G32Device* meta = MetaFile32_Create(nullptr);
    DrawCtx ctx{};
    DrawCtx_Begin(&ctx, meta, meta, 1, nullptr, 0);
    renderer_->SetTarget(&ctx, 0, 0, clip);
    draw();
    // The context is a local variable, so the renderer must let go of it before it is ended and
    // goes out of scope.
    renderer_->SetTarget(nullptr, 0, 0, nullptr);
    DrawCtx_End(&ctx);
    HMETAFILE recorded = MetaFile32_Close(meta);
    // The calls are read out before the handle is deleted.
    std::vector<Recorded> calls = recorded_calls(recorded);
    MetaFile_Delete(&recorded);
    return calls;
  }
  static std::string Texts(const std::vector<Recorded>& calls) {
    std::string all;
    for (const Recorded& call : calls) {
      // The bar after each piece keeps separate text calls apart, so a search for a phrase
      // succeeds only when a single call drew the whole phrase.
      if (call.function == kRecExtTextOut) all += recorded_text(call) + "|";
    }
    return all;
  }

  TreeRenderer* renderer_ = nullptr;
  std::string debug_;
};

TEST_F(RendererTest, ConstructionSetsTheStateInItsOrder) {
  // Takes the two steps by hand, raw memory and then construction, so the fields can be checked
  // before anything else has touched them. This object is separate from renderer_ and needs its
  // own Release.
  void* memory = TreeRenderer_Allocate();
  ASSERT_NE(memory, nullptr);
  TreeRenderer* r = TreeRenderer_Construct(memory, reinterpret_cast<HWND>(0x10), &view_);
  std::int32_t w = 0, h = 0;
  r->GetPageSize(&w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 10);
  EXPECT_EQ(r->window, reinterpret_cast<HWND>(0x10));
  EXPECT_EQ(r->view, &view_);
  EXPECT_EQ(r->fClip, 0);
  EXPECT_EQ(r->indexPage, -1);
  EXPECT_EQ(r->indexCount, 0);
  EXPECT_EQ(r->_pindex, nullptr);
  EXPECT_EQ(r->indexCapacity, 0);
  // A page size of 0 keeps the old one; a clip is kept only while given.
  const RECT clip{0, 0, 100, 100};
  r->SetTarget(nullptr, 0, 2000, &clip);
  r->GetPageSize(&w, &h);
  EXPECT_EQ(w, 10);
  EXPECT_EQ(h, 2000);
  EXPECT_EQ(r->fClip, 1);
  r->SetTarget(nullptr, 0, 0, nullptr);
  EXPECT_EQ(r->fClip, 0);
  r->Release();

  // The next allocation fails, so TreeRenderer_New must answer null and leave a trace line.
  Hrg_FailAllocation(1);
  EXPECT_EQ(TreeRenderer_New(nullptr, &view_), nullptr);
  EXPECT_NE(debug_.find("eNew: Tree\\Rndrgvx("), std::string::npos);
}

TEST_F(RendererTest, EveryBoxIsAtLeastTheLeastSize) {
  struct Case {
    const char* name;
    int continuation;
    std::int32_t who;
  };
  const Case cases[] = {
      {"an empty ancestor box", 0, 0},
      {"an individual", 0, std::int32_t(john_)},
      {"a continuation box", 1, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::int32_t w = 0, h = 0;
    renderer_->MeasureBox(c.continuation, c.who, 0, 0, &w, &h, 0, 0);
    EXPECT_GE(w, kHrgMinBox);
    EXPECT_GE(h, kHrgMinBox);
    // Only the empty box has an exact width to meet; the other two are held to the lower bound
    // alone.
    if (c.who == 0) {
      EXPECT_EQ(w, kHrgMinBox);
    }
  }
  // A box whose text is tiny: no items at all.
  UseBareSettings();
  // The renderer keeps a pointer to view_, so reloading the items there is enough and no new
  // renderer is needed.
  StoreItems({});
  View_LoadItems(&view_, 0);
  std::int32_t w = 0, h = 0;
  renderer_->MeasureBox(0, std::int32_t(ann_), 0, 0, &w, &h, 0, 0);
  EXPECT_EQ(w, kHrgMinBox);
  EXPECT_EQ(h, kHrgMinBox);
}

TEST_F(RendererTest, ContinuationBoxesNameTheirPageWithTheArrowThatWay) {
  // The reference is a page counted from 0 whose sign gives the direction, while the text counts
  // from 1: 3 reads as chart 4 and points right, -2 reads as chart 3 and points left. Page 0 has
  // no sign to carry and counts as leading back.
  struct Case {
    std::int32_t reference;
    const char* text;
    bool arrow_right;
  };
  const Case cases[] = {
      {3, "Continued on chart 4", true},
      {-2, "Continued on chart 3", false},
      {0, "Continued on chart 1", false},
  };
  // The box runs from 2400 to 7200, so its middle, which divides left arrows from right ones, is
  // at 4800.
  constexpr std::int32_t kX = 2400, kY = 2400, kW = 4800, kH = 900;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reference);
    const auto calls = Record(
        [&] { renderer_->DrawBox(1, 0, c.reference, 0, 0, 1, 0, 1, 0, 0, 0, kX, kY, kW, kH); });
    EXPECT_NE(Texts(calls).find(c.text), std::string::npos) << Texts(calls);
    int pictures = 0;
    for (const Recorded& call : calls) {
      if (call.function != kRecStretchDib) continue;
      ++pictures;
      // The picture's left edge: in the right half for a box that leads on.
      ASSERT_GE(call.args.size(), 2u);
      const std::int32_t left = call.args[0];
      EXPECT_EQ(left > kX + kW / 2, c.arrow_right) << left;
    }
    EXPECT_EQ(pictures, 1);
  }
}

TEST_F(RendererTest, DoubleLinesLieSixtyEitherSideAndTheClipSkipsWhatItMisses) {
  // Keeps the end points in drawing order, so the expected lists fix the order of the strokes as
  // well as their places.
  const auto moves = [](const std::vector<Recorded>& calls) {
    std::vector<std::pair<std::int32_t, std::int32_t>> points;
    for (const Recorded& call : calls) {
      if (call.function == kRecMoveTo || call.function == kRecLineTo) {
        points.emplace_back(call.args[0], call.args[1]);
      }
    }
    return points;
  };
  using Points = std::vector<std::pair<std::int32_t, std::int32_t>>;
  // At height 5000 the pair lies at 5000 - 60 = 4940 and 5000 + 60 = 5060, the smaller coordinate
  // first.
  EXPECT_EQ(moves(Record([&] { renderer_->DrawHLine(100, 900, 5000, 0); })),
            (Points{{100, 4940}, {900, 4940}, {100, 5060}, {900, 5060}}));
  EXPECT_EQ(moves(Record([&] { renderer_->DrawVLine(700, 200, 800, 1); })),
            (Points{{640, 200}, {640, 800}, {760, 200}, {760, 800}}));
  // A plain MoveTo and LineTo pass through unshifted, as a single line.
  EXPECT_EQ(moves(Record([&] {
              renderer_->MoveTo(10, 20);
              renderer_->LineTo(30, 40, 0);
            })),
            (Points{{10, 20}, {30, 40}}));

  // A box wholly outside the clip costs no drawing call; one across its edge is drawn.
  const RECT clip{0, 0, 5000, 5000};
  // Even an empty drawing may record some setup calls, so this count under the same clip is the
  // baseline for the comparisons below.
  const std::size_t idle = Record([] {}, &clip).size();
  EXPECT_EQ(Record(
                [&] {
                  renderer_->DrawBox(0, 0, std::int32_t(john_), 0, 0, 0, 0, 1, 0, 0, 0, 6000, 100,
                                     2000, 900);
                  // The box's top is at 5000, exactly on the clip's lower edge. Touching the edge
                  // counts as outside.
                  renderer_->DrawBox(1, 0, 2, 0, 0, 0, 0, 1, 0, 0, 0, 100, 5000, 2000, 900);
                  renderer_->DrawRowLabel(-2, 100, 7000, 2000);
                },
                &clip)
                .size(),
            idle);
  EXPECT_GT(Record(
                [&] {
                  // Runs from 4000 to 6000 and so crosses the right edge at 5000.
                  renderer_->DrawBox(0, 0, std::int32_t(john_), 0, 0, 0, 0, 1, 0, 0, 0, 4000, 100,
                                     2000, 900);
                },
                &clip)
                .size(),
            idle);
}

TEST_F(RendererTest, IndexEntriesReachTheBookByPage) {
  // Four more children beside Ann.
  for (int i = 0; i < 4; ++i) {
    Mrg_InsertChild(file_, mrg_, kParentLinkNatural, Fam_NewIndividual(file_, kSexMale), 0, 0);
  }
  renderer_->BeginIndex();
  EXPECT_EQ(book_items, 1);
  // Pages go in counted from 0 and reach the book counted from 1. Entries for the same page arrive
  // together: three for page 0 become one call for page 1, two for page 2 one call for page 3.
  for (std::uint32_t id : {john_, mary_, 7u}) EXPECT_EQ(renderer_->AddIndexEntry(0, id, 0), 1);
  for (std::uint32_t id : {8u, 9u}) EXPECT_EQ(renderer_->AddIndexEntry(2, id, 0), 1);
  EXPECT_EQ(renderer_->EndIndex(), 1);
  ASSERT_EQ(book_calls.size(), 2u);
  EXPECT_EQ(book_calls[0].page, 1u);
  EXPECT_EQ(book_calls[0].individuals, (std::vector<std::uint32_t>{john_, mary_, 7u}));
  EXPECT_EQ(book_calls[1].page, 3u);
  EXPECT_EQ(book_calls[1].individuals, (std::vector<std::uint32_t>{8u, 9u}));
  EXPECT_EQ(book_ends, 1);
  EXPECT_EQ(renderer_->indexPage, -1);

  // With siblings, each of Ann's four siblings goes to the book at once, one entry each.
  book_calls.clear();
  renderer_->BeginIndex();
  renderer_->AddIndexEntry(4, ann_, 1);
  ASSERT_EQ(book_calls.size(), 4u);
  for (const BookCall& call : book_calls) {
    EXPECT_EQ(call.page, 5u);
    ASSERT_EQ(call.individuals.size(), 1u);
    EXPECT_NE(call.individuals[0], ann_);
  }
  renderer_->EndIndex();
  // The entry still pending goes out at EndIndex, which makes the fifth call.
  EXPECT_EQ(book_calls.size(), 5u);

  // More entries than the first list holds grow it; a shortage keeps what was collected.
  renderer_->BeginIndex();
  for (std::uint32_t i = 1; i <= 40; ++i) ASSERT_EQ(renderer_->AddIndexEntry(0, i, 0), 1);
  EXPECT_EQ(renderer_->indexCapacity, 64);
  // Beginning again restarts the count, so the 64 entries that follow fill the list exactly and
  // the 65th is the one that has to grow it.
  renderer_->BeginIndex();
  for (std::uint32_t i = 1; i <= 64; ++i) renderer_->AddIndexEntry(0, i, 0);
  Hrg_FailAllocation(1);
  // The failed growth is reported as 0, and the count stays at 64.
  EXPECT_EQ(renderer_->AddIndexEntry(0, 65, 0), 0);
  EXPECT_EQ(renderer_->indexCount, 64);
}

// The engine's road: source, renderer and tree as the view makes them, the chart drawn on a
// recording and on a PDF page.
class HourglassDrawTest : public RendererTest {
 protected:
  // The base goes first because the tree needs its renderer, view and file. The flags and style
  // set are in place before NewRoot builds the nodes, and Layout must follow before a page is
  // drawn.
  void SetUp() override {
    RendererTest::SetUp();
    source_ = TreeSource_New(file_);
    tree_ = Tree_New(source_, renderer_, 240, 240, 1200);
    ASSERT_NE(tree_, nullptr);
    tree_->fAncestors = tree_->fDescendants = 1;
    tree_->styleSet = view_.styleSet;
    ASSERT_EQ(tree_->NewRoot(john_), 1);
    tree_->Layout();
    ASSERT_FALSE(tree_->fCanceled);
  }
  void TearDown() override {
    // The tree was made on the source and the renderer, so it is released before both; the base
    // releases the renderer last.
    if (tree_ != nullptr) tree_->Release();
    if (source_ != nullptr) source_->Release();
    RendererTest::TearDown();
  }
  TreeSource* source_ = nullptr;
  Tree* tree_ = nullptr;
};

TEST_F(HourglassDrawTest, TheChartRecordsEveryNameAndItsLines) {
  const auto calls = Record([&] { tree_->DrawPage(0); });
  const std::string texts = Texts(calls);
  for (const char* name : {"John", "Mary", "Ann"}) {
    EXPECT_NE(texts.find(name), std::string::npos) << name << " in " << texts;
  }
  int lines = 0;
  // Each comparison adds 1 or 0, which counts the LineTo calls.
  for (const Recorded& call : calls) lines += call.function == kRecLineTo;
  EXPECT_GE(lines, 4);  // the couple and the child's bus
}

TEST_F(HourglassDrawTest, TheChartPrintsToPdfWithItsNamesAndContinuationPages) {
  const std::string dir = std::getenv("GENVORA_HOME") ? std::getenv("GENVORA_HOME") : "/tmp";
  std::filesystem::create_directories(dir);
  const std::string pdf = dir + "/hourglass_chart.pdf";
  HDC printer = CreateDC("WINSPOOL", "PDF", nullptr, nullptr);
  ASSERT_NE(printer, nullptr);
  G32Device* page = G32_AllocateDC(printer);
  View_SetMapMode(page, 10000);
  // The fourth argument group names the output file, so the print job is written to that path.
  DOCINFO doc{static_cast<int>(sizeof(DOCINFO)), "Hourglass", pdf.c_str(), nullptr, 0};
  ASSERT_GT(StartDoc(printer, &doc), 0);
  ASSERT_GT(StartPage(printer), 0);
  DrawCtx ctx{};
  DrawCtx_Begin(&ctx, page, page, 1, nullptr, 0);
  renderer_->SetTarget(&ctx, 0, 0, nullptr);
  tree_->DrawPage(0);
  // Two continuation boxes below the chart: one leading on to page 4, one back to page 1.
  const std::int32_t below = tree_->chartHeight + 600;
  renderer_->DrawBox(1, 0, 3, 0, 0, 0, 0, 1, 0, 0, 0, 1200, below, 6000, 900);
  // The first box ends at below + 900, so starting at below + 1500 leaves a gap of 600 between the
  // two.
  renderer_->DrawBox(1, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1200, below + 1500, 6000, 900);
  renderer_->SetTarget(nullptr, 0, 0, nullptr);
  DrawCtx_End(&ctx);
  ASSERT_GT(EndPage(printer), 0);
  // The document has to be ended before pdftotext reads the file.
  ASSERT_GT(EndDoc(printer), 0);
  // The wrapper is freed before the device context it was made from.
  G32_FreeDC(page);
  DeleteDC(printer);

  const std::string text_file = pdf + ".txt";
  const std::string command = "pdftotext '" + pdf + "' '" + text_file + "'";
  // A missing pdftotext also gives a nonzero status, so the test fails without it.
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text;
  // If the text file can't be opened, the text stays empty and the searches below fail.
  if (FILE* f = std::fopen(text_file.c_str(), "r")) {
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, f)) text.append(buffer, n);
    std::fclose(f);
  }
  for (const char* expected :
       {"John", "Mary", "Ann", "Continued on chart 4", "Continued on chart 1"}) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in " << text;
  }
}

}  // namespace
