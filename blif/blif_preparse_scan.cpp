#include "blif/blif_preparse_scan.h"

#include <algorithm>
#include <iostream>
#include <sstream>
#include <unordered_set>

#include "blif/blifFlexLexer.h"
#include "blif/blif_messages.h"
#include "blif/blif_tokens.h"

namespace {

// A stream buffer that drops everything: the preparse echoes nothing.
class discard_buffer : public std::streambuf {
 protected:
  int overflow(int c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

bool blank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

// Lines "preparsing file ..." owed to the words after ".end": one per word
// after the first whole word ".end" that follows a whole word ".model", and
// one more when blanks follow the last word of the text.
int words_after_end(const std::string& text) {
  enum { kBeforeModel, kModel, kAfterEnd } where = kBeforeModel;
  int lines = 0;
  size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && blank(text[i])) ++i;
    if (i == text.size()) break;
    const size_t start = i;
    while (i < text.size() && !blank(text[i])) ++i;
    const std::string word = text.substr(start, i - start);
    if (where == kAfterEnd) ++lines;
    else if (where == kBeforeModel && word == ".model") where = kModel;
    else if (where == kModel && word == ".end") where = kAfterEnd;
  }
  if (where == kAfterEnd && !text.empty() && blank(text.back())) ++lines;
  return lines;
}

}  // namespace

blif_signal_sets blif_preparse_scan(std::istream& in) {
  blif_signal_sets sets;
  // A read that fails part-way keeps what came before; the scanner of the
  // parse meets the failure again and reports it.
  std::ostringstream whole;
  if (in) whole << in.rdbuf();
  const std::string text = whole.str();

  std::istringstream tokens_in(text);
  discard_buffer discard;
  std::ostream echo(&discard);
  blif_scan_notes notes;
  blif_scan_notes* const previous_notes = lex_blif_notes;
  lex_blif_notes = &notes;
  blif_scanner_start_afresh();
  blifFlexLexer scanner(&tokens_in, &echo);

  enum { kBeforeModel, kModel, kInputs, kOutputs, kHeader, kRows, kLatchIn, kLatchOut, kOther }
      where = kBeforeModel;
  bool model_seen = false;
  blif_latch_line latch;
  size_t latch_keywords = 0;
  std::vector<size_t> latch_keyword_of;  // per latch line, its ".latch" among the notes
  // Most table names come several times: kept once by hash, sorted at the
  // end, which costs less than a search of a tree for each.
  std::unordered_set<std::string> table_names;
  for (int token = scanner.yylex(); token != 0; token = scanner.yylex()) {
    if (token == TOKEN_model) {
      if (model_seen) sets.refused.push_back({".model", scanner.lineno()});
      model_seen = true;
      where = kModel;
      continue;
    }
    if (where == kBeforeModel) continue;
    switch (token) {
      case TOKEN_inputs: where = kInputs; break;
      case TOKEN_outputs:
        where = kOutputs;
        if (sets.outputs_line == 0) sets.outputs_line = scanner.lineno();
        break;
      case TOKEN_names:
        where = kHeader;
        sets.table_lines.push_back(scanner.lineno());
        break;
      case TOKEN_end: where = kOther; break;
      case TOKEN_latch:
        where = kLatchIn;
        latch = blif_latch_line();
        ++latch_keywords;
        break;
      case TOKEN_NL:
        if (where == kHeader) where = kRows;
        break;
      case TOKEN_ident: {
        const std::string name = scanner.YYText();
        if (where == kInputs) sets.inputs.insert(name);
        else if (where == kOutputs) sets.outputs.insert(name);
        else if (where == kHeader) table_names.insert(name);
        else if (where == kLatchIn) {
          latch.input = name;
          where = kLatchOut;
        } else if (where == kLatchOut) {
          latch.output = name;
          sets.latches.push_back(latch);
          latch_keyword_of.push_back(latch_keywords - 1);
          where = kOther;
        }
        break;
      }
      default: break;
    }
  }
  lex_blif_notes = previous_notes;
  std::vector<const std::string*> in_order;
  in_order.reserve(table_names.size());
  for (const std::string& name : table_names) in_order.push_back(&name);
  std::sort(in_order.begin(), in_order.end(), [](const std::string* a, const std::string* b) { return *a < *b; });
  sets.table_names.reserve(in_order.size());
  for (const std::string* name : in_order) sets.table_names.push_back(*name);
  // The words after the names are noted once the line is read.
  for (size_t i = 0; i < sets.latches.size(); ++i)
    if (latch_keyword_of[i] < notes.latches.size())
      sets.latches[i].form = notes.latches[latch_keyword_of[i]];
  for (const auto& refused : notes.refused) sets.refused.push_back(refused);
  // Keep file order across the two sources of refusals.
  std::stable_sort(sets.refused.begin(), sets.refused.end(),
                   [](const auto& a, const auto& b) { return a.second < b.second; });

  const int preparsing_lines = words_after_end(text);
  for (int i = 0; i < preparsing_lines; ++i) std::cerr << blif_messages::kPreparsing << std::endl;
  sets.text = text;
  return sets;
}
