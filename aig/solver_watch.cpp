/*
 * Links the watches of a thread into a stack through hidden_, so they must be destroyed in reverse
 * order of construction.
 */
#include "aig/solver_watch.h"

#include <utility>

namespace {

thread_local solver_watch* watch_of_thread = nullptr;

}  // namespace

solver_watch::solver_watch(std::function<void(long conflicts)> tick)
    : tick_(std::move(tick)), hidden_(watch_of_thread) {
  watch_of_thread = this;
}

solver_watch::~solver_watch() { watch_of_thread = hidden_; }

solver_watch* solver_watch::current() { return watch_of_thread; }
