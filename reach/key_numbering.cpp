/*
 * Gives keys consecutive numbers through a hash table with open addressing and linear probing. The
 * keys lie one after another in keys_, so a number is also a position there, and slots_ leads from
 * a hash to a number. insert grows the table before it probes, since growing moves slots. A key
 * needs at least one word, as size() divides by the word count.
 */
#include "reach/key_numbering.h"

#include "reach/sharded_state_set.h"

key_numbering::key_numbering(std::size_t key_words) : key_words_(key_words), slots_(1024, 0) {}

void key_numbering::clear() {
  keys_.clear();
  slots_.assign(1024, 0);
}

bool key_numbering::same(std::size_t number, const std::uint64_t* key) const {
  const std::uint64_t* kept = &keys_[number * key_words_];
  for (std::size_t w = 0; w < key_words_; ++w)
    if (kept[w] != key[w]) return false;
  return true;
}

// The slot of key, or the empty slot where it would go.
std::size_t key_numbering::probe(const std::uint64_t* key, std::uint64_t hash) const {
  // The slot count stays a power of two, so the mask works as a modulo, and at least half the
  // slots stay empty, so the search ends.
  const std::size_t mask = slots_.size() - 1;
  const std::uint64_t tag = hash >> 32 << 32;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const slot s = slots_[at];
    if (s == 0) return at;
    if ((s >> 32 << 32) == tag && same((s & 0xffffffffu) - 1, key)) return at;
  }
}

std::size_t key_numbering::find(const std::uint64_t* key) const {
  const slot s = slots_[probe(key, sharded_state_set::hash(key, key_words_))];
  return s == 0 ? kAbsent : static_cast<std::size_t>((s & 0xffffffffu) - 1);
}

std::pair<std::size_t, bool> key_numbering::insert(const std::uint64_t* key) {
  if (2 * (size() + 1) > slots_.size()) grow();
  const std::uint64_t hash = sharded_state_set::hash(key, key_words_);
  const std::size_t at = probe(key, hash);
  if (slots_[at] != 0) return {static_cast<std::size_t>((slots_[at] & 0xffffffffu) - 1), false};
  const std::size_t number = size();
  slots_[at] = (hash >> 32 << 32) | (number + 1);
  keys_.insert(keys_.end(), key, key + key_words_);
  return {number, true};
}

void key_numbering::grow() {
  std::vector<slot> old;
  old.swap(slots_);
  slots_.assign(2 * old.size(), 0);
  const std::size_t mask = slots_.size() - 1;
  for (const slot s : old) {
    if (s == 0) continue;
    const std::size_t number = (s & 0xffffffffu) - 1;
    // A slot keeps the high half of the hash but its place comes from the low bits, so the hash is
    // computed again. The old entries are distinct, so no keys are compared.
    std::size_t at = sharded_state_set::hash(key(number), key_words_) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = s;
  }
}
