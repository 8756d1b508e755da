// The attachment list of an individual or a marriage read or written as a whole. Ind_GetAttach
// and Ind_SetAttach walk the list's blocks from its start for each position, so a loop over a
// long list (a scrapbook of thousands of items sorted or shifted) uses these instead.
#pragma once

#include <cstdint>
#include <vector>

struct FamilyFile;

// Every entry in one read, position 1 first.
std::vector<std::uint32_t> Ind_GetAttachAll(FamilyFile* file, std::uint32_t id);
// Stores ids at positions first, first + 1, ... in one write; entries past the count are added
// as Ind_SetAttach adds them (first 0 is taken as 1).
void Ind_SetAttachRun(FamilyFile* file, std::uint32_t id, std::uint32_t first,
                      const std::vector<std::uint32_t>& ids);

// The same for a marriage's list.
std::vector<std::uint32_t> Mrg_GetAttachAll(FamilyFile* file, std::uint32_t mrg);
void Mrg_SetAttachRun(FamilyFile* file, std::uint32_t mrg, std::uint32_t first,
                      const std::vector<std::uint32_t>& ids);
