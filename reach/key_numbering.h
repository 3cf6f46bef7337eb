#ifndef NORVEX_REACH_KEY_NUMBERING_H
#define NORVEX_REACH_KEY_NUMBERING_H

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Numbers keys of a fixed count of 64-bit words densely, in the order they
// are first added, and finds a key's number again: a hash table of
// numbers over one flat array of the keys.
class key_numbering {
 public:
  static constexpr std::size_t kAbsent = SIZE_MAX;

  explicit key_numbering(std::size_t key_words);

  // The number of key, and true when it was not numbered yet (it then gets
  // the number size()).
  std::pair<std::size_t, bool> insert(const std::uint64_t* key);
  // The number of key, or kAbsent.
  std::size_t find(const std::uint64_t* key) const;
  // The key numbered number; valid until the next insert.
  const std::uint64_t* key(std::size_t number) const { return &keys_[number * key_words_]; }
  std::size_t size() const { return keys_.size() / key_words_; }
  std::size_t key_words() const { return key_words_; }
  void clear();

 private:
  // A slot: the number plus one in the low 32 bits (0: empty), the high
  // half of the key's hash in the high 32 bits, checked before the key.
  using slot = std::uint64_t;

  std::size_t probe(const std::uint64_t* key, std::uint64_t hash) const;
  bool same(std::size_t number, const std::uint64_t* key) const;
  void grow();

  std::size_t key_words_;
  std::vector<std::uint64_t> keys_;
  std::vector<slot> slots_;
};

#endif
