#ifndef NORVEX_UTIL_HUGE_PAGE_HEAP_H
#define NORVEX_UTIL_HUGE_PAGE_HEAP_H

#include <cstddef>

// Grows the main heap by bytes at once, advised for huge pages, and leaves
// it to the allocator: the many small blocks of a run (names, sets,
// equations) then fill 2 MiB pages, one fault each, instead of one fault
// per 4 KiB page. Only address space is taken; memory comes as it is
// touched. Freed memory is no longer handed back to the system while the
// process runs. Call once, first thing in main, before any thread starts.
// Does nothing where the heap cannot grow so.
void use_huge_pages_for_heap(std::size_t bytes);

#endif
