/*
 * Copies, cuts and joins strings by byte. The record splitter is built on the two cutting helpers,
 * so a caller can walk a text by feeding the remainder back in until it is empty.
 */
#include "util/text_helpers.h"

#include <algorithm>
#include <cstring>

char* Stoa(const std::string& s) {
  char* a = new char[s.size() + 1];
  // Copies by length, so zero bytes inside s are kept, though C string readers stop at the first.
  std::memcpy(a, s.data(), s.size());
  a[s.size()] = '\0';
  return a;
}

std::string my_after(const std::string& s, int pos) {
  if (pos < 0 || static_cast<std::size_t>(pos) >= s.size()) return std::string();
  return s.substr(static_cast<std::size_t>(pos));
}

std::string my_before(std::string s, int n) {
  if (n <= 0 || s.empty()) return std::string();
  // The minimum keeps resize from padding a short string with zero bytes.
  s.resize(std::min(s.size(), static_cast<std::size_t>(n)));
  return s;
}

std::string next_record(const std::string& s, char sep, std::string& rest) {
  const std::string copy = s;  // rest may alias s
  const std::size_t p = copy.find(sep);
  if (p == std::string::npos) {
    rest.clear();
    return copy;
  }
  // For "a,b" split at ',', p is 1: rest becomes "b" and "a" is returned. "a," leaves rest empty,
  // just as "a" does.
  rest = my_after(copy, static_cast<int>(p) + 1);
  return my_before(copy, static_cast<int>(p));
}

std::string quoted_names(const std::vector<std::string>& names, std::size_t shown) {
  std::string text;
  const std::size_t written = std::min(shown, names.size());
  for (std::size_t k = 0; k < written; ++k) {
    if (k > 0) text += ", ";
    text += "\"" + names[k] + "\"";
  }
  if (written < names.size()) text += " and " + std::to_string(names.size() - written) + " more";
  return text;
}
