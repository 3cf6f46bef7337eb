/*
 * Hands out 16-bit numbers for managers and maps each number back to its manager's address. Taking
 * and returning a number change the free list and the table under one mutex, while lookups read
 * the atomic table without it.
 */
#include "bdd/bdd_node_owners.h"

#include <cstdlib>
#include <iostream>
#include <mutex>
#include <vector>

#include "bdd/bdd_messages.h"

namespace {

std::mutex& numbers_lock() {
  static std::mutex lock;
  return lock;
}

// Numbers given back, reused first; the rest were never taken.
std::vector<std::uint16_t>& free_numbers() {
  static std::vector<std::uint16_t> numbers;
  return numbers;
}

// Starts at 1 because 0 means no manager, and is wider than 16 bits so that it can reach kNumbers,
// 65536, instead of wrapping.
std::uint32_t next_unused = 1;

}  // namespace

std::atomic<quenda_manager*>* bdd_node_owners::table() {
  static std::atomic<quenda_manager*> owners[kNumbers] = {};
  return owners;
}

std::uint16_t bdd_node_owners::enter(quenda_manager* m) {
  std::lock_guard<std::mutex> hold(numbers_lock());
  std::uint32_t number;
  if (!free_numbers().empty()) {
    number = free_numbers().back();
    free_numbers().pop_back();
  } else if (next_unused < kNumbers) {
    number = next_unused++;
  } else {
    std::cerr << bdd_messages::kOutOfMemory << std::endl;
    std::exit(1);
  }
  table()[number].store(m, std::memory_order_relaxed);
  return static_cast<std::uint16_t>(number);
}

void bdd_node_owners::leave(std::uint16_t number) {
  if (number == 0) return;
  std::lock_guard<std::mutex> hold(numbers_lock());
  table()[number].store(nullptr, std::memory_order_relaxed);
  free_numbers().push_back(number);
}
