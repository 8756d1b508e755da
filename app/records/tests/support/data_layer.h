// The data layer started the way gvx starts it, for every data-layer fixture: the settings, the
// string library (the build's data folder holds its pack, so that new files get the labels and
// texts the program gives them), Data_Start, then the locale with the keyword tables and dates.
// Idempotent, like each step.
#pragma once

void StartDataLayer();
