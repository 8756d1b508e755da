// Tree templates: crafted template files read, listed and applied to the view's property set of
// a generated family file, and the background picture dialog. A double of the scrapbook's picture
// services puts an empty picture attachment into the file for every picture file.
#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/names/style_access.h"
#include "app/shell/frame/frame_state.h"
#include "app/store/attachment.h"
#include "app/store/field_table.h"
#include "app/store/style_keys.h"
#include "app/store/undo_steps.h"
#include "app/trees/settings/background_picture.h"
#include "app/trees/settings/settings_internal.h"
#include "app/trees/settings/template_file.h"
#include "app/trees/settings/tests/support/settings_fixture.h"
#include "app/views/window/view_cmd.h"
#include "platform/win/dialog.h"
#include "platform/win/gdi_types.h"
#include "platform/win/list_box.h"
#include "platform/win/message_queue.h"
#include "platform/win/up_down.h"
#include "platform/win/window.h"

namespace {

// These are the keys as a template record carries them. The number of a text record stays under
// kTextKey itself, while the text and the font are read back below under the same key with further
// bits set.
constexpr StyleKey kRealKey = 0x12800;
constexpr StyleKey kTextKey = 0x13000;
constexpr StyleKey kFontKey = 0x14000;
constexpr StyleKey kFanOnlyKey = 0x13800;

// A template file as bytes, built record by record.
struct Bytes {
  std::vector<unsigned char> data;
  // Least significant byte first, whatever the host's own order: 0x12800 goes out as 00 28 01 00.
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) data.push_back(static_cast<unsigned char>(v >> (8 * i)));
  }
  // Pads or cuts the text to exactly size bytes, as the cells have a fixed width. With terminated
  // false the padding is 'x', so a cell whose text holds no zero byte has none at all.
  void field(const std::string& text, std::size_t size, bool terminated = true) {
    std::string cell = text;
    cell.resize(size, terminated ? '\0' : 'x');
    data.insert(data.end(), cell.begin(), cell.end());
  }
  // The mask is the set of view kinds the template is meant for, in the bits of Template_KindMask.
  // It returns the object itself so that records can be chained on in file order.
  Bytes& header(std::uint32_t mask, const std::string& name) {
    u32(0);
    u32(mask);
    field(name, kTemplateNameSize);
    return *this;
  }
  // Each record has the same length whatever its type: six words of four bytes, then the text
  // cell. Values a type has no use for still have to be written, or the records behind it would
  // shift.
  Bytes& record(std::uint32_t mask, std::uint32_t key, std::uint32_t type, std::uint32_t first,
                std::uint32_t second, float real, const std::string& text, bool terminated = true) {
    u32(mask);
    u32(key);
    u32(type);
    u32(first);
    u32(second);
    // The bit pattern of the float is stored, not its value turned into an integer: 1.5f goes out
    // as 0x3FC00000, where a plain conversion would leave 1.
    u32(std::bit_cast<std::uint32_t>(real));
    field(text, kTemplateTextSize, terminated);
    return *this;
  }
  Bytes& end() { return record(0, 0, kTemplateEnd, 0, 0, 0, ""); }
};

// The header mask 1 | 8 offers the template to view kinds 3 and 4. The records of mask 1 are for
// kind 3, which the tests apply; the last one, of mask 2, is for kind 47 and must have no effect
// there.
Bytes good_template(const std::string& name) {
  Bytes b;
  b.header(1 | 8, name)
      .record(1, kStyleKeyZoom, 2, 0, 42, 0, "")
      .record(1, kRealKey, kTemplateReal, 0, 0, 1.5f, "")
      .record(1, kTextKey, kTemplateNumberAndText, 0, 7, 0, "Heading")
      .record(1, kFontKey, kTemplateFont, 700, 14, 3, "Serif")
      .record(1, 0, kTemplateBackground, 1, 30, 1.0f, "paper.png")
      .record(2, kFanOnlyKey, 2, 0, 9, 0, "")
      .end();
  return b;
}

// Lives outside the fixture because insert_double is a free function. SetUp empties it, so that
// the names of one test don't show up in the next.
std::vector<std::string> inserted;

// Puts a real attachment into the file and returns its id, so the caller can store and flag it
// like any other picture. The folder is dropped from the recorded name to keep the expected values
// free of the test's own path.
std::uint32_t insert_double(FamilyFile* file, const char* path, HWND, int) {
  inserted.push_back(std::filesystem::path(path).filename().string());
  return Attch_New(file, 0);
}

std::uint32_t chosen_picture = 0;
// Stands for a user who picks a picture. The attachment is in the file as soon as this returns,
// before the dialog is closed by OK or Cancel, and its id is kept for the test to look up
// afterwards.
std::uint32_t choose_double(FamilyFile* file, HWND) {
  chosen_picture = Attch_New(file, 0);
  return chosen_picture;
}

// Gives each test a template folder of its own and replaces the two picture services. Both are
// settings outside the fixture object, so TearDown has to reset them before the frame goes.
class Templates : public SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    folder_ = Path("Templates");
    std::filesystem::create_directories(folder_);
    Template_UseFolder(folder_);
    Picture_Services().InsertFromFile = insert_double;
    Picture_Services().OpenFile = choose_double;
    inserted.clear();
    chosen_picture = 0;
    // The picture that good_template names. Its content is no image, which is enough here because
    // insert_double never opens the file.
    std::ofstream(folder_ + "/paper.png") << "picture";
  }
  void TearDown() override {
    Template_UseFolder("");
    Picture_Services() = PictureServices{};
    SettingsTest::TearDown();
  }
  // Binary mode keeps a byte of value 10 from being widened to a line break of two. The stream
  // closes on return, so the file is complete when the dialog reads it, and a second write under
  // the same name replaces the first.
  void Write(const std::string& file, const Bytes& b) {
    std::ofstream out(folder_ + "/" + file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data.data()), std::streamsize(b.data.size()));
  }
  std::string Text(StyleKey key) {
    char buffer[300] = {};
    Style_GetString(File(), Props(1), 0, 0, key, buffer, sizeof buffer);
    return buffer;
  }
  // Opens the dialog on the ancestor tree's set, picks the entry of that name and applies it.
  int Apply(const std::string& name, std::function<void(HWND)> then = nullptr) {
    // The answer is queued before the dialog is opened, because the modal call returns only once
    // the dialog is closed. A template that is applied closes it; after a refusal it stays up, and
    // then has to close it.
    Then("Family Tree Templates", [name, then](HWND d) {
      HWND list = GetDlgItem(d, 1000);
      // The search starts at -1, so it covers the whole list, and it takes only an entry of the
      // full name. It gives a negative value when there is none.
      const auto at =
          SendMessage(list, LB_FINDSTRINGEXACT, WPARAM(-1), reinterpret_cast<LPARAM>(name.c_str()));
      ASSERT_GE(at, 0) << name;
      EXPECT_FALSE(Enabled(d, 1001));
      SendMessage(list, LB_SETCURSEL, WPARAM(at), 0);
      // LB_SETCURSEL sends no notification to the parent, so the one a user's click would cause is
      // sent by hand. The dialog enables button 1001 in response to it.
      SendMessage(d, WM_COMMAND, MAKEWPARAM(1000, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
      EXPECT_TRUE(Enabled(d, 1001));
      Click(d, 1001);
      if (then) then(d);
    });
    // Style set 1 goes with view kind 3, whose template mask is 1.
    return TreeTemplate_Dialog(frame_, Props(1), 3, &State().current);
  }
  std::string folder_;
};

TEST_F(Templates, AGoodTemplateSetsExactlyItsPropertiesForTheViewsKind) {
  Write("tmplGood.gvt", good_template("Parchment"));
  // A value other than the 9 in the template's record, so that a skipped record (5 stays) can be
  // told from an applied one.
  Put(1, kFanOnlyKey, 5);
  ASSERT_EQ(Apply("Parchment"), 1);
  EXPECT_EQ(Undo_GetOp(File()), 94);
  EXPECT_EQ(Get(1, kStyleKeyZoom), 42u);
  EXPECT_EQ(Style_GetFloat(File(), Props(1), 0, 0, kRealKey), 1.5f);
  EXPECT_EQ(Get(1, kTextKey), 7u);
  // The bits are joined, not added: 0x13000 | 0x3A000 is 0x3B000. The number 7 of the same record
  // is under the plain key.
  EXPECT_EQ(Text(kTextKey | 0x3A000), "Heading");
  LOGFONT font{};
  Style_GetFont(File(), Props(1), 0, 0, kFontKey | 0x2800, &font);
  EXPECT_STREQ(font.lfFaceName, "Serif");
  EXPECT_EQ(font.lfWeight, 700);
  EXPECT_EQ(font.lfHeight, 14);
  // The record's real value 3 carries the style as bits, and it turns on both italic and
  // underline.
  EXPECT_EQ(font.lfItalic, 1);
  EXPECT_EQ(font.lfUnderline, 1);
  // The background picture from the template folder.
  ASSERT_EQ(inserted, std::vector<std::string>{"paper.png"});
  const std::uint32_t picture = Get(1, kStyleKeyBgPicture);
  ASSERT_NE(picture, 0u);
  EXPECT_NE(Attch_TestFlag(File(), picture, ATTCH_IS_PICCAPT), 0);
  EXPECT_EQ(Get(1, kStyleKeyBgShow), 1u);
  EXPECT_EQ(Get(1, kStyleKeyBgTiled), 1u);
  EXPECT_EQ(Get(1, kStyleKeyBgResize), 1u);
  EXPECT_EQ(Get(1, kStyleKeyBgFade), 30u);
  EXPECT_EQ(Get(1, 0x49000), 8u);
  // A record for the fan charts alone is passed over.
  EXPECT_EQ(Get(1, kFanOnlyKey), 5u);
}

// The template holds no title, yet applying it empties the title: the set is cleared first and not
// merely overlaid. That clearing and the new values have to be one step, so that a single undo
// brings back both the title and the zoom of 3.
TEST_F(Templates, OneUndoPutsThePropertySetBackAsItWas) {
  Write("tmplGood.gvt", good_template("Parchment"));
  Style_SetString(File(), Props(1), 0, 0, kStyleKeyTitleIndividual, "My own title");
  Put(1, kStyleKeyZoom, 3);
  ASSERT_EQ(Apply("Parchment"), 1);
  EXPECT_EQ(Text(kStyleKeyTitleIndividual), "");
  Undo_Toggle(File());
  EXPECT_EQ(Text(kStyleKeyTitleIndividual), "My own title");
  EXPECT_EQ(Get(1, kStyleKeyZoom), 3u);
  EXPECT_EQ(Get(1, kStyleKeyBgPicture), 0u);
}

struct BadCase {
  const char* what;
  Bytes bytes;
};

TEST_F(Templates, ADamagedTemplateChangesNothingAndSaysSo) {
  Bytes truncated = good_template("Damaged");
  // The loss is at the end, so the header still yields a name and the entry is listed. The damage
  // comes to light only when the template is applied.
  truncated.data.resize(truncated.data.size() - 100);
  Bytes no_end;
  no_end.header(1, "Damaged").record(1, kStyleKeyZoom, 2, 0, 42, 0, "");
  Bytes open_text;
  open_text.header(1, "Damaged").record(1, kTextKey, 8, 0, 1, 0, "Heading", false).end();
  // The zoom record ahead of the bad picture is valid. Its 42 must not get through either, which
  // is why the zoom is compared with 3 after each case.
  Bytes parent;
  parent.header(1, "Damaged")
      .record(1, kStyleKeyZoom, 2, 0, 42, 0, "")
      .record(1, 0, kTemplateBackground, 0, 50, 0, "../paper.png")
      .end();
  Bytes absolute;
  absolute.header(1, "Damaged").record(1, 0x15000, kTemplatePicture, 0, 0, 0, "/etc/passwd").end();
  const BadCase cases[] = {{"cut short", truncated},
                           {"no end record", no_end},
                           {"unterminated text", open_text},
                           {"picture outside the folder", parent},
                           {"picture by absolute path", absolute}};
  // The frame and the file live on through all cases, so the title, the zoom and the list of
  // messages are set afresh on every pass.
  for (const BadCase& c : cases) {
    SCOPED_TRACE(c.what);
    Write("tmplBad.gvt", c.bytes);
    Style_SetString(File(), Props(1), 0, 0, kStyleKeyTitleIndividual, "My own title");
    Put(1, kStyleKeyZoom, 3);
    boxes_.clear();
    // The refusal leaves the dialog open with its message already recorded, so the answer checks
    // the text and then cancels, which gives the result 0.
    EXPECT_EQ(Apply("Damaged",
                    [this](HWND d) {
                      ASSERT_EQ(boxes_.size(), 1u);
                      EXPECT_NE(boxes_[0].find("Nothing was changed"), std::string::npos);
                      Click(d, IDCANCEL);
                    }),
              0);
    EXPECT_EQ(Text(kStyleKeyTitleIndividual), "My own title");
    EXPECT_EQ(Get(1, kStyleKeyZoom), 3u);
    EXPECT_TRUE(inserted.empty());
  }
}

TEST_F(Templates, TheListedEntryIsTheFileApplied) {
  // Two names alike in their first five letters: each entry applies its own file.
  Bytes first;
  first.header(1, "My Tree 1").record(1, kStyleKeyZoom, 2, 0, 1, 0, "").end();
  Bytes second;
  second.header(1, "My Tree 2").record(1, kStyleKeyZoom, 2, 0, 2, 0, "").end();
  Bytes fan;
  // Mask 2 shares no bit with the mask 1 of view kind 3, so this template is left out of the list.
  fan.header(2, "Fan only").end();
  // Files are picked by the start of their name without regard to case: TMPLone.GVT is listed,
  // while other.gvt is not, though its content is a good template.
  Write("TMPLone.GVT", first);
  Write("tmpltwo.gvt", second);
  Write("tmplfan.gvt", fan);
  Write("other.gvt", second);
  const std::vector<TemplateEntry> listed = Template_List(folder_, Template_KindMask(3));
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0].name, "My Tree 1");
  EXPECT_EQ(listed[1].name, "My Tree 2");
  // The second entry is applied first, so a lookup that settled for the first similar name would
  // store 1 here.
  ASSERT_EQ(Apply("My Tree 2"), 1);
  EXPECT_EQ(Get(1, kStyleKeyZoom), 2u);
  ASSERT_EQ(Apply("My Tree 1"), 1);
  EXPECT_EQ(Get(1, kStyleKeyZoom), 1u);
}

TEST_F(Templates, WithoutTemplatesTheDialogSaysSoAndAMissingPictureIsPassedOver) {
  Then("Family Tree Templates", [this](HWND d) {
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("No tree templates"), std::string::npos);
    EXPECT_EQ(SendDlgItemMessage(d, 1000, LB_GETCOUNT, 0, 0), 0);
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(TreeTemplate_Dialog(frame_, Props(1), 3, &State().current), 0);

  Bytes missing;
  // The picture record comes before the zoom, so the 6 read back shows that the rest of the
  // template is still applied. A picture that can't be found is skipped, whereas one outside the
  // folder makes the whole template fail.
  missing.header(1, "Missing picture")
      .record(1, 0, kTemplateBackground, 0, 50, 0, "gone.png")
      .record(1, kStyleKeyZoom, 2, 0, 6, 0, "")
      .end();
  Write("tmplmissing.gvt", missing);
  boxes_.clear();
  ASSERT_EQ(Apply("Missing picture"), 1);
  EXPECT_TRUE(inserted.empty());
  EXPECT_EQ(Get(1, kStyleKeyBgPicture), 0u);
  EXPECT_EQ(Get(1, kStyleKeyZoom), 6u);
}

TEST_F(Templates, TheViewKindsMasks) {
  // Kinds 49 and 50 share the bit 64. Kind 9 gets 0, which overlaps no template's mask.
  const std::pair<int, std::uint32_t> cases[] = {{3, 1},   {47, 2},  {54, 4},  {4, 8},    {48, 16},
                                                 {51, 32}, {49, 64}, {50, 64}, {55, 128}, {9, 0}};
  for (const auto& [kind, mask] : cases) EXPECT_EQ(Template_KindMask(kind), mask) << kind;
}

TEST_F(Templates, TheMenuCommandsReachTheTemplateAndBackgroundDialogs) {
  Write("tmplGood.gvt", good_template("Parchment"));
  Show(3);
  Then("Family Tree Templates", [](HWND d) { Click(d, IDCANCEL); });
  ViewCommand(kViewCmdTemplates);
  Then("Background Picture", [](HWND d) { Click(d, IDCANCEL); });
  ViewCommand(kViewCmdBackground);
}

// ---- The background picture ----

using Background = Templates;

TEST_F(Background, ThePositionChoicesFollowTheDisplayCheck) {
  Then("Background Picture", [](HWND d) {
    EXPECT_FALSE(On(d, 1001));
    EXPECT_FALSE(Enabled(d, 1004));
    EXPECT_FALSE(Enabled(d, 1005));
    EXPECT_FALSE(Enabled(d, 1006));
    Click(d, 1001);
    EXPECT_TRUE(Enabled(d, 1004));
    EXPECT_TRUE(Enabled(d, 1006));
    Click(d, 1005);  // tiled
    EXPECT_FALSE(Enabled(d, 1006));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(BgPicture_Dialog(frame_, nullptr, Props(1), &State().current), 0);
}

// One answer goes through three attempts at OK, as a refused OK leaves the dialog open. The first
// refusal also takes the display check off again, so the last OK can store the fade of 100, the
// highest value tried, with no picture shown.
TEST_F(Background, ShowingWithoutAPictureAndABadFadeAreRefused) {
  Then("Background Picture", [this](HWND d) {
    Click(d, 1001);
    Click(d, IDOK);
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find("choose a picture"), std::string::npos);
    EXPECT_FALSE(On(d, 1001));
    Type(d, 1007, "150");
    Click(d, IDOK);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_NE(boxes_[1].find("fade"), std::string::npos);
    Type(d, 1007, "100");
    Click(d, IDOK);
  });
  EXPECT_EQ(BgPicture_Dialog(frame_, nullptr, Props(1), &State().current), 1);
  EXPECT_EQ(Get(1, kStyleKeyBgFade), 100u);
  EXPECT_EQ(Get(1, kStyleKeyBgShow), 0u);
}

TEST_F(Background, AChosenPictureIsKeptOnOkAndTakenOutOnCancel) {
  Then("Background Picture", [](HWND d) {
    // Choosing a picture turns the display check on by itself. Cancel then has to delete the
    // attachment the service has already put into the file, or it would stay there with nothing
    // using it.
    Click(d, 1003);
    EXPECT_TRUE(On(d, 1001));
    Click(d, IDCANCEL);
  });
  EXPECT_EQ(BgPicture_Dialog(frame_, nullptr, Props(1), &State().current), 0);
  ASSERT_NE(chosen_picture, 0u);
  EXPECT_FALSE(Attch_IsAttch(File(), chosen_picture));
  EXPECT_EQ(Get(1, kStyleKeyBgPicture), 0u);

  Then("Background Picture", [](HWND d) {
    Click(d, 1003);
    Click(d, 1005);
    Type(d, 1007, "20");
    Click(d, IDOK);
  });
  // The second choice made a new attachment, so chosen_picture now holds another one than the
  // cancelled run's, and it must still exist after OK.
  EXPECT_EQ(BgPicture_Dialog(frame_, nullptr, Props(1), &State().current), 1);
  EXPECT_EQ(Undo_GetOp(File()), 79);
  ASSERT_TRUE(Attch_IsAttch(File(), chosen_picture));
  EXPECT_NE(Attch_TestFlag(File(), chosen_picture, ATTCH_IS_PICCAPT), 0);
  EXPECT_EQ(Get(1, kStyleKeyBgPicture), chosen_picture);
  EXPECT_EQ(Get(1, kStyleKeyBgShow), 1u);
  EXPECT_EQ(Get(1, kStyleKeyBgTiled), 1u);
  EXPECT_EQ(Get(1, kStyleKeyBgFade), 20u);
}

}  // namespace
