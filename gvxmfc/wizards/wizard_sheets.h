// The wizards the exports run: the start-tree wizard with its notice, and the three home-page
// wizards.
#pragma once

#include "gvxmfc/wizards/home_page_wizards.h"
#include "gvxmfc/wizards/start_tree_wizard.h"
