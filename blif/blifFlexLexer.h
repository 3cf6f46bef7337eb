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

struct blif_scan_notes;

// Newline mode shared by every scanner of the process: 1 makes a run of line
// feeds a token, 0 swallows the next run (and sets the mode to 1). Starts at
// 0; reset by blif_scanner_start_afresh.
extern int lex_blif_newline_mode;

// Where the scanners note latch forms and refused keywords; null (the
// default) notes nothing. Not owned.
extern blif_scan_notes* lex_blif_notes;

// The next yylex call, of whichever scanner, starts as on a new file: normal
// state, line 1, newline mode 0. Each file is read as if it were the only
// one.
void blif_scanner_start_afresh();

#endif
