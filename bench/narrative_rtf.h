// The RTF of a narrative report of the generated 100,000-person file, for the rich-text
// benchmarks: the people's names, sexes, years and places written the way the narrative reports
// write them (a page mark and a page break every 20 people, index keys for every person, bold
// names, a heading style, tabs, accented names as hex escapes, characters outside the code page
// as \u), to about `target` bytes. About 5 KB make a page.
#pragma once

#include <cstddef>
#include <string>

std::string NarrativeRtf(std::size_t target);
