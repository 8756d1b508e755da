// The scrapbook written as PDF (File > Export View as PDF and message 2093): every page of the
// album as the window lays it out, each cell's frame, number, caption and picture, under the
// page's title. The printed picture pages with their own layouts are the picture page view's.
#pragma once

struct ScrapbookView;

// Non-zero when the file was written.
int Scrapbook_ExportPdf(ScrapbookView* view, const char* path);
