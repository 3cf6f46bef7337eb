#ifndef NORVEX_AIG_STRASH_TABLE_H
#define NORVEX_AIG_STRASH_TABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

// Structural hashing's table: what was made for a conjunction, under its
// two operands packed in one nonzero 64-bit key. Open addressing, at most
// half full, so that neither a lookup nor an entry allocates.
template <class Value>
class strash_table {
 public:
  strash_table() : keys_(kFirstSlots, 0), values_(kFirstSlots) {}

  // The value entered under key, or null.
  const Value* find(std::uint64_t key) const {
    const std::size_t slot = slot_of(key);
    return keys_[slot] == key ? &values_[slot] : nullptr;
  }
  // Enters value under key, which find did not give.
  void insert(std::uint64_t key, Value value) {
    if (2 * (size_ + 1) > keys_.size()) grow();
    const std::size_t slot = slot_of(key);
    keys_[slot] = key;
    values_[slot] = value;
    ++size_;
  }

 private:
  static constexpr int kFirstSlotBits = 10;
  static constexpr std::size_t kFirstSlots = std::size_t(1) << kFirstSlotBits;

  // The top bits of the product, which every bit of both operands reaches;
  // middle bits left most of the first operand out, and probes grew long.
  std::size_t slot_of(std::uint64_t key) const {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9e3779b97f4a7c15ULL) >> shift_);
    while (keys_[slot] != 0 && keys_[slot] != key) slot = (slot + 1) & mask;
    return slot;
  }
  // Twice the slots, each key moved to its new place.
  void grow() {
    std::vector<std::uint64_t> keys(2 * keys_.size(), 0);
    std::vector<Value> values(keys.size());
    keys.swap(keys_);
    values.swap(values_);
    --shift_;
    for (std::size_t i = 0; i < keys.size(); ++i)
      if (keys[i] != 0) {
        const std::size_t moved = slot_of(keys[i]);
        keys_[moved] = keys[i];
        values_[moved] = values[i];
      }
  }

  std::vector<std::uint64_t> keys_;
  std::vector<Value> values_;
  std::size_t size_ = 0;
  int shift_ = 64 - kFirstSlotBits;
};

#endif
