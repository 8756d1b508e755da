// Start-up of the book layout: joins the book drivers to the tree layouts that call them.
#pragma once

// Installs the ancestor layout's book hooks (keeping its other hooks) and the descendant view's
// book builder. Called from gvx's main before WinMain; tests call it too.
void TreePages_Start();
// Takes them out again (the layout lays a book out as one chart).
void TreePages_Stop();
