// A user of the contribution road for the tests: agrees to the contribution agreement (or not)
// and fills in and confirms the contact dialog, on the headless display's idle turns, as the
// modal loops wait. A contact dialog that is still open after its OK (an entry was refused) is
// cancelled, so that no test can hang on it.
#pragma once

#include <map>
#include <string>
#include <vector>

struct Contributor {
  bool agree = true;
  // Control id to text; the country by its name in the list.
  std::map<int, std::string> texts;
  std::string country = "U.S.A.";
  bool email_news = true;
  bool postal_mail = false;
  // What was seen: the dialogs' template names in order ("agreement", "contact"), and for each
  // contact dialog cancelled after a refusal, the control that had the focus.
  std::vector<std::string> seen;
  std::vector<int> refused_focus;
};

// A contributor with every required entry filled for the home country.
Contributor Contributor_Complete();
// Answers the dialogs through the idle handler until Contributor_Stop.
void Contributor_Start(Contributor* user);
void Contributor_Stop();
