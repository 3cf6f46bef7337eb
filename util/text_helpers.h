#ifndef NORVEX_UTIL_TEXT_HELPERS_H
#define NORVEX_UTIL_TEXT_HELPERS_H

#include <cstddef>
#include <string>
#include <vector>

// Returns a new zero-terminated copy of s (length(s) + 1 bytes); the caller
// owns it and releases it with delete[].
char* Stoa(const std::string& s);

// Returns the bytes of s from pos to the end; empty when pos >= length(s).
// pos must not be negative.
std::string my_after(const std::string& s, int pos);

// Returns the first min(n, length(s)) bytes of s; empty when n <= 0.
std::string my_before(std::string s, int n);

// Returns the part of s before the first sep and stores the part after it in
// rest (empty when s holds no sep). rest may be the same object as s.
std::string next_record(const std::string& s, char sep, std::string& rest);

// The first `shown` names, each in double quotes, separated by ", ", then
// " and <k> more" when k names are left out: "a", "b" and 3 more.
std::string quoted_names(const std::vector<std::string>& names, std::size_t shown);

#endif
