#pragma once

#include <string>
#include <vector>

/// Every match of an ECMAScript pattern in the text, each row the whole match and then its groups
/// (a group that took no part is ""). Never throws: a bad pattern is logged and ends the search,
/// and at most 10000 rows are returned.
std::vector<std::vector<std::string>> regexMatch(std::string text, const std::string& pattern);
