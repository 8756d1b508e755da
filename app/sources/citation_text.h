// A citation as text in the field-text formats: what reports, sorting and older-format copies
// read for "the text of citation n" of a fact value (the data layer's Citation_Text, through
// Fact_Text): the citation's footnote (Citation_ComposeText) narrowed to the code page.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;

// Citation n (from 1) of value value_index of the field code of an individual (marriage 0) or a
// marriage (marriage 1), narrowed into out (size bytes with the terminator, cut to fit); empty
// when there is no such citation. format is the field-text format word: its footnote mode and
// options pass to the footnote builder.
void Citation_FieldText(FamilyFile* file, std::uint32_t record, int marriage, unsigned code,
                        std::uint32_t n, std::uint32_t value_index, std::uint32_t format, char* out,
                        std::size_t size);
