// Family queries and bulk edits: questions that combine the family links with field values
// (where a person's mail goes, whether two people share an address, which salutation fits, who
// is ancestor number n, whether two people may be offered as duplicates and which person looks
// like a duplicate of another), and the deletion of every individual carrying a yes/no mark with
// the repair of the families they leave behind.
#pragma once

#include <cstddef>
#include <cstdint>

struct FamilyFile;
// The find dialog's state the duplicate finder and the deletion keep informed (opaque here).
struct SearchContext;

constexpr unsigned kSalutationMarriedMan = 0;
constexpr unsigned kSalutationMan = 1;
constexpr unsigned kSalutationBoy = 2;
constexpr unsigned kSalutationMarriedWoman = 3;
constexpr unsigned kSalutationWoman = 4;
constexpr unsigned kSalutationGirl = 5;
constexpr int kDefaultChildAgeLimit = 18;
constexpr int kStringDeletingMarked = 6215;
// Raised by the find state when a search cannot be made; two candidates are then no duplicates.
constexpr int kErrNoSearch = 427;
constexpr std::uint32_t kMaxSharedMarriages = 100;

// Any of the address fields (street 1 and 2, city, state, postal code, country, phone; with
// with_email the e-mail too) has text.
bool Ind_HasAddress(FamilyFile* file, std::uint32_t individual, int with_email);
// The person whose address applies: the individual with an address; else (unless its birth is
// private) the spouse of its last marriage when that marriage's status is 3 or 4, the mother,
// the father, the first of them with an address; else the individual with *none_found 1.
std::uint32_t Ind_FindAddressOwner(FamilyFile* file, std::uint32_t individual, int* none_found,
                                   int with_email);
bool Ind_IsPrivateBirth(FamilyFile* file, std::uint32_t individual);
bool Ind_SameAddress(FamilyFile* file, std::uint32_t a, std::uint32_t b);
// False when MRG_STATUS is 3 or 4.
bool Mrg_StatusNotNorO(FamilyFile* file, std::uint32_t marriage);
// The title, or the salutation that fits, in the shared fact-text buffer.
char* Ind_TitleText(FamilyFile* file, std::uint32_t individual, std::uint32_t marriage,
                    int second_form);
// Ancestor number n (1 the individual, 2n the father and 2n + 1 the mother of ancestor n), 0
// when the path breaks.
std::uint32_t Ind_WalkAncestorPath(FamilyFile* file, std::uint32_t individual, std::uint32_t n,
                                   int natural_only);
bool Ind_HasSiblings(FamilyFile* file, std::uint32_t individual);

bool Ind_CanBeDuplicates(FamilyFile* file, SearchContext* context, std::uint32_t a,
                         std::uint32_t b);
std::uint32_t Ind_FindDuplicate(FamilyFile* file, SearchContext* context, std::uint32_t individual);

// A family an individual's removal left with at most one member, which lost that member too:
// the callee deletes it (Mrg_Delete) and forgets it wherever it was shown.
using EmptiedFamily = void (*)(FamilyFile* file, std::uint32_t marriage, void* arg);
// Removes the individual from its marriages (the preferred first) and its parent families, then
// deletes it; a family left with at most one member loses that member too and goes to `emptied`
// (deleted here when null). When it was the file's current individual, the first of the name
// index takes its place.
void Ind_DetachAndDelete(FamilyFile* file, SearchContext* context, std::uint32_t individual,
                         EmptiedFamily emptied, void* arg);
// Deletes every individual with the yes/no field set, repairing the families left with one
// member; on an error the deletion is undone and the error passed on.
void Ind_DeleteFlagged(FamilyFile* file, SearchContext* context, unsigned field);
