// Runs LLVMFuzzerTestOneInput once on the file named by the only argument
// (the standard input when there is none) and ends with status 0; the run
// may end the process earlier with norvex's own statuses. Built with
// afl-clang-fast++ this is the fuzz target for afl-fuzz's fork server.
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv) {
  LLVMFuzzerInitialize(&argc, &argv);
  std::string data;
  if (argc > 1) {
    std::ifstream in(argv[1], std::ios::binary);
    data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  } else {
    data.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
  }
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(data.data()), data.size());
  std::exit(0);
}
