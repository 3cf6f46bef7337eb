#ifndef NORVEX_BLIF_BLIFFLEXLEXER_H
#define NORVEX_BLIF_BLIFFLEXLEXER_H

// The BLIF scanner class blifFlexLexer (flex's C++ scanner interface). The
// generated scanner source includes <FlexLexer.h> itself and never this
// header.
#ifndef yyFlexLexerOnce
#undef yyFlexLexer
#define yyFlexLexer blifFlexLexer
#include <FlexLexer.h>
#undef yyFlexLexer
#endif

// Newline mode shared by every scanner of the process: 1 makes a run of line
// feeds a token, 0 swallows the next run (and sets the mode to 1). Starts at
// 0 and is never reset.
extern int lex_blif_newline_mode;

#endif
