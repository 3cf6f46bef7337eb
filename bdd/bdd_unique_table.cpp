#include "bdd/bdd_unique_table.h"

#include <cstdlib>
#include <iostream>

#include "bdd/bdd_messages.h"

namespace {

using bdd_unique_key::key_hash;
using bdd_unique_key::make_slot;
using bdd_unique_key::slot_hash;
using bdd_messages::kAddressRange;
using bdd_messages::kOutOfMemory;

constexpr std::size_t kFirstChunk = 1024;
// Chunks kFirstSharedChunk .. kEndSharedChunks - 1 (positions 7168 ..
// 64511, 2.6 MiB) share one block; the chunks before them are small blocks
// of their own, so that a small manager stays small.
constexpr std::size_t kFirstSharedChunk = 3;
constexpr std::size_t kEndSharedChunks = 6;
constexpr std::size_t kSharedChunkNodes = (kFirstChunk << kEndSharedChunks) - (kFirstChunk << kFirstSharedChunk);

}  // namespace

struct bdd_unique_table::storage {
  explicit storage(std::size_t n) : block(bdd_messages::table_block(n * sizeof(std::uint64_t))) {}
  big_block block;
};

struct bdd_unique_table::node_blocks {
  std::vector<big_block> blocks;
};

bdd_unique_table::bdd_unique_table()
    : store_(new storage(1u << 10)), blocks_(new node_blocks) {
  slots_ = static_cast<std::uint64_t*>(store_->block.data());
  mask_ = (1u << 10) - 1;
}

bdd_unique_table::~bdd_unique_table() = default;

void bdd_unique_table::new_chunk() {
  std::size_t k = chunks_;
  std::size_t n = kFirstChunk << k;
  // Handles are 31-bit positions.
  if (k >= 21) {
    std::cerr << kOutOfMemory << std::endl;
    std::exit(1);
  }
  if (k == kFirstSharedChunk) {
    // Chunks of a growing manager that would each be too small for a huge
    // page share one: it costs one or two faults instead of hundreds.
    blocks_->blocks.push_back(bdd_messages::table_block(kSharedChunkNodes * sizeof(bdd_node)));
    bdd_node* place = static_cast<bdd_node*>(blocks_->blocks.back().data());
    for (std::size_t j = kFirstSharedChunk; j < kEndSharedChunks; ++j) {
      chunk_[j] = place;
      place += kFirstChunk << j;
    }
  } else if (k < kFirstSharedChunk || k >= kEndSharedChunks) {
    blocks_->blocks.push_back(bdd_messages::table_block(n * sizeof(bdd_node)));
    chunk_[k] = static_cast<bdd_node*>(blocks_->blocks.back().data());
  }
  next_ = chunk_[k];
  // The computed tables pack node addresses in 48 bits.
  if ((reinterpret_cast<std::uintptr_t>(next_ + n) >> 48) != 0) {
    std::cerr << kAddressRange << std::endl;
    std::exit(1);
  }
  chunk_left_ = n;
  ++chunks_;
}

void bdd_unique_table::keep_store() {
  // Reachable until the process ends.
  static auto* kept = new std::vector<std::unique_ptr<node_blocks>>();
  kept->push_back(std::move(blocks_));
  blocks_.reset(new node_blocks);
}

std::uint32_t bdd_unique_table::handle_of(const bdd_node* node) {
  std::size_t start = 0;
  for (std::size_t k = 0; k < chunks_; ++k) {
    std::size_t n = kFirstChunk << k;
    if (node >= chunk_[k] && node < chunk_[k] + n)
      return static_cast<std::uint32_t>(start + (node - chunk_[k]) + 1);
    start += n;
  }
  for (std::size_t i = 0; i < foreign_.size(); ++i)
    if (foreign_[i] == node) return static_cast<std::uint32_t>(i) | 0x80000000u;
  foreign_.push_back(const_cast<bdd_node*>(node));
  return static_cast<std::uint32_t>(foreign_.size() - 1) | 0x80000000u;
}

bdd_node* bdd_unique_table::find(long var_id, int else_link, const bdd_node* then_node,
                                 const bdd_node* else_node) const {
  std::size_t where, hash;
  return find_slot(var_id, else_link, then_node, else_node, where, hash);
}

void bdd_unique_table::insert(bdd_node* node) {
  std::size_t where, h;
  bdd_node* same =
      find_slot(node->var_id, node->else_link_type, node->then_node, node->else_node, where, h);
  if (same == node) return;
  std::uint32_t handle = handle_of(node);
  if (same) {
    // Replace the entry with the same key; a hit leaves h unset.
    h = key_hash(node->var_id, node->else_link_type, node->then_node, node->else_node);
    std::uint64_t tg = slot_hash(h);
    for (std::size_t i = tg & mask_;; i = (i + 1) & mask_)
      if (slots_[i] >> 32 == tg && node_at(static_cast<std::uint32_t>(slots_[i])) == same) {
        slots_[i] = make_slot(h, handle);
        return;
      }
  }
  slots_[where] = make_slot(h, handle);
  if (++count_ > most_entries()) grow();
}

// The slots keep the hash bits their place depends on: no node is read.
void bdd_unique_table::grow() {
  std::size_t old_size = mask_ + 1;
  std::size_t new_size = old_size * 2;
  // Past 256 KiB the table goes straight to one huge page of slots: small
  // managers stay small, and a large one skips the faults and rehashing of
  // the steps in between.
  const std::size_t huge_page_slots = bdd_messages::kHugePage / sizeof(std::uint64_t);
  if (new_size * sizeof(std::uint64_t) >= (std::size_t(256) << 10) && new_size < huge_page_slots)
    new_size = huge_page_slots;
  std::unique_ptr<storage> old_store(new storage(new_size));
  old_store.swap(store_);
  const std::uint64_t* old = slots_;
  slots_ = static_cast<std::uint64_t*>(store_->block.data());
  mask_ = new_size - 1;
  std::size_t mask = mask_;
  for (std::size_t k = 0; k < old_size; ++k) {
    std::uint64_t s = old[k];
    if (!s) continue;
    std::size_t i = (s >> 32) & mask;
    while (slots_[i]) i = (i + 1) & mask;
    slots_[i] = s;
  }
}

std::vector<bdd_node*> bdd_unique_table::nodes() const {
  std::vector<bdd_node*> out;
  out.reserve(count_);
  for (std::size_t k = 0; k <= mask_; ++k)
    if (slots_[k]) out.push_back(node_at(static_cast<std::uint32_t>(slots_[k])));
  return out;
}
