// What the check dialog shares with the engine inside this folder.
#pragma once

// Reads the registry settings again (an interactive check starts).
void SpellInternal_ReadSettings();
// The word is not questioned again until the words ignored are cleared.
void SpellInternal_Ignore(const char* word);
void SpellInternal_ClearIgnored();
void SpellInternal_DialogOrigin(int* x, int* y);
