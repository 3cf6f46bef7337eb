#ifndef NORVEX_AUTOMATON_AUTOMATON_MESSAGES_H
#define NORVEX_AUTOMATON_AUTOMATON_MESSAGES_H

#include <string>

// Every diagnostic text of the automaton library, so that tests check the
// same strings the code prints.
namespace automaton_messages {

inline constexpr const char* kDecListsMismatch = "Parameters error in b_autom_dec::b_autom_dec(lists)";
inline constexpr const char* kDecSetsMismatch = "Parameters error in b_autom_dec::b_autom_dec(sets)";
inline constexpr const char* kNomStateVar = "dans b_automaton::nom_state_var() : indice hors limite !";
inline constexpr const char* kNomNextStateVar = "dans b_automaton::nom_next_state_var() : indice hors limite !";
inline constexpr const char* kNomInput = "dans b_automaton::nom_input() : indice hors limite !";
inline constexpr const char* kNomOutput = "dans b_automaton::nom_output() : indice hors limite !";
inline constexpr const char* kNomLocal = "dans b_automaton::nom_local() : indice hors limite !";
inline constexpr const char* kInitialValueRange =
    "Warning: call of b_automaton::valeur_initiale_state_var() with an id out of range ...";
inline constexpr const char* kNoEvaluationRegister = "no possible evaluation for index ";
inline constexpr const char* kNoEvaluationOutput = "no possible evaluation for output index ";
inline constexpr const char* kBadConnector = "ERROR in b_automaton::b_automaton(): bad connector ";
inline constexpr const char* kDuplicateName = "ERROR in b_automaton::b_automaton(): automaton name used twice: ";

// Writes message and a line end to the standard error stream.
void report(const std::string& message);
// Writes message and a line end to the standard error stream, then ends the
// process with status 1.
[[noreturn]] void fatal(const std::string& message);

}  // namespace automaton_messages

#endif
