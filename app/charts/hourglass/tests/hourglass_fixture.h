// What the hourglass engine's tests share: an open family file with small families built by
// name, a tree over a real source with a renderer that measures every box at a fixed size and
// records what it is asked to draw, the debug output and the message boxes collected, and the
// tree written out as text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/charts/hourglass/hourglass_trace.h"
#include "app/charts/hourglass/tree.h"
#include "app/charts/hourglass/tree_renderer.h"
#include "app/charts/hourglass/tree_source.h"
#include "app/charts/hourglass/tree_stages.h"
#include "app/records/ind_fields.h"
#include "app/trees/pedigree/tests/support/pedigree_fixture.h"
#include "platform/win/debug_output.h"
#include "platform/win/message_box.h"

// Boxes 1000 x 600 (continuation boxes 800 x 600); drawing, lines, progress and index entries
// recorded.
class FixedRenderer final : public iRenderer {
 public:
  // The number is kept signed, as DrawBox gets it: the view tests read a continuation box's page
  // back from a negative individual.
  struct Box {
    std::int32_t individual;
    bool continuation;
    std::int32_t x, y, w, h;
  };
  // Empty because the fixture holds its renderer by value: a Release that deleted it would free
  // part of the fixture.
  void Release() override {}
  void GetPageSize(std::int32_t* w, std::int32_t* h) override {
    *w = page_w;
    *h = page_h;
  }
  void SetTarget(DrawCtx*, std::int32_t, std::int32_t, const RECT*) override {}
  // The size depends on cont alone, not on the individual or the options, so a box's place in a
  // test follows from the shape of the tree.
  void MeasureBox(int cont, std::int32_t, std::uint32_t, std::uint32_t, std::int32_t* w,
                  std::int32_t* h, int, int) override {
    *w = cont ? 800 : 1000;
    *h = 600;
  }
  void MeasureContinuation(int c, std::int32_t p, std::uint32_t d, std::uint32_t m, std::int32_t* w,
                           std::int32_t* h) override {
    MeasureBox(c, p, d, m, w, h, 0, 0);
  }
  // Reports no hit for any point, with the item cleared as well.
  void* HitTestBox(int* item, std::int32_t, std::int32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t, RECT*,
                   int, int) override {
    *item = 0;
    return nullptr;
  }
  void DrawBox(int cont, int, std::int32_t ind, std::uint32_t, std::uint32_t, int, int, int, int,
               int, int, std::int32_t x, std::int32_t y, std::int32_t w, std::int32_t h) override {
    boxes.push_back(Box{ind, cont != 0, x, y, w, h});
  }
  // Passes through DrawBox with zeros for the two arguments it lacks, so plain and full boxes
  // share one list in the order drawn.
  void DrawPlainBox(int cont, int pc, std::int32_t ind, std::uint32_t d, std::uint32_t m, int g,
                    int s, int sp, int hi, std::int32_t x, std::int32_t y, std::int32_t w,
                    std::int32_t h) override {
    DrawBox(cont, pc, ind, d, m, g, s, sp, hi, 0, 0, x, y, w, h);
  }
  void MeasureRowLabel(int, std::int32_t* w, std::int32_t* h) override {
    *w = 500;
    *h = 200;
  }
  // Both lists grow together: labels[i] is the generation written at label_spots[i].
  void DrawRowLabel(int generation, std::int32_t x, std::int32_t y, std::int32_t) override {
    label_spots.push_back(Pen{x, y});
    labels.push_back(generation);
  }
  void AfterDraw() override {}
  void AfterHitTest() override {}
  void Hook(int) override {}
  void MoveTo(std::int32_t x, std::int32_t y) override { pen = {x, y}; }
  // Draws from the pen and leaves the pen at the end, so MoveTo(0,0), LineTo(10,0), LineTo(10,5)
  // records two segments that meet at (10,0).
  void LineTo(std::int32_t x, std::int32_t y, int highlighted) override {
    ++lines;
    if (highlighted) ++highlighted_lines;
    segments.push_back(Segment{pen.x, pen.y, x, y, highlighted != 0, false});
    pen = {x, y};
  }
  // Neither moves the pen nor adds to lines or highlighted_lines, which count LineTo calls alone;
  // segments can therefore hold more than lines says.
  void DrawHLine(std::int32_t x1, std::int32_t x2, std::int32_t y, int highlighted) override {
    segments.push_back(Segment{x1, y, x2, y, highlighted != 0, true});
  }
  void DrawVLine(std::int32_t x, std::int32_t y1, std::int32_t y2, int highlighted) override {
    segments.push_back(Segment{x, y1, x, y2, highlighted != 0, true});
  }
  // Starts the list afresh, so index holds the entries of the latest run, while boxes, segments
  // and steps pile up until a test clears them.
  void BeginIndex() override { index.clear(); }
  int AddIndexEntry(int page, std::uint32_t individual, int) override {
    index.emplace_back(page, individual);
    return 1;
  }
  int EndIndex() override { return 1; }
  void BeginProgress() override {}
  void BeginProgressVertical() override {}
  void SetProgressRange(int, int) override {}
  // The step is recorded before the answer is chosen, so the step that cancels is also the last
  // one noted: with cancel_at 3, step 3 is in steps and gets 0.
  int Progress(int step, int total) override {
    steps.push_back(step);
    totals.push_back(total);
    return cancel_at == step ? 0 : 1;
  }
  void EndProgress() override {}
  void WarnTooLarge(int) override { ++warnings; }
  void SetViewBusy() override { ++busy; }

  // A line drawn: single lines from MoveTo and LineTo, double (marriage) lines whole.
  struct Segment {
    std::int32_t x1, y1, x2, y2;
    bool highlighted;
    bool doubled;
  };
  struct Pen {
    std::int32_t x, y;
  };
  std::vector<Box> boxes;
  std::vector<Segment> segments;
  Pen pen{0, 0};
  std::vector<int> labels;
  std::vector<Pen> label_spots;
  int warnings = 0;
  int lines = 0;
  int highlighted_lines = 0;
  std::vector<std::pair<int, std::uint32_t>> index;
  std::vector<int> steps;
  std::vector<int> totals;
  // The step at which Progress answers 0; -1 matches no step counted from zero, so nothing is
  // cancelled by default.
  int cancel_at = -1;
  // The page the chart is laid out for, as the view's target gives it.
  std::int32_t page_w = 10, page_h = 10;
  int busy = 0;
};

class HourglassTest : public PedigreeTest {
 protected:
  void SetUp() override {
    PedigreeTest::SetUp();
    // A null text is kept as "", since a std::string cannot be built from a null pointer. Each box
    // is answered Cancel.
    set_message_box_answerer([this](HWND, LPCSTR text, LPCSTR, UINT) {
      message_boxes.push_back(text != nullptr ? text : "");
      return IDCANCEL;
    });
    // The listener captures nothing and reaches the fixture through self, the pointer handed over
    // as the last argument.
    set_debug_output_listener(
        [](const char* text, void* self) { static_cast<HourglassTest*>(self)->debug += text; },
        this);
    source_ = TreeSource_New(file_);
    tree_ = Tree_New(source_, &renderer_, 240, 240, 1200);
    // A failure here leaves SetUp and skips the test body, but TearDown still runs, which is why
    // it checks tree_ for null.
    ASSERT_NE(tree_, nullptr);
    tree_->fAncestors = tree_->fDescendants = 1;
  }
  void TearDown() override {
    // Turned off first: a test that stopped at a failed assertion may have left it on, and the
    // setting lives outside the fixture.
    Hrg_FailAllocation(0);
    // The tree goes before the source it was built over. The listener and answerer point at this
    // fixture, so they are removed before it dies, yet late enough to collect what the releases
    // say.
    if (tree_ != nullptr) tree_->Release();
    source_->Release();
    set_debug_output_listener(nullptr, nullptr);
    set_message_box_answerer(nullptr);
    PedigreeTest::TearDown();
  }

  // Fills both maps. A name used twice leads Id to the newer person, while names_ still prints
  // both by that name.
  std::uint32_t Named(const std::string& name, int sex = kSexMale) {
    const std::uint32_t id = Person(sex);
    ids_[name] = id;
    names_[id] = name;
    return id;
  }
  // An unknown name throws, so a misspelt one fails the test instead of passing as person 0.
  std::uint32_t Id(const std::string& name) const { return ids_.at(name); }
  // A marriage of the two named spouses ("" for none), with the named children.
  std::uint32_t Family(const std::string& husband, const std::string& wife,
                       const std::vector<std::string>& children = {}) {
    const std::uint32_t family =
        Couple(husband.empty() ? 0 : Id(husband), wife.empty() ? 0 : Id(wife));
    for (const std::string& child : children) Child(family, Id(child));
    return family;
  }
  int Build(const std::string& root, int anc, int dsc) {
    // Set before the root is given, so that the build uses them.
    tree_->SetGenerationLimits(anc, dsc);
    return tree_->NewRoot(Id(root));
  }

  std::string Name(TreeNode* node) const {
    // Asked first because a continuation box's number is not a person to look up in names_; it is
    // printed as it stands. A person made without Named appears as the bare number, and duplicate
    // 2 of Ann as "Ann#2".
    if (node->IsContinuationBox()) return ">" + std::to_string(node->GetIndividual());
    if (node->IsBlank()) return "?";
    auto it = names_.find(std::uint32_t(node->GetIndividual()));
    std::string name = it != names_.end() ? it->second : std::to_string(node->GetIndividual());
    const std::uint32_t dup = source_->GetDuplicateNumber(node->GetIndividual());
    if (dup != 0) name += "#" + std::to_string(dup);
    return name;
  }
  // "R(F(FF FM) M)": a node with its father and mother in brackets.
  std::string Ancestors(TreeNode* node) const {
    // A missing parent shows as "-" only beside a known one: "R(F -)". With both missing the
    // brackets are left out.
    if (node == nullptr) return "-";
    std::string text = Name(node);
    if (node->GetFather() == nullptr && node->GetMother() == nullptr) return text;
    return text + "(" + Ancestors(node->GetFather()) + " " + Ancestors(node->GetMother()) + ")";
  }
  // "R{C1 C2} +S{C3{D}}": children hanging on the node, then each spouse with its children.
  std::string Descendants(TreeNode* node) const {
    std::string text = Name(node);
    text += Children(node);
    for (int s = 0; s < node->GetNumSpouses(); ++s) {
      // The spouse is written with Name, not Descendants, so the spouse's own further marriages
      // are not followed.
      text += " +" + Name(node->GetSpouse(s)) + Children(node->GetSpouse(s));
    }
    return text;
  }
  // Calls Descendants for each child, which calls back here, so the text nests one pair of braces
  // a generation.
  std::string Children(TreeNode* node) const {
    if (node->GetNumChildren() == 0) return "";
    std::string text = "{";
    for (int i = 0; i < node->GetNumChildren(); ++i) {
      if (i > 0) text += " ";
      text += Descendants(node->GetChild(i));
    }
    return text + "}";
  }
  // Families married at random among founders and their children, loops and all: the people.
  std::vector<std::uint32_t> RandomFamilies(std::mt19937& random, int founders, int rounds) {
    std::vector<std::uint32_t> people;
    // Sexes alternate, starting with a male; at least one founder is needed before any round, as
    // the draws divide by the size of the list.
    for (int i = 0; i < founders; ++i) people.push_back(Person(i % 2 == 0 ? kSexMale : kSexFemale));
    for (int round = 0; round < rounds; ++round) {
      const std::uint32_t h = people[random() % people.size()];
      const std::uint32_t w = people[random() % people.size()];
      // Such a round makes no family, so rounds is an upper limit. The same couple can be drawn
      // again and marry twice.
      if (h == w || Ind_GetSex(file_, h, IND_SEX) != kSexMale ||
          Ind_GetSex(file_, w, IND_SEX) != kSexFemale) {
        continue;
      }
      const std::uint32_t family = Couple(h, w);
      // None to three children, who join the list being drawn from and can later marry relatives,
      // which makes the loops.
      for (int c = int(random() % 4); c > 0; --c) {
        people.push_back(NewChild(family, random() % 2 == 0 ? kSexMale : kSexFemale));
      }
    }
    return people;
  }
  TreeNode* Root() const { return tree_->GetAbsoluteRoot(); }
  // Searches everything collected since SetUp, so one occurrence keeps this true until debug is
  // cleared.
  bool Obnoxious() const { return debug.find("!OBNOXIOUS!DISOBEYED!") != std::string::npos; }

  TreeSource* source_ = nullptr;
  FixedRenderer renderer_;
  Tree* tree_ = nullptr;
  std::map<std::string, std::uint32_t> ids_;
  std::map<std::uint32_t, std::string> names_;
  std::string debug;
  std::vector<std::string> message_boxes;
};

// Visits through a function, for the traversal tests.
class ListStage final : public LayStage {
 public:
  explicit ListStage(std::function<void(TreeNode*)> fn) : LayStage("eList"), fn_(std::move(fn)) {}
  int Run(Tree*, int) override { return 1; }
  // The function has no say in the result, so it cannot stop a walk; a caller that wants each node
  // once has to remember those seen.
  int Visit(Tree*, TreeNode* node, int) override {
    fn_(node);
    return 1;
  }

 private:
  std::function<void(TreeNode*)> fn_;
};
