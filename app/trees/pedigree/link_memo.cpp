/*
 * Answers link queries from append-only pools, one for marriages and two parallel ones for parent
 * families and their relation bytes. The first query of a kind for a person copies the whole list
 * to the pool's end and records the run as a Span; later ones index the pool from it. Nothing is
 * evicted or refreshed, so a memo must not outlive a change to the links.
 */
#include "app/trees/pedigree/link_memo.h"

#include <algorithm>

#include "app/records/field_codes.h"
#include "app/records/ind_links.h"

namespace pedigree {

LinkMemo::LinkMemo(FamilyFile* file, std::uint32_t individuals)
    : file_(file), individuals_(individuals) {}

LinkMemo::Person& LinkMemo::PersonOf(std::uint32_t individual) {
  if (individual == 0 || individual >= individuals_) {
    // No individual: the record layer raises 523 for it, as it does for a read link by link.
    Ind_CountParents(file_, individual);
    // Reset on each call because callers get a mutable reference; with both flags set they skip
    // the read and return empty spans.
    static Person nobody;
    nobody = Person{};
    nobody.parents_read = nobody.marriages_read = true;
    return nobody;
  }
  if (individual >= person_slots_.size()) {
    // Id 1000 gives 2524 slots, capped at the record limit, which still exceeds the id.
    person_slots_.resize(
        std::min<std::size_t>(individuals_, std::size_t{individual} + individual / 2 + 1024));
  }
  std::uint32_t& slot = person_slots_[individual];
  if (slot == 0) {
    people_.emplace_back();
    slot = std::uint32_t(people_.size());
  }
  // The reference holds only until another person is appended, which may move people_.
  return people_[slot - 1];
}

LinkMemo::Span LinkMemo::Parents(std::uint32_t individual) {
  Person& p = PersonOf(individual);
  if (!p.parents_read) {
    Ind_ReadLinks(file_, individual, IND_PARENTS_MARRIAGES, &read_, &read_relations_);
    // Taken before the insert, while the pool's size is still the run's start: with 5 entries
    // pooled and 2 read, the span is {5, 2} and position 2 is index 6.
    p.parents = {std::uint32_t(parents_.size()), std::uint32_t(read_.size())};
    p.parents_read = true;
    parents_.insert(parents_.end(), read_.begin(), read_.end());
    relations_.insert(relations_.end(), read_relations_.begin(), read_relations_.end());
  }
  return p.parents;
}

LinkMemo::Span LinkMemo::Marriages(std::uint32_t individual) {
  Person& p = PersonOf(individual);
  if (!p.marriages_read) {
    Ind_ReadLinks(file_, individual, IND_MARRIAGES, &read_, nullptr);
    p.marriages = {std::uint32_t(marriages_.size()), std::uint32_t(read_.size())};
    p.marriages_read = true;
    marriages_.insert(marriages_.end(), read_.begin(), read_.end());
  }
  return p.marriages;
}

std::uint32_t LinkMemo::CountParents(std::uint32_t individual) { return Parents(individual).count; }

ParentLink LinkMemo::Parent(std::uint32_t individual, std::uint32_t position) {
  const Span s = Parents(individual);
  position = Ind_ReadPosition(position, s.count);
  if (position == 0) return {};
  return {parents_[s.at + position - 1], relations_[s.at + position - 1]};
}

std::uint32_t LinkMemo::ParentPosition(std::uint32_t individual, std::uint32_t family) {
  const Span s = Parents(individual);
  for (std::uint32_t q = s.count; q >= 1; --q) {
    if (parents_[s.at + q - 1] == family) return q;
  }
  return 0;
}

std::uint32_t LinkMemo::CountMarriages(std::uint32_t individual) {
  return Marriages(individual).count;
}

std::uint32_t LinkMemo::Marriage(std::uint32_t individual, std::uint32_t position) {
  const Span s = Marriages(individual);
  position = Ind_ReadPosition(position, s.count);
  return position != 0 ? marriages_[s.at + position - 1] : 0;
}

std::uint32_t LinkMemo::FindMarriage(std::uint32_t marriage, std::uint32_t individual) {
  // Tested first so that individual 0 never reaches PersonOf, which would raise the record layer's
  // error.
  if (individual == 0 || marriage == 0) return 0;
  const Span s = Marriages(individual);
  for (std::uint32_t i = 1; i <= s.count; ++i) {
    if (marriages_[s.at + i - 1] == marriage) return i;
  }
  return 0;
}

}  // namespace pedigree
