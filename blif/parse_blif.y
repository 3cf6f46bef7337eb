%code requires {
#include <list>
#include <string>
}

%code {
#include <cstdlib>
#include <iostream>

#include "blif/class_blif_parser.h"

int bliflex(BLIFSTYPE* value);

// Parser stacks: 200 entries, doubled when full up to 10000; beyond that the
// parse fails with "memory exhausted" (result 2).
#define YYINITDEPTH 200
#define YYMAXDEPTH 10000

// Every applied rule goes through here, so that the trace lines appear in
// the order the parser applies the rules.
static void law(int group, int alternative, std::string_view text) {
  blif_debuger_law(group, alternative, text, pblif_parser->debug_level,
                   pblif_parser->trace_stream);
}
}

%define api.prefix {blif}
%define api.pure full
%define parse.error custom
%expect 0

%union {
  std::string* text;
  std::list<std::string>* names;
  int value;
  std::list<int>* row;
  std::list<std::list<int>>* rows;
}

/* Declared in code order (258 to 268), matching blif/blif_tokens.h. */
%token TOKEN_NL TOKEN_model TOKEN_inputs TOKEN_outputs TOKEN_latch TOKEN_names TOKEN_end
%token TOKEN_ZERO TOKEN_ONE TOKEN_indif TOKEN_ident

%type <text> ident nom_circuit nom_declaration next_var actual_var initial_value
%type <names> ident_list declaration_bool
%type <value> value
%type <row> value_list prod
%type <rows> prod_list

%destructor { delete $$; } <text> <names> <row> <rows>

%start boolean_automaton

%%

boolean_automaton:
    { if (pblif_parser->ready == 0) std::exit(1); }
    nom_declaration input_declarations output_declarations equations_list TOKEN_end
    {
      law(1, 1, "definition finale");
      delete $2;
      pblif_parser->build_automaton();
    }
;

nom_declaration:
    TOKEN_model nom_circuit { law(2, 1, "definition nom declaration"); $$ = $2; }
;

input_declarations:
    %empty { law(3, 1, "definition liste inputs vide"); }
  | TOKEN_inputs ident_list {
      law(3, 2, "definition liste inputs");
      pblif_parser->check_inputs(*$2);
      delete $2;
    }
;

output_declarations:
    %empty { law(4, 1, "definition liste output vide"); }
  | TOKEN_outputs ident_list {
      law(4, 2, "definition liste output");
      pblif_parser->check_outputs(*$2);
      delete $2;
    }
;

ident_list:
    ident {
      law(5, 1, "creation liste ident");
      $$ = new std::list<std::string>();
      $$->push_back(std::move(*$1));
      delete $1;
    }
  | ident_list ident {
      law(5, 2, "ajout ident liste");
      $$ = $1;
      $$->push_back(std::move(*$2));
      delete $2;
    }
;

/* Reduced by default right after the shift, so the scanner's text is still
   the identifier's. */
ident:
    TOKEN_ident {
      const char* text = pblif_parser->lexer->YYText();
      law(6, 1, text);
      $$ = new std::string(text);
    }
;

equations_list:
    %empty { law(7, 1, "equation booleenne gen seule"); }
  | equations_list equation { law(7, 2, "ajout equation gen liste"); }
;

equation:
    equation_latch { law(8, 1, "equation de latch"); }
  | equation_bool { law(8, 1, "equation boolenne"); }
;

equation_latch:
    TOKEN_latch next_var actual_var initial_value {
      law(9, 1, "def equation latch");
      pblif_parser->check_latch(*$2, *$3);
      pblif_parser->store_initial_value(*$3, *$4 == "1" ? 1 : 0);
      delete $2;
      delete $3;
      delete $4;
    }
;

equation_bool:
    declaration_bool TOKEN_NL prod_list TOKEN_NL {
      law(10, 1, "def equation bool");
      pblif_parser->convert_table(std::move(*$1), std::move(*$3));
      delete $1;
      delete $3;
    }
  | declaration_bool TOKEN_NL {
      law(10, 2, "def equation bool restreinte");
      pblif_parser->convert_table(std::move(*$1), std::list<std::list<int>>());
      delete $1;
    }
;

declaration_bool:
    TOKEN_names ident_list { law(11, 1, "def declaration bool"); $$ = $2; }
;

next_var:
    ident { law(12, 1, "def var suivante"); $$ = $1; }
;

actual_var:
    ident { law(13, 1, "def var actuelle"); $$ = $1; }
;

initial_value:
    TOKEN_ZERO { law(14, 1, "valeur initiale 0"); $$ = new std::string("0"); }
  | TOKEN_ONE { law(14, 2, "valeur initiale 1"); $$ = new std::string("1"); }
;

prod_list:
    prod {
      law(15, 1, "premier produit");
      $$ = new std::list<std::list<int>>();
      $$->push_back(std::move(*$1));
      delete $1;
    }
  | prod_list TOKEN_NL prod {
      law(15, 2, "OR produit");
      $$ = $1;
      $$->push_back(std::move(*$3));
      delete $3;
    }
;

prod:
    value_list { law(16, 1, "produit"); $$ = $1; }
;

value_list:
    value {
      law(17, 1, " liste de var a 1 element");
      $$ = new std::list<int>();
      $$->push_back($1);
    }
  | value_list value { law(17, 2, " add var liste"); $$ = $1; $$->push_back($2); }
;

value:
    TOKEN_ZERO { law(18, 1, "operateur ``0 logique''"); $$ = 0; }
  | TOKEN_ONE { law(18, 2, "operateur ``1 logique''"); $$ = 1; }
  | TOKEN_indif { law(18, 3, "indiferent detecte :"); $$ = 2; }
;

nom_circuit:
    ident { law(19, 1, "nom circuit"); $$ = $1; }
;

%%

static_assert(TOKEN_NL == 258 && TOKEN_ident == 268, "token codes shared with the scanner");

int bliflex(BLIFSTYPE* /* value */) { return pblif_parser->lexer->yylex(); }

namespace {

const char* token_name(yysymbol_kind_t symbol) {
  return symbol == YYSYMBOL_YYEOF ? "$end" : yysymbol_name(symbol);
}

}  // namespace

// "syntax error, unexpected X", then ", expecting A" and " or B" for up to
// four expected tokens in code order; with more, the first part alone.
static int yyreport_syntax_error(const yypcontext_t* context) {
  enum { kMaxExpected = 4 };
  yysymbol_kind_t expected[kMaxExpected];
  const int n = yypcontext_expected_tokens(context, expected, kMaxExpected);
  std::string message = "syntax error, unexpected ";
  message += token_name(yypcontext_token(context));
  for (int i = 0; i < n; ++i) {
    message += i == 0 ? ", expecting " : " or ";
    message += token_name(expected[i]);
  }
  // The text of the token, as the location line shows it.
  const yysymbol_kind_t unexpected = yypcontext_token(context);
  const std::string text = unexpected == YYSYMBOL_YYEOF    ? "end of file"
                           : unexpected == YYSYMBOL_TOKEN_NL ? "end of line"
                               : "\"" + std::string(pblif_parser->lexer->YYText()) + "\"";
  pblif_parser->report_at_scanner(message, &text);
  return 0;
}
