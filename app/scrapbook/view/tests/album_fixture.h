// What the tests of the scrapbook's printed pages and slide show share: the program's real main
// frame with its real views, and the scrapbook of individual 1 (or of marriage 1) holding
// pictures of one solid colour each, with their captions, categories, object types and
// printed-scrapbook marks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/records/fact_entry.h"
#include "app/records/family_links.h"
#include "app/records/ind_links.h"
#include "app/records/marriage.h"
#include "app/scrapbook/pic_insert.h"
#include "app/shell/frame/frame_state.h"
#include "app/shell/view_kind_ids.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/undo_steps.h"
#include "app/views/tests/support/dialog_script.h"
#include "app/views/tests/support/view_frame_fixture.h"
#include "platform/imaging/encode.h"
#include "platform/imaging/image.h"
#include "wrapper/g32.h"

inline std::string SolidPng(std::uint32_t w, std::uint32_t h, std::uint32_t rgb) {
  gvx::imaging::Image image;
  image.width = w;
  image.height = h;
  image.bits = 24;
  image.pixels.assign(static_cast<std::size_t>(w) * h, 0xFF000000u | rgb);
  const std::vector<unsigned char> bytes = gvx::imaging::EncodePng(image);
  return std::string(bytes.begin(), bytes.end());
}

struct AlbumItem {
  std::string caption;
  std::uint32_t rgb;
  std::string category;
  std::uint16_t type = 3;
  bool printed = true;
};

class AlbumFixture : public ViewFrameFixture {
 protected:
  std::vector<int> RealPages() const override { return {kViewKindFamilyPage}; }
  void TearDown() override {
    FrameFixture::TearDown();
    Draw_Term();
    G32_Uninitialize();
  }

  FamilyFile* File() { return State().current.file; }
  StyleSet Set13() { return Style_GetSet(File(), 13); }

  // The file with two people and their marriage, the items in album order.
  std::vector<std::uint32_t> Album(const std::vector<AlbumItem>& items, bool marriage = false) {
    MakeFile(Path("album.gvx"), 2, 1);
    OpenFile(Path("album.gvx"));
    FamilyFile* file = File();
    Undo_Begin(file, 0);
    couple_ = Ind_GetPreferredMarriage(file, 1);
    std::vector<std::uint32_t> made;
    for (const AlbumItem& it : items) made.push_back(AddItem(it, marriage, 1));
    Undo_Begin(file, 0);
    return made;
  }

  // One more picture at the end of the album of `individual` (or of the marriage).
  std::uint32_t AddItem(const AlbumItem& it, bool marriage, std::uint32_t individual) {
    FamilyFile* file = File();
    std::string name = "p";
    name += std::to_string(pictures_made_);
    name += ".png";
    const std::string path = Path(name);
    std::ofstream(path, std::ios::binary)
        << SolidPng(60 + 10 * static_cast<std::uint32_t>(pictures_made_), 40, it.rgb);
    ++pictures_made_;
    const std::uint32_t a = Pic_InsertFromFile(file, path.c_str(), 0);
    std::string caption = it.caption;
    Rec_SetFieldFromText(file, a, ATTCH_CAPTION, caption.data(), nullptr, 0);
    if (!it.category.empty()) {
      std::string category = it.category;
      Rec_SetFieldFromText(file, a, ATTCH_CATEGORY, category.data(), nullptr, 0);
    }
    Attch_SetObjType(file, a, ATTCH_OBJ_TYPE, it.type);
    Attch_SetFlag(file, a, ATTCH_IN_SCRAPBOOK, it.printed ? 1 : 0);
    Place(a, marriage, individual);
    return a;
  }

  // The attachment put at the end of the album.
  void Place(std::uint32_t a, bool marriage = false, std::uint32_t individual = 1) {
    FamilyFile* file = File();
    if (marriage) {
      const std::uint32_t p =
          std::max(Mrg_GetAttachCount(file, couple_) + 1, kAttachFirstScrapbook);
      Attch_SetMrgOwner(file, a, ATTCH_MRG_OWNER, couple_);
      Mrg_SetAttach(file, couple_, MRG_ATTCHS, p, a);
    } else {
      const std::uint32_t p =
          std::max(Ind_GetAttachCount(file, individual) + 1, kAttachFirstScrapbook);
      Attch_SetIndOwner(file, a, ATTCH_IND_OWNER, individual);
      Ind_SetAttach(file, individual, IND_ATTCHS, p, a);
    }
  }

  // The bounding box, in pixels of a page rendered at dpi, of each colour (-1s when
  // absent).
  std::vector<RECT> ColourBoxes(const std::string& pdf, int page, int dpi,
                                const std::vector<std::uint32_t>& colours) {
    const std::string base = Path("probe");
    const std::string n = std::to_string(page);
    CommandOutput("pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
                  " -singlefile '" + pdf + "' '" + base + "'");
    std::string list;
    for (const std::uint32_t c : colours) list += std::to_string(c) + " ";
    const std::string out = CommandOutput(
        "/usr/bin/python3 -c \"import sys\n"
        "d = open(sys.argv[1], 'rb').read().split(b'\\n', 3)\n"
        "w, h = map(int, d[1].split()); px = d[3]\n"
        "for c in map(int, sys.argv[2:]):\n"
        "  r, g, b = c >> 16, (c >> 8) & 255, c & 255; xs = []; ys = []\n"
        "  for y in range(h):\n"
        "    row = px[3 * w * y: 3 * w * (y + 1)]\n"
        "    for x in range(w):\n"
        "      p = row[3 * x: 3 * x + 3]\n"
        "      if abs(p[0] - r) + abs(p[1] - g) + abs(p[2] - b) < 30: xs.append(x); ys.append(y)\n"
        "  print(min(xs, default=-1), min(ys, default=-1), max(xs, default=-1), max(ys, "
        "default=-1))\" '" +
        base + ".ppm' " + list);
    std::istringstream in(out);
    std::vector<RECT> boxes;
    for (std::size_t k = 0; k < colours.size(); ++k) {
      RECT r{-1, -1, -1, -1};
      in >> r.left >> r.top >> r.right >> r.bottom;
      boxes.push_back(r);
    }
    return boxes;
  }

  // The marriage of individuals 1 and 2.
  std::uint32_t couple_ = 0;
  std::size_t pictures_made_ = 0;
};
