// The family links one relative marking reads, each individual's read from the record layer
// once. The second phase asks for a child's parent links once for each parent and each path that
// reaches it, for the links of both children a half-sibling test compares, and for a partner's
// marriages once for each relative married to it; on a large file every such read is a page
// lookup, and many are page loads. Nothing the marking reads changes while it runs (its marks
// live in memory-only pages, not in the records), so what was read once stays true until the
// marking ends, which drops the memo. A family's own links (spouses, children) are read once
// for each of its members expanded, which a memo of its own does not pay for.
//
// Positions are read as the record layer reads them: from 1, 0 the last, past the count nothing.
#pragma once

#include <cstdint>
#include <vector>

#include "app/records/family_links.h"

namespace pedigree {

class LinkMemo {
 public:
  // individuals: the file's record limit (ids below it are individuals).
  LinkMemo(FamilyFile* file, std::uint32_t individuals);
  LinkMemo(const LinkMemo&) = delete;
  LinkMemo& operator=(const LinkMemo&) = delete;

  std::uint32_t CountParents(std::uint32_t individual);
  // The parent family at the position with its relation byte; {0, 0} past the count.
  ParentLink Parent(std::uint32_t individual, std::uint32_t position);
  // The position of family among the individual's parent families, looked for from the last
  // down; 0 when it is not there.
  std::uint32_t ParentPosition(std::uint32_t individual, std::uint32_t family);
  std::uint32_t CountMarriages(std::uint32_t individual);
  std::uint32_t Marriage(std::uint32_t individual, std::uint32_t position);
  // As Ind_FindMarriage: the first position of marriage among the individual's, 0 when absent.
  std::uint32_t FindMarriage(std::uint32_t marriage, std::uint32_t individual);

 private:
  // A run of entries in one of the pools below.
  struct Span {
    std::uint32_t at = 0;
    std::uint32_t count = 0;
  };
  // Each list is read when it is first asked for.
  struct Person {
    Span parents;    // in parents_ and relations_
    Span marriages;  // in marriages_
    bool parents_read = false;
    bool marriages_read = false;
  };
  Person& PersonOf(std::uint32_t individual);
  Span Parents(std::uint32_t individual);
  Span Marriages(std::uint32_t individual);

  FamilyFile* file_;
  std::uint32_t individuals_;
  std::vector<std::uint32_t> person_slots_;  // by individual id, grown on demand: 1 + index
  std::vector<Person> people_;
  std::vector<std::uint32_t> parents_;
  std::vector<std::uint8_t> relations_;
  std::vector<std::uint32_t> marriages_;
  std::vector<std::uint32_t> read_;  // reused by each read
  std::vector<std::uint8_t> read_relations_;
};

}  // namespace pedigree
