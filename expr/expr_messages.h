#ifndef NORVEX_EXPR_EXPR_MESSAGES_H
#define NORVEX_EXPR_EXPR_MESSAGES_H

// Every diagnostic text of the expression forest, and its one fatal exit.
namespace expr_messages {

inline constexpr const char* kWoodNbVarsReached = "in Bddexpressionwood: Nb bdd vars reached!";
inline constexpr const char* kCtorNbVarsReached = "in Bddexpression: Nb bdd vars reached!";
inline constexpr const char* kProgramAborted = "program aborted ...";

inline constexpr const char* kLearnInternal = "INTERNAL ERROR in Bddexpressionwood::learn_expression():";
inline constexpr const char* kLearnNoExpression = "no expression !!!";
inline constexpr const char* kLearnNoLeftMember = "no left member in expression";
inline constexpr const char* kLearnNoVariable = "bdd variable doesn't exist in Bdd manager";

inline constexpr const char* kExpBadNumberHead = "ERROR in Bddexpressionwood::exp(): ";
inline constexpr const char* kExpBadNumberTail = " bad number ...";
inline constexpr const char* kExpPossible = "possible: ";

inline constexpr const char* kComputeDateTooMany = "ERREUR dans compute_date(): nombre de variables trop grand :";

inline constexpr const char* kSetBddExpHead = "In Bddexpression::setBddExp(): ";
inline constexpr const char* kSetBddExpNoWood = "   no wood defined! Aborted  ...";

inline constexpr const char* kDownWarning = "WARNING in Bddexpressionwood::down_critical_path():";
inline constexpr const char* kDownCycle = "   possible infinite recursion due to a signals cycle";

inline constexpr const char* kSelfDependanceHead = "ERROR: detected self-dependance about variable : ";
inline constexpr const char* kSelfDependanceTail = " !!!";
inline constexpr const char* kSelfDependanceExpression = "in associated expression: ";
inline constexpr const char* kSelfDependanceWood = "in associated wood:";

inline constexpr const char* kSetLateDateNoWood = "internal error in Bddexpression::setLateDate(): no wood found!";

// Ends the process with status after the caller has written its message.
[[noreturn]] void fatal(int status);

// Writes each line followed by a line end on the standard error stream and
// ends the process with status 1.
[[noreturn]] void fatal_lines(const char* first, const char* second);

}  // namespace expr_messages

#endif
