// The picture layer's start and end: the object storage cache and the imaging library's cache
// come up with the program (Scrapbook_Start, from the program's start-up) and go with it; the
// store's and the checker's object entries and the views' picture calls are filled here.
#pragma once

void Scrapbook_Start();
void Scrapbook_Stop();
