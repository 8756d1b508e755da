// Start-up of the scrapbook view: the cell, attachment and preview control classes, view kind
// 11, the picture page (kind 12), the slide show (kind 20) and the format and options dialogs of
// style set 13.
#pragma once

void ScrapView_Start();
void ScrapView_Stop();
