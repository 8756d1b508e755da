// Start-up of the scrapbook view: the cell, attachment and preview control classes, view kind
// 11 and the format and options dialogs of style set 13.
#pragma once

void ScrapView_Start();
void ScrapView_Stop();
