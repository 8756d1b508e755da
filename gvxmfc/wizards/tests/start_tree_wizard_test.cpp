// The start-tree wizard run through its export over a small family kept by recording callbacks,
// as the name-index search fills the record: the names page's enabling and its refusals, the
// births and deaths pages' writing, the search choice, Enter, Up and Down, help by step, Cancel
// asked first, the notice, and a picture of each page.
#include "gvxmfc/wizards/start_tree_wizard.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "gvxmfc/gvxmfc.h"
#include "gvxmfc/wizards/tests/wizard_fixture.h"

namespace {

// The family file behind the callbacks: people by id with their fields, and every call heard.
struct Family {
  // Fields are keyed by the number the callbacks are passed. The name stays out of the map because
  // get_person_text answers kWizIndName from its own member.
  struct Person {
    std::string name;
    int sex = 0;
    std::map<int, std::string> fields;
  };
  std::map<std::uint32_t, Person> people;
  // People made through set_person_name are numbered from 100 in the order of creation, so Ann,
  // John and Mary typed in turn become 100, 101 and 102. Tests that seed people by hand use 7 to
  // 9, well clear of these.
  std::uint32_t next_id = 100;
  // Name, fact and search-choice writes each add a line here. Reads add none, so a test can
  // compare the whole list without caring how often a page refills itself.
  std::vector<std::string> heard;
  bool null_texts = false;  // GetPersonText answers null
  int show_methods = 1;
  // A single buffer serves every answer, so code that held on to one pointer across a second call
  // would see the second text under it.
  std::string shared;  // the text answered last, valid until the next call
};
// Global because the callbacks are plain function pointers and cannot capture a fixture. SetUp
// replaces it before each test.
Family family;

// These are never dereferenced. Their values differ so that a context passed in the wrong place
// fails the comparisons in the callbacks.
void* const kFile = reinterpret_cast<void*>(std::intptr_t{0xF11E});
void* const kFrame = reinterpret_cast<void*>(std::intptr_t{0xF4A3});
void* const kKeys = reinterpret_cast<void*>(std::intptr_t{0xBE75});

const char* get_person_text(void* file, std::uint32_t id, int field) {
  EXPECT_EQ(file, kFile);
  if (family.null_texts) return nullptr;
  // Cleared first so that id 0 or an unknown id answers an empty string and not the text of the
  // call before.
  family.shared.clear();
  if (auto it = family.people.find(id); id != 0 && it != family.people.end()) {
    family.shared = field == kWizIndName ? it->second.name : it->second.fields[field];
  }
  return family.shared.c_str();
}

std::uint32_t count_people(void*) { return static_cast<std::uint32_t>(family.people.size()); }

// Here person is the slot in people, 0 for yourself up to 6, and the slot's id together with the
// name decides what happens. No id and a name creates, an id and an empty name removes, an id and
// the same name may update the sex, and an id and another name renames.
int set_person_name(HWND owner, void* file, void* frame, const char* name, std::uint32_t* people,
                    int person, int sex, void* keys) {
  EXPECT_NE(owner, nullptr);
  EXPECT_EQ(file, kFile);
  EXPECT_EQ(frame, kFrame);
  EXPECT_EQ(keys, kKeys);
  // Logged before the slot is looked at, so a call that ends up changing nothing is still seen by
  // the tests.
  family.heard.push_back("name " + std::to_string(person) + " '" + name + "' sex " +
                         std::to_string(sex));
  // A reference into the caller's array: the new id, or the 0 of a removal, goes back to the
  // wizard this way.
  std::uint32_t& id = people[person];
  if (id == 0 && *name != '\0') {
    id = family.next_id++;
    family.people[id] = Family::Person{name, sex, {}};
  } else if (id != 0 && *name == '\0') {
    family.people.erase(id);
    id = 0;
  } else if (id != 0 && family.people[id].name == name) {
    // Only yourself has a sex the user can choose. The wizard hands it on by repeating the
    // unchanged name, so slot 0 takes the sex in this branch.
    if (person == 0) family.people[id].sex = sex;
  } else if (id != 0) {
    family.people[id].name = name;
  }
  return 1;
}

// Trims as the main program's parser does, and keeps dates in its own wording.
int set_person_fact(HWND, void* file, char* text, std::uint32_t id, int field, void* keys) {
  EXPECT_EQ(file, kFile);
  EXPECT_EQ(keys, kKeys);
  std::string t = text;
  // For a text of blanks alone the search finds nothing and npos erases the whole string. The next
  // line then adds 1 to npos, which wraps to 0, and erases from the start of an empty string.
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  // The trimmed text goes back into the caller's buffer. It is never longer than what came in, so
  // the old length plus the terminator is room enough.
  std::snprintf(text, std::strlen(text) + 1, "%s", t.c_str());
  family.heard.push_back("fact " + std::to_string(id) + " " + std::to_string(field) + " '" + t +
                         "'");
  // A date starting with "about " is stored reworded: "about 1950" becomes "abt 1950". The log
  // line above keeps the typed wording, so the two differ and a test can tell a date read back
  // from the file from one left standing in the box.
  if ((field == kWizIndBirthDate || field == kWizIndDeathDate) && t.rfind("about ", 0) == 0) {
    t = "abt " + t.substr(6);
  }
  family.people[id].fields[field] = t;
  return 1;
}

void set_search_online(void* file, int online) {
  EXPECT_EQ(file, kFile);
  family.heard.push_back("online " + std::to_string(online));
}
void set_search_request(void* file, int value) {
  EXPECT_EQ(file, kFile);
  family.heard.push_back("request " + std::to_string(value));
}
int show_search_methods(void*) { return family.show_methods; }
int read_option(const char*, int) {
  ADD_FAILURE() << "the wizard reads no option";
  return 0;
}

// The value-initialised record has every people slot at 0, meaning nobody is entered yet. Step 1
// is the names page.
StartTreeWizardRec new_file_record() {
  StartTreeWizardRec r{};
  r.step = 1;
  r.ownerWindow = reinterpret_cast<HWND>(std::intptr_t{0x0A11});
  r.fileContext = kFile;
  r.frameContext = kFrame;
  r.nameKeys = kKeys;
  // A marker value the wizard has no use for; a test checks that it comes back unchanged with the
  // rest of the record.
  r.reserved = 0x5EED;
  r.sex = 2;
  r.GetPersonText = get_person_text;
  r.CountPeople = count_people;
  r.SetPersonName = set_person_name;
  r.SetPersonFact = set_person_fact;
  r.SetSearchOnline = set_search_online;
  r.SetSearchRequest = set_search_request;
  r.ShowSearchMethods = show_search_methods;
  r.ReadOption = read_option;
  return r;
}

// The name boxes run in slot order, so kYou + n belongs to people[n]. The births and deaths pages
// use the same numbers for other boxes: on the births page 1114 is your birth date and 1115 your
// birth place, so these constants hold for the names page alone.
constexpr int kYou = 1114, kFather = 1115, kMother = 1116;
constexpr int kHisFather = 1117, kHisMother = 1118, kHerFather = 1119, kHerMother = 1120;

class StartTreeTest : public WizardTest {
 protected:
  void SetUp() override {
    WizardTest::SetUp();
    family = Family{};
  }
  // Index n of the answer is slot n. The parents of slot n sit at 2n + 1 and 2n + 2: yourself
  // opens 1 and 2, your father opens 3 and 4, your mother 5 and 6.
  std::vector<bool> NameBoxesEnabled() const {
    std::vector<bool> out;
    for (int id = kYou; id <= kHerMother; ++id) out.push_back(Enabled(id));
    return out;
  }
  using Steps = std::vector<std::function<void()>>;
  // The steps that type the three names, each box left for the next, then `then`.
  static Steps ThreeNamesThen(Steps then) {
    // The closing Tab takes the focus out of the mother's box, which is what writes her name.
    // Without it the steps that follow would start with two people in the file.
    Steps steps = {
        [] { TypeInto(kYou, "Ann Smith"); },
        [] { TypeInto(kFather, "John Smith"); },
        [] { TypeInto(kMother, "Mary Jones"); },
        [] { Key(VK_TAB); },
    };
    steps.insert(steps.end(), then.begin(), then.end());
    return steps;
  }
  // Both input and result: the wizard takes its starting people from it, and the tests read the
  // ids, sex and step from it once the dialog has returned.
  StartTreeWizardRec rec_ = new_file_record();
};

// Boxes open and close as the text changes, while the file is written when a box loses the focus.
// The enabling is therefore sampled between typing and Tab, to see the first without the second.
TEST_F(StartTreeTest, NamesOpenTheirParentsBoxesAndAreWrittenWhenLeft) {
  std::vector<bool> at_first, after_typing, after_father, after_emptying;
  Script({
      [&] {
        at_first = NameBoxesEnabled();
        SetFocus(Item(kYou));
        Type("Ann Smith");
      },
      [&] {
        after_typing = NameBoxesEnabled();
        Key(VK_TAB);  // leaves the box: Ann is created
      },
      [&] {
        EXPECT_EQ(rec_.people[0], 0u) << "the sheet's copy holds the ids until the end";
        TypeInto(kFather, "John Smith");
      },
      [&] {
        after_father = NameBoxesEnabled();
        Key(VK_TAB);
      },
      // Emptying yourself closes every other box at once, before anything is written.
      [&] { TypeInto(kYou, ""); },
      [&] {
        after_emptying = NameBoxesEnabled();
        Key(VK_TAB);  // refused: your father is entered
      },
      [&] {
        // The refusal puts the stored name back. No call with an empty name reaches the file, as
        // the list of calls below shows.
        EXPECT_EQ(Text(kYou), "Ann Smith");
        EXPECT_TRUE(Enabled(kFather)) << "enabled by the record again";
        Button(IDCANCEL);
      },
  });
  // The dialog answers 1 when it is cancelled and 0 when it is finished.
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
  using V = std::vector<bool>;
  EXPECT_EQ(at_first, (V{true, false, false, false, false, false, false}));
  EXPECT_EQ(after_typing, (V{true, true, true, false, false, false, false}));
  EXPECT_EQ(after_father, (V{true, true, true, true, true, false, false}));
  EXPECT_EQ(after_emptying, (V{true, false, false, false, false, false, false}));
  EXPECT_EQ(family.heard,
            (std::vector<std::string>{"name 0 'Ann Smith' sex 2", "name 1 'John Smith' sex 1",
                                      // Cancel, answered Yes: the sex of yourself
                                      "name 0 'Ann Smith' sex 2"}));
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Genvora: You must delete ancestors first.",
                        "Genvora: Quit tree entry and go to the Family Page?",
                    }));
  EXPECT_EQ(rec_.people[0], 100u) << "the ids made so far reach the caller after Cancel";
  EXPECT_EQ(rec_.people[1], 101u);
  EXPECT_EQ(rec_.reserved, 0x5EEDu);
}

TEST_F(StartTreeTest, ANameIsWrittenOnlyWhenItChangesAndBlanksAreRefused) {
  // Ann, her father and his father are in the file already (the wizard run on a file that has
  // them): the boxes open by the record, though the page does not fill them.
  family.people[7] = Family::Person{"Ann Smith", 2, {}};
  family.people[8] = Family::Person{"John Smith", 1, {}};
  family.people[9] = Family::Person{"Old Smith", 1, {}};
  // Slots 0, 1 and 3 are filled and slot 2, your mother, stays 0. That is why his father's box is
  // open below and her father's is closed.
  rec_.people[0] = 7;
  rec_.people[1] = 8;
  rec_.people[3] = 9;
  std::string father_after_blanks;
  std::vector<bool> boxes_after_emptying;
  Script({
      [&] {
        EXPECT_TRUE(Enabled(kFather));
        EXPECT_TRUE(Enabled(kHisFather));
        EXPECT_FALSE(Enabled(kHerFather));
        TypeInto(kYou, "Ann Smith");  // her own name again: nothing is called
      },
      [&] {
        // 1140 is a gender radio. Moving there makes your own box lose the focus without touching
        // another name box, so the retyped, unchanged name is tried alone.
        SetFocus(Item(1140));
        Next();
      },
      [&] { TypeInto(kYou, "Ann SMITH"); },  // a change of case is a change
      [&] { TypeInto(kFather, "   "); },     // blanks in place of a name: refused
      [&] { TypeInto(kHisFather, ""); },     // (leaves the father's box)
      [&] {
        father_after_blanks = Text(kFather);
        // The order matters: the grandfather has to go first, since emptying John while an
        // ancestor of his is entered would be refused, as in the test above.
        TypeInto(kFather, "");  // removes the grandfather; John has no parent entered now
      },
      [&] {
        boxes_after_emptying = NameBoxesEnabled();
        SetFocus(Item(kYou));  // John is removed
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
  // In turn: the new case of your name, the grandfather's removal, John's removal, and your name
  // again from Cancel. The blanks typed for John left no call.
  EXPECT_EQ(family.heard, (std::vector<std::string>{
                              "name 0 'Ann SMITH' sex 2",
                              "name 3 '' sex 1",
                              "name 1 '' sex 1",
                              "name 0 'Ann SMITH' sex 2",
                          }));
  EXPECT_EQ(boxes_, (std::vector<std::string>{
                        "Genvora: You cannot delete an individual by entering spaces in the "
                        "place of the name.",
                        "Genvora: Quit tree entry and go to the Family Page?",
                    }));
  EXPECT_EQ(father_after_blanks, "John Smith") << "the stored name comes back";
  EXPECT_FALSE(boxes_after_emptying[3]) << "an emptied father closes his parents' boxes";
  EXPECT_EQ(rec_.people[0], 7u);
  EXPECT_EQ(rec_.people[1], 0u);
  EXPECT_EQ(rec_.people[3], 0u);
}

// Three names are the least that Next accepts, and the sex chosen by the radio reaches the file
// only when Next is pressed.
TEST_F(StartTreeTest, NextNeedsThreeNamesAndTakesTheSexOfYourself) {
  std::vector<std::string> heard_before_next;
  Script({
      [&] { TypeInto(kYou, "Ann Smith"); },
      [&] { TypeInto(kFather, "John Smith"); },
      [&] { Button(ID_WIZNEXT); },  // two names: refused
      [&] {
        EXPECT_TRUE(Visible(kYou)) << "the page stays";
        TypeInto(kMother, "Mary Jones");
      },
      [&] { ClickItem(1141); },  // Male
      [&] {
        // Copied just before Next so that what Next itself writes can be counted.
        heard_before_next = family.heard;
        Button(ID_WIZNEXT);
      },
      [&] {
        EXPECT_TRUE(IsWindowVisible(SheetButton(ID_WIZBACK))) << "the births page shows Back";
        EXPECT_EQ(Text(1128), "Ann Smith");
        // The name labels follow the slots too: 1128 is yourself and 1131 is your father's father,
        // who was not entered.
        EXPECT_EQ(Text(1131), "<empty>");
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
  ASSERT_GE(boxes_.size(), 1u);
  EXPECT_EQ(boxes_[0], "Genvora: Please enter at least 3 names.");
  EXPECT_EQ(box_types_[0], static_cast<UINT>(MB_OK | MB_ICONEXCLAMATION));
  // The one extra call is Next's. Cancel on the births page, pressed afterwards, adds nothing,
  // unlike Cancel on the names page.
  EXPECT_EQ(family.heard.size(), heard_before_next.size() + 1);
  EXPECT_EQ(family.heard.back(), "name 0 'Ann Smith' sex 1")
      << "the unchanged name of yourself is handed on with the new sex";
  EXPECT_EQ(family.people[100].sex, 1);
  EXPECT_EQ(rec_.sex, 1u);
  EXPECT_EQ(rec_.step, 2);
}

// A box is written when it loses the focus. A date is first compared with the stored text and
// skipped if equal; a place is written each time.
TEST_F(StartTreeTest, DatesAreComparedFirstAndPlacesAlwaysWritten) {
  Script({
      [&] { TypeInto(kYou, "Ann Smith"); },
      [&] { TypeInto(kFather, "John Smith"); },
      [&] { TypeInto(kMother, "Mary Jones"); },
      [&] { Button(ID_WIZNEXT); },
      [&] {
        // Drops the name calls so that the list compared at the end holds facts alone.
        family.heard.clear();
        EXPECT_TRUE(Enabled(1114)) << "your birth date";
        EXPECT_FALSE(Enabled(1120)) << "no grandfather entered";
        TypeInto(1114, "about 1950");
      },
      [&] { TypeInto(1115, "  Boston "); },
      [&] {
        SetFocus(Item(1114));
        Next();
      },
      [&] {
        EXPECT_EQ(Text(1114), "abt 1950") << "the stored date read back";
        EXPECT_EQ(Text(1115), "Boston");
        SetFocus(Item(1115));  // the date unchanged: not written again
        Next();
      },
      [&] {
        SetFocus(Item(1114));
        Next();
      },  // the place unchanged: written again
      [&] { Button(ID_WIZNEXT); },
      [&] {
        EXPECT_EQ(Item(1114), nullptr) << "the deaths page has no row of yourself";
        EXPECT_EQ(Text(1129), "John Smith");
        // Left with the focus still in the box: it is the press of Back that gets this date
        // written.
        TypeInto(1116, "1990");
      },
      [&] { Button(ID_WIZBACK); },
      [&] {
        EXPECT_EQ(Text(1114), "abt 1950") << "refilled from the file";
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
  // Field 8 is the birth date, 23 the birth place and 9 the death date. The date box is left again
  // holding "abt 1950", equal to the stored text, and gives no second line; the place is left
  // twice and gives two.
  EXPECT_EQ(family.heard, (std::vector<std::string>{
                              "fact 100 8 'about 1950'",
                              "fact 100 23 'Boston'",
                              "fact 100 23 'Boston'",
                              "fact 101 9 '1990'",
                          }));
  EXPECT_EQ(rec_.step, 2) << "Back from the deaths page";
}

TEST_F(StartTreeTest, TheSearchPageRecordsTheChoice) {
  struct Case {
    int show_methods;
    int click;  // 0: nothing; else the control clicked
    std::vector<std::string> heard;
    bool radios_shown;
  };
  // With the radios hidden the wizard still reports the online choice. Clicking 1107 declines the
  // search, so request 0 is sent and no online call is made.
  const Case cases[] = {
      {1, 0, {"online 1", "request 2"}, true},
      {1, 1145, {"online 0", "request 2"}, true},
      {1, 1107, {"request 0"}, true},
      {0, 0, {"online 1", "request 2"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("click " + std::to_string(c.click) + " methods " + std::to_string(c.show_methods));
    // SetUp runs once for the whole test, so each case starts its own family and record. Otherwise
    // ids would go on from 103 and the check for 102 would fail.
    family = Family{};
    family.show_methods = c.show_methods;
    rec_ = new_file_record();
    Script(ThreeNamesThen({
        [&] { Button(ID_WIZNEXT); },
        [&] { Button(ID_WIZNEXT); },
        [&] { Button(ID_WIZNEXT); },
        [&] {
          EXPECT_EQ(Visible(1144), c.radios_shown);
          EXPECT_EQ(Visible(1145), c.radios_shown);
          EXPECT_EQ(Visible(1186), c.radios_shown);
          EXPECT_TRUE(Visible(1107));
          EXPECT_TRUE(Checked(1144) || !c.radios_shown) << "online at first";
          EXPECT_TRUE(Shows(ID_WIZFINISH));
          EXPECT_EQ(TextOf(SheetButton(ID_WIZFINISH)), "&Finish");
          if (c.click != 0) ClickItem(c.click);
          Next();
        },
        [&] {
          // Cleared right before Finish, so what is compared is what Finish alone writes.
          family.heard.clear();
          Button(ID_WIZFINISH);
        },
    }));
    EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 0);
    EXPECT_EQ(family.heard, c.heard);
    EXPECT_EQ(rec_.people[2], 102u) << "the ids reach the caller";
    EXPECT_EQ(rec_.step, 4);
    EXPECT_EQ(boxes_.size(), 0u) << "Finish asks nothing";
  }
}

TEST_F(StartTreeTest, EnterAndDownWalkTheFocusOnAndUpWalksBack) {
  std::vector<int> walked;
  // Notes where the focus is before pressing the key, so each entry of walked shows the effect of
  // the key before it. The key is captured by value because the parameter is gone by the time the
  // step runs.
  const auto at_then = [&](UINT key) {
    return [&, key] {
      walked.push_back(GetDlgCtrlID(GetFocus()));
      Key(key);
    };
  };
  // All three names are entered first so that Next would be accepted. If Enter pressed it, the
  // page would change and the check on kYou would fail. The father's name also opens his father's
  // box, which the walk passes through.
  Script(ThreeNamesThen({
      [&] {
        SetFocus(Item(kYou));
        Next();
      },
      [&] { Key(VK_RETURN); },
      at_then(VK_DOWN),
      at_then(VK_UP),
      at_then(VK_UP),
      at_then(VK_UP),  // wraps round to the last tab stop
      [&] {
        walked.push_back(GetDlgCtrlID(GetFocus()));
        EXPECT_TRUE(Visible(kYou)) << "Enter did not press Next";
        Button(IDCANCEL);
      },
  }));
  KSWizardTreeDialog(main_, &rec_);
  // The boxes in template order (yourself, your father, his father...); the first gender radio
  // is the last tab stop.
  EXPECT_EQ(walked, (std::vector<int>{kFather, kHisFather, kFather, kYou, 1140}));
}

TEST_F(StartTreeTest, HelpFollowsTheStepAndCancelAskedNoKeepsEverything) {
  // One answer for two questions: the first Cancel takes this No, and the second finds the queue
  // empty and gets the fixture's default, Yes.
  answers_ = {IDNO};
  Script({
      [&] {
        EXPECT_TRUE(Shows(IDHELP));
        EXPECT_EQ(TextOf(SheetButton(IDHELP)), "&Help");
        EXPECT_FALSE(IsWindowVisible(SheetButton(ID_WIZBACK)));
        EXPECT_EQ(Text(7501), "20020000");
        // The default stays the hidden OK, whatever default the buttons asked for.
        EXPECT_EQ(SendMessage(Sheet(), DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));
        Button(IDHELP);
      },
      [&] { TypeInto(kYou, "Ann Smith"); }, [&] { TypeInto(kFather, "John Smith"); },
      [&] { TypeInto(kMother, "Mary Jones"); }, [&] { Button(IDCANCEL); },  // answered No
      [&] {
        EXPECT_EQ(Text(kMother), "Mary Jones") << "the page and its texts stay";
        Button(ID_WIZNEXT);
      },
      [&] { Button(IDHELP); }, [&] { Button(ID_WIZNEXT); },
      [&] { SendMessage(Sheet(), WM_HELP, 0, 0); }, [&] { Button(ID_WIZNEXT); },
      [&] { Button(IDHELP); }, [&] { Button(IDCANCEL); },  // answered Yes
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
  Pump();
  // The context rises by 10000 a step, from 20020000 at step 1 to 20050000 at step 4. The third
  // was asked for by WM_HELP and not by the button, and counts the same.
  EXPECT_EQ(HelpAsked(), (std::vector<LPARAM>{20020000, 20030000, 20040000, 20050000}));
  EXPECT_EQ(boxes_.size(), 2u) << "Cancel asked twice";
  EXPECT_EQ(box_types_[0], static_cast<UINT>(MB_YESNO));
}

TEST_F(StartTreeTest, NullAndOverlongTextsFromTheCallbacksAreShownSafely) {
  // Far longer than the 48 characters a label shows. Three people are seeded straight into the
  // record so that Next is accepted without typing.
  family.people[7] = Family::Person{std::string(300, 'N'), 2, {}};
  rec_.people[0] = 7;
  family.people[8] = Family::Person{"Dad", 1, {}};
  family.people[9] = Family::Person{"Mum", 2, {}};
  rec_.people[1] = 8;
  rec_.people[2] = 9;
  Script({
      [&] { Button(ID_WIZNEXT); },
      [&] {
        EXPECT_EQ(Text(1128), std::string(48, 'N')) << "a name is cut at 48";
        // Switched on while the births page is up, so the deaths page is the first to be filled
        // from null answers. Your father has an id, so his label ends up blank and not "<empty>".
        family.null_texts = true;
        Button(ID_WIZNEXT);
      },
      [&] {
        EXPECT_EQ(Text(1129), "");
        EXPECT_EQ(Text(1116), "") << "a null text shows empty";
        Button(IDCANCEL);
      },
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 1);
}

// The notice is a dialog of its own, outside the wizard's record. Its text is copied while it is
// open, since the controls are gone once OK closes it.
TEST_F(StartTreeTest, TheNoticeShowsItsTextAndReturnsOne) {
  std::string text;
  Script({
      [&] {
        text = TextOf(::GetDlgItem(Sheet(), 1178));
        EXPECT_NE(SendDlgItemMessage(Sheet(), 1182, STM_GETIMAGE, IMAGE_BITMAP, 0), 0);
        SavePicture("wizards_png", "start_notice");
        Click(::GetDlgItem(Sheet(), IDOK));
      },
  });
  EXPECT_EQ(KSWizNoSearchDialog(main_), 1);
  EXPECT_EQ(text,
            "You can run a search or use other research features anytime by clicking the "
            "Kithseek icon.");
}

// The pictures are not compared with anything; the test fails on one only if it cannot be saved. A
// grandfather is added so that the later pages have a filled row beyond the parents.
TEST_F(StartTreeTest, EachPageRendersForLookingAt) {
  Script({
      [&] { TypeInto(kYou, "Ann Smith"); },
      [&] { TypeInto(kFather, "John Smith"); },
      [&] { TypeInto(kMother, "Mary Jones"); },
      [&] { TypeInto(kHisFather, "Adam Smith"); },
      [&] {
        // Moves the focus out of the grandfather's box so that he is written and his parents'
        // place in the chart is settled before the first picture.
        SetFocus(Item(kYou));
        Next();
      },
      [&] {
        SavePicture("wizards_png", "start_names");
        Button(ID_WIZNEXT);
      },
      [&] {
        SavePicture("wizards_png", "start_births");
        Button(ID_WIZNEXT);
      },
      [&] {
        SavePicture("wizards_png", "start_deaths");
        Button(ID_WIZNEXT);
      },
      [&] {
        SavePicture("wizards_png", "start_search");
        ClickItem(1107);
      },
      [&] { Button(ID_WIZFINISH); },
  });
  EXPECT_EQ(KSWizardTreeDialog(main_, &rec_), 0);
}

}  // namespace
