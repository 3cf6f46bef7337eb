#ifndef NORVEX_BDD_BDD_MESSAGES_H
#define NORVEX_BDD_BDD_MESSAGES_H

// Diagnostics of the BDD package, kept together so each text exists once.
// Private to bdd/.

#include <cstdlib>
#include <iostream>
#include <new>

#include "util/big_block.h"

namespace bdd_messages {


inline constexpr const char* kVersion = "4.7";
inline constexpr const char* kVarByIdRange = "calling quenda_manager::Bdd_var_by_id() with id= ";
inline constexpr const char* kVarByIndexRange = "calling quenda_manager::Bdd_var_by_index() with index= ";
inline constexpr const char* kOutOfRange = " :out of range!";
inline constexpr const char* kIfIdBad =
    "Error in quenda_manager::Bdd_if_id(): bad Bdd manager or bdd not initialized!";
inline constexpr const char* kIfIndexBad =
    "Error in quenda_manager::Bdd_if_index(): bad Bdd manager or bdd not initialized!";
inline constexpr const char* kSetOfIndexBad =
    "Warning: call  quenda_manager::set_of_index_depend_on() with a bad manager";
inline constexpr const char* kFindBadCall = "FATAL ERROR: Bad call of quenda_manager::Find_or_create_bdd_node():";
inline constexpr const char* kIncrementalNull =
    "Warning: call quenda_manager::Bdd_incremental_id() with null reference!";
inline constexpr const char* kAndNull = "ERROR: call quenda_manager::Bdd_and() with null reference";
inline constexpr const char* kOrNull = "ERROR: call quenda_manager::Bdd_or() with null reference";
inline constexpr const char* kCubeReduceNullF = "Error in Bdd_cube_reduce(): bdd has a Null pointer!";
inline constexpr const char* kCubeReduceNullC = "Error in Bdd_cube_reduce(): assertion has a Null pointer!";
inline constexpr const char* kComposeNotVar =
    "Warning in quenda_manager::Bdd_compose(): second parametre is not a variable!";
inline constexpr const char* kIteIndex = "ERROR: abnormal index in quenda_manager::Bdd_ite()";
inline constexpr const char* kThenConst = "ERROR in Bdd_then(): calling with a tautologic function!";
inline constexpr const char* kElseConst = "ERROR in Bdd_else(): calling with a tautologic function!";
inline constexpr const char* kIfRange = "calling quenda_manager::Bdd_if() with bdd index= ";
inline constexpr const char* kDependsBad =
    "Error in quenda_manager::Bdd_node_depends_on():  bad Bdd manager or bdd(s) not initialized!";
inline constexpr const char* kLiteralsNull =
    "Warning: quenda_manager::Bdd_node_to_literals() call with a NULL bdd node !";
inline constexpr const char* kLiteralsOne = "ERROR in  quenda_manager::Bdd_node_to_literals() :";
inline constexpr const char* kLiteralsOneDetail = "constant 1 is not a literal ...";
inline constexpr const char* kNotCube1 = "Warning 1: Quenda_manager::Bdd_node_to_literals() not used with a cube ...";
inline constexpr const char* kNotCube2 = "Warning 2: Quenda_manager::Bdd_node_to_literals() not used with a cube ...";
inline constexpr const char* kNotCube3 = "Warning 3: Quenda_manager::Bdd_node_to_literals() not used with a cube ...";
inline constexpr const char* kOneSatNull = "ERROR: call quenda_manager::Bdd_OneSat() with null reference";
inline constexpr const char* kReduceNotCube = "ERROR about !!!";
inline constexpr const char* kIsomorpheIndex =
    "ERROR in Bdd_isomorphe(): the target manager has no variable at index ";

inline constexpr const char* kAndInconsistent[] = {
    "INTERNAL ERROR in Bdd_and(): result has an index (", ") less than the operands (",
    " ) of x  and (", ") of y!"};
inline constexpr const char* kOrInconsistent[] = {
    "INTERNAL ERROR in Bdd_or(): result has an index (", ") less than the operands (", ") and (",
    ")!"};
inline constexpr const char* kNameBad[] = {"error in quenda_manager::Name_var_by_bdd()",
                                           "bdd defined by: ", ", is not correct ...",
                                           "(typebdd = ", ")"};
inline constexpr const char* kImplicantBad = "ERROR in quenda_manager::Bdd_one_implicant():";
inline constexpr const char* kSopBad = "ERROR in quenda_manager::Bdd_sop():";
inline constexpr const char* kBadManagerHead = "   bdd : ";
inline constexpr const char* kBadManagerTail =
    ", is not allocated or associated with a bad BDD manager...";
inline constexpr const char* kSignatureThen =
    "ERROR in bdd_node_signature(): then node have a bad global id!";
inline constexpr const char* kSignatureElse =
    "ERROR in bdd_node_signature(): else node have a bad global id!";
inline constexpr const char* kOutOfMemory = "ERROR in quenda_manager: out of memory";
inline constexpr const char* kAddressRange = "ERROR in quenda_manager: node address beyond 48 bits";

// Ends the process with status 1 once the message is written.
[[noreturn]] inline void bdd_fatal() {
  std::cerr.flush();
  std::exit(1);
}

// Blocks of kHugePage bytes and more are huge pages (util/big_block.h):
// one fault of a 2 MiB page costs about as much as one of a 4 KiB page.
inline constexpr std::size_t kHugePage = std::size_t(2) << 20;

// A block of bytes for the package's tables; running out of memory ends the
// process with status 1. whole_huge_page asks for a huge page also for a
// smaller block, for a table that a large manager writes all over: its
// faults then cost one instead of hundreds.
inline big_block table_block(std::size_t bytes, bool whole_huge_page = false) {
  try {
    return big_block(whole_huge_page && bytes < kHugePage ? kHugePage : bytes);
  } catch (const std::bad_alloc&) {
    std::cerr << kOutOfMemory << std::endl;
    bdd_fatal();
  }
}

}  // namespace bdd_messages

#endif
