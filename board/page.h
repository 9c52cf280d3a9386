// What the board shows: the entries as JSON and the page of the best games.
#ifndef BOARD_PAGE_H
#define BOARD_PAGE_H

#include <string>
#include <vector>

#include "store.h"

std::string htmlEscape(const std::string &s);
std::string jsonString(const std::string &s); // quoted and escaped
std::string entryJson(const Entry &e);
std::string entriesJson(const std::vector<Entry> &list);
// The page: the top ten of every cell (tops[cell]); watch links into the
// browser build under watchPrefix, none when it is empty.
std::string boardPage(const std::vector<std::vector<Entry>> &tops, const std::string &watchPrefix);
const char *cellName(int cell);

#endif
