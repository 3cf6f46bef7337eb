#ifndef NORVEX_BDD_NAME_TABLE_H
#define NORVEX_BDD_NAME_TABLE_H

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The listed variables of a manager by name: their ids in an open
// addressing table of one word a slot (32 bits of the name's hash, the id),
// the names themselves read from the manager's names by id. A node-based
// map kept a copy of every name and an allocation per variable. Up to 2^31
// slots.
class name_table {
 public:
  // What places and tells apart the names: 32 bits of a hash of name.
  static std::uint32_t hash_of(const std::string& name) {
    const std::uint64_t h = std::hash<std::string>()(name) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::uint32_t>(h >> 32);
  }
  // The id entered under name, of hash h, or -1; names[id] is the name of
  // each id entered.
  long find(const std::string& name, std::uint32_t h, const std::vector<std::string>& names) const {
    if (size_ == 0) return -1;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = h & mask; slots_[at] != 0; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if ((slot >> 32) == h && names[static_cast<std::size_t>(id_of(slot))] == name) return id_of(slot);
    }
    return -1;
  }
  long find(const std::string& name, const std::vector<std::string>& names) const {
    return find(name, hash_of(name), names);
  }
  // Enters id under a name of hash h that find does not give.
  void insert(std::uint32_t h, long id) {
    if (2 * (size_ + 1) > slots_.size()) grow();
    place((std::uint64_t(h) << 32) | static_cast<std::uint64_t>(id + 1));
    ++size_;
  }

 private:
  static long id_of(std::uint64_t slot) { return static_cast<long>(slot & 0xffffffffu) - 1; }
  // A slot: the name's hash, then its id + 1; 0 when empty. The place comes
  // from the hash's low bits, so that growing reads no name.
  void place(std::uint64_t slot) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(slot >> 32) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = slot;
  }
  void grow() {
    std::vector<std::uint64_t> old(slots_.size() < 16 ? 32 : 2 * slots_.size(), 0);
    old.swap(slots_);
    for (std::uint64_t slot : old)
      if (slot != 0) place(slot);
  }

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

#endif
