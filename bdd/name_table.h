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
// map kept a copy of every name and an allocation per variable.
class name_table {
 public:
  // The id entered under name, or -1; names[id] is the name of each id entered.
  long find(const std::string& name, const std::vector<std::string>& names) const {
    if (size_ == 0) return -1;
    const std::uint64_t h = hash_of(name);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = static_cast<std::size_t>(h) & mask; slots_[at] != 0; at = (at + 1) & mask) {
      const std::uint64_t slot = slots_[at];
      if ((slot >> 32) == (h >> 32) && names[static_cast<std::size_t>(id_of(slot))] == name) return id_of(slot);
    }
    return -1;
  }
  // Enters id under name, which find does not give.
  void insert(const std::string& name, long id, const std::vector<std::string>& names) {
    if (2 * (size_ + 1) > slots_.size()) grow(names);
    place(hash_of(name), id);
    ++size_;
  }

 private:
  static std::uint64_t hash_of(const std::string& name) {
    const std::uint64_t h = std::hash<std::string>()(name) * 0x9e3779b97f4a7c15ULL;
    return h ^ (h >> 29);
  }
  static long id_of(std::uint64_t slot) { return static_cast<long>(slot & 0xffffffffu) - 1; }
  // A slot keeps the top 32 bits of the hash; its place comes from the low ones.
  void place(std::uint64_t h, long id) {
    const std::size_t mask = slots_.size() - 1;
    std::size_t at = static_cast<std::size_t>(h) & mask;
    while (slots_[at] != 0) at = (at + 1) & mask;
    slots_[at] = (h & 0xffffffff00000000ULL) | static_cast<std::uint64_t>(id + 1);
  }
  void grow(const std::vector<std::string>& names) {
    std::vector<std::uint64_t> old(slots_.size() < 16 ? 32 : 2 * slots_.size(), 0);
    old.swap(slots_);
    for (std::uint64_t slot : old)
      if (slot != 0) place(hash_of(names[static_cast<std::size_t>(id_of(slot))]), id_of(slot));
  }

  std::vector<std::uint64_t> slots_;
  std::size_t size_ = 0;
};

#endif
