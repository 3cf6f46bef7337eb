#ifndef NORVEX_BLIF_BLIF_TOKENS_H
#define NORVEX_BLIF_BLIF_TOKENS_H

// Token codes of the BLIF scanner; 0 is the end of input. The grammar
// declares its tokens in this order, so its codes are the same.
enum blif_token {
  TOKEN_NL = 258,
  TOKEN_model = 259,
  TOKEN_inputs = 260,
  TOKEN_outputs = 261,
  TOKEN_latch = 262,
  TOKEN_names = 263,
  TOKEN_end = 264,
  TOKEN_ZERO = 265,
  TOKEN_ONE = 266,
  TOKEN_indif = 267,
  TOKEN_ident = 268
};

#endif
