// The hourglass engine's tie to the screen, the printer, the progress box and the book index:
// boxes, continuation boxes, generation row labels and connecting lines are measured and drawn
// through the view framework's chart boxes, captions and footnotes for the view record the
// renderer was made for.
//
// A renderer is built in two steps, as the view builds it: TreeRenderer_New takes the memory and
// TreeRenderer_Construct sets the state in a fixed order: the interface part first, then the
// window and the view, the page size 10 x 10, the clip flag, the index page -1 with no list, and
// last the renderer's own operations (its most-derived part), so that no operation is ever
// reached over a half-set state.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/win/gdi_types.h"
#include "platform/win/types.h"

struct DrawCtx;
struct TreeMeasureContext;
struct ViewState;

// Texts of the string library.
inline constexpr unsigned kStringHrgContinuation = 6608;
inline constexpr unsigned kStringHrgProgress = 270;
inline constexpr unsigned kStringHrgProgressVertical = 264;
inline constexpr unsigned kStringHrgTooLarge = 215;
// The least box and the half-distance of a double line.
inline constexpr std::int32_t kHrgMinBox = 600;
inline constexpr std::int32_t kHrgDoubleLine = 60;
// Progress errors that mean the user stopped the layout.
inline constexpr int kErrHrgCancel = 162;

class iRenderer {
 public:
  virtual ~iRenderer() = default;
  virtual void Release() = 0;
  virtual void GetPageSize(std::int32_t* width, std::int32_t* height) = 0;
  virtual void SetTarget(DrawCtx* dc, std::int32_t pageWidth, std::int32_t pageHeight,
                         const RECT* clip) = 0;
  virtual void MeasureBox(int fContinuation, std::int32_t individualOrPage, std::uint32_t dup,
                          std::uint32_t marriage, std::int32_t* width, std::int32_t* height,
                          int fSiblings, int fRoot) = 0;
  virtual void MeasureContinuation(int fContinuation, std::int32_t individualOrPage,
                                   std::uint32_t dup, std::uint32_t marriage, std::int32_t* width,
                                   std::int32_t* height) = 0;
  virtual void* HitTestBox(int* item, std::int32_t x, std::int32_t y, std::uint32_t individual,
                           std::uint32_t dup, std::uint32_t marriage, std::int32_t boxX,
                           std::int32_t boxY, std::int32_t boxWidth, std::int32_t boxHeight,
                           RECT* itemRect, int fSiblings, int fRoot) = 0;
  virtual void DrawBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage,
                       std::uint32_t dup, std::uint32_t marriage, int generation, int fSelected,
                       int fSingleParents, int highlightedItem, int fSiblings, int fRoot,
                       std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  virtual void DrawPlainBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage,
                            std::uint32_t dup, std::uint32_t marriage, int generation,
                            int fSelected, int fSingleParents, int highlightedItem, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height) = 0;
  virtual void MeasureRowLabel(int generation, std::int32_t* width, std::int32_t* height) = 0;
  virtual void DrawRowLabel(int generation, std::int32_t x, std::int32_t y, std::int32_t width) = 0;
  virtual void AfterDraw() = 0;
  virtual void AfterHitTest() = 0;
  virtual void Hook(int value) = 0;
  virtual void MoveTo(std::int32_t x, std::int32_t y) = 0;
  virtual void LineTo(std::int32_t x, std::int32_t y, int highlighted) = 0;
  virtual void DrawHLine(std::int32_t x1, std::int32_t x2, std::int32_t y, int highlighted) = 0;
  virtual void DrawVLine(std::int32_t x, std::int32_t y1, std::int32_t y2, int highlighted) = 0;
  virtual void BeginIndex() = 0;
  virtual int AddIndexEntry(int page, std::uint32_t individual, int fSiblings) = 0;
  virtual int EndIndex() = 0;
  virtual void BeginProgress() = 0;
  virtual void BeginProgressVertical() = 0;
  virtual void SetProgressRange(int from, int to) = 0;
  virtual int Progress(int step, int total) = 0;
  virtual void EndProgress() = 0;
  virtual void WarnTooLarge(int flag) = 0;
  virtual void SetViewBusy() = 0;
};

// The renderer's state, constructed before the renderer's own operations are in place.
struct TreeRendererFields {
  TreeRendererFields(HWND window, ViewState* view);
  HWND window;
  ViewState* view;
  DrawCtx* dc = nullptr;
  std::int32_t pageWidth = 10;
  std::int32_t pageHeight = 10;
  RECT clip{0, 0, 0, 0};
  int fClip = 0;
  int indexPage = -1;
  int indexCount = 0;
  std::uint32_t* _pindex = nullptr;
  int indexCapacity = 0;
};

class TreeRenderer final : public iRenderer, public TreeRendererFields {
 public:
  TreeRenderer(HWND window, ViewState* view);
  ~TreeRenderer() override;
  TreeRenderer(const TreeRenderer&) = delete;
  TreeRenderer& operator=(const TreeRenderer&) = delete;
  static void* operator new(std::size_t bytes) = delete;
  static void* operator new(std::size_t, void* place) noexcept { return place; }
  static void operator delete(void* block);

  void Release() override;
  void GetPageSize(std::int32_t* width, std::int32_t* height) override;
  void SetTarget(DrawCtx* dc, std::int32_t pageWidth, std::int32_t pageHeight,
                 const RECT* clip) override;
  void MeasureBox(int fContinuation, std::int32_t individualOrPage, std::uint32_t dup,
                  std::uint32_t marriage, std::int32_t* width, std::int32_t* height, int fSiblings,
                  int fRoot) override;
  void MeasureContinuation(int fContinuation, std::int32_t individualOrPage, std::uint32_t dup,
                           std::uint32_t marriage, std::int32_t* width,
                           std::int32_t* height) override;
  void* HitTestBox(int* item, std::int32_t x, std::int32_t y, std::uint32_t individual,
                   std::uint32_t dup, std::uint32_t marriage, std::int32_t boxX, std::int32_t boxY,
                   std::int32_t boxWidth, std::int32_t boxHeight, RECT* itemRect, int fSiblings,
                   int fRoot) override;
  void DrawBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage, std::uint32_t dup,
               std::uint32_t marriage, int generation, int fSelected, int fSingleParents,
               int highlightedItem, int fSiblings, int fRoot, std::int32_t x, std::int32_t y,
               std::int32_t width, std::int32_t height) override;
  void DrawPlainBox(int fContinuation, int fPageCopy, std::int32_t individualOrPage,
                    std::uint32_t dup, std::uint32_t marriage, int generation, int fSelected,
                    int fSingleParents, int highlightedItem, std::int32_t x, std::int32_t y,
                    std::int32_t width, std::int32_t height) override;
  void MeasureRowLabel(int generation, std::int32_t* width, std::int32_t* height) override;
  void DrawRowLabel(int generation, std::int32_t x, std::int32_t y, std::int32_t width) override;
  void AfterDraw() override {}
  void AfterHitTest() override {}
  void Hook(int) override {}
  void MoveTo(std::int32_t x, std::int32_t y) override;
  void LineTo(std::int32_t x, std::int32_t y, int highlighted) override;
  void DrawHLine(std::int32_t x1, std::int32_t x2, std::int32_t y, int highlighted) override;
  void DrawVLine(std::int32_t x, std::int32_t y1, std::int32_t y2, int highlighted) override;
  void BeginIndex() override;
  int AddIndexEntry(int page, std::uint32_t individual, int fSiblings) override;
  int EndIndex() override;
  void BeginProgress() override;
  void BeginProgressVertical() override;
  void SetProgressRange(int from, int to) override;
  int Progress(int step, int total) override;
  void EndProgress() override;
  void WarnTooLarge(int flag) override;
  void SetViewBusy() override;

 private:
  // Hands the pending entries of indexPage to the book.
  void FlushIndex();
  void SelectLinePen(int highlighted);
  // The 1-based page a continuation box names.
  static std::uint32_t ContinuationPage(std::int32_t reference);
  // The drawing pass's context, or the renderer's own measuring one outside a pass.
  DrawCtx* MeasureCtx();

  TreeMeasureContext* measure_ = nullptr;
  // The box sizes measured since the target was last set, by what a box shows. Splitting a
  // chart into pages lays the same boxes out again on every try of every page; one layout pass
  // (between two SetTarget calls) measures each box once. A new target forgets them, so a
  // change of settings or data between passes is measured anew.
  struct MeasureKey {
    std::int32_t individualOrPage;
    std::uint32_t dup;
    std::uint32_t marriage;
    std::uint8_t continuation;
    std::uint8_t siblings;
    bool operator==(const MeasureKey&) const = default;
  };
  struct MeasureKeyHash {
    std::size_t operator()(const MeasureKey& k) const {
      std::uint64_t h = std::uint32_t(k.individualOrPage);
      h = h * 0x9E3779B97F4A7C15ull ^ k.dup;
      h = h * 0x9E3779B97F4A7C15ull ^ k.marriage;
      h = h * 0x9E3779B97F4A7C15ull ^ (std::uint64_t(k.continuation) << 1 | k.siblings);
      return std::size_t(h ^ (h >> 29));
    }
  };
  std::unordered_map<MeasureKey, SIZE, MeasureKeyHash> measured_;
  // Progress boxes opened and not yet closed.
  int progressOpen_ = 0;
};

// The memory of a renderer, from the engine's heap; null on a shortage ("eNew").
void* TreeRenderer_Allocate();
// Constructs a renderer in memory from TreeRenderer_Allocate.
TreeRenderer* TreeRenderer_Construct(void* renderer, HWND window, ViewState* view);
// Both steps; null with "eNew" reported when memory is short.
TreeRenderer* TreeRenderer_New(HWND window, ViewState* view);
