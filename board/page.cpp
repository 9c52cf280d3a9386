// The board's JSON and its page. Every name is escaped where it is shown:
// for HTML on the page, for JSON in the API.
#include "page.h"

#include <stdio.h>

// Indexed by the menu cell: 0 to 9 are the stages, 10 to 13 the endless modes. The order must
// follow the game's cells.
static const char *const CELL_NAMES[] = {
    "STAGE 1", "STAGE 2", "STAGE 3",  "STAGE 4", "STAGE 5",      "STAGE 6",         "STAGE 7",
    "STAGE 8", "STAGE 9", "STAGE 10", "ENDLESS", "ENDLESS HARD", "ENDLESS EXTREME", "ENDLESS INSANE",
};
#define CELLS ((int)(sizeof(CELL_NAMES) / sizeof(CELL_NAMES[0])))

// The column widths go by position: 1 is the rank, 2 the name, 6 the date. Moving a cell in row
// means changing them here. The fixed layout keeps the columns of all the tables in line.
static const char PAGE_HEAD[] =
    "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
    "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
    "<title>Vortuxe score board</title>\n<style>\n"
    "body{font-family:sans-serif;background:#10141c;color:#e8e8f0;margin:1em auto;max-width:60em}\n"
    "h1{font-size:1.6em}h2{font-size:1.1em;margin:1.2em 0 .3em}\n"
    "table{border-collapse:collapse;width:100%;table-layout:fixed}th,td{padding:.2em .6em;text-align:left}\n"
    "th:nth-child(1){width:2em}th:nth-child(2){width:14em}th:nth-child(6){width:11em}\n"
    "td.name{overflow-wrap:anywhere}\n"
    "th{border-bottom:1px solid #556}td.n{text-align:right}tr:nth-child(even){background:#1a2030}\n"
    "a{color:#8cf}.none{color:#889}\n</style>\n</head>\n<body>\n"
    "<h1>Vortuxe score board</h1>\n"
    "<p>Every game here was played again by the board from its replay and reached the same end. "
    "The board cannot tell an autopilot from a person.</p>\n";

const char *cellName(int cell)
{
    return cell >= 0 && cell < CELLS ? CELL_NAMES[cell] : "?";
}

// Both kinds of quote are replaced too, so the result also fits inside a quoted attribute. Each
// character is looked at once, so the & of a new entity is not escaped again.
std::string htmlEscape(const std::string &s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Returns the string with its surrounding quotes. The unsigned char matters: bytes from 0x80 up
// would otherwise count as below 0x20, whereas here they pass through unchanged.
std::string jsonString(const std::string &s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += (char)c;
        } else if (c < 0x20 || c == '<' || c == '>' || c == '&') {
            char u[8];
            snprintf(u, sizeof(u), "\\u%04x", c);
            out += u;
        } else {
            out += (char)c;
        }
    }
    return out + "\"";
}

// Must match the replay route registered in board.cpp. The id is a number, so the link needs no
// escaping.
static std::string replayLink(const Entry &e)
{
    return "/replays/" + std::to_string(e.id) + ".vrp";
}

std::string entryJson(const Entry &e)
{
    return "{\"id\":" + std::to_string(e.id) + ",\"cell\":" + std::to_string(e.cell) +
           ",\"name\":" + jsonString(e.name) + ",\"score\":" + std::to_string(e.score) +
           ",\"steps\":" + std::to_string(e.steps) + ",\"scene\":" + std::to_string(e.scene) +
           ",\"date\":" + jsonString(e.date) + ",\"replay\":" + jsonString(replayLink(e)) + "}";
}

std::string entriesJson(const std::vector<Entry> &list)
{
    std::string out = "[";
    // The comma goes before every entry but the first, and an empty list gives "[]".
    for (size_t i = 0; i < list.size(); i++)
        out += (i ? "," : "") + entryJson(list[i]);
    return out + "]";
}

// A game's length at the nominal 16 ms a step, as m:ss.
static std::string length(int steps)
{
    // Widened before multiplying, as an int would overflow above 134217727 steps. 10000 steps are
    // 160000 ms, so 160 s, shown as 2:40; part seconds are dropped.
    int s = (int)((long long)steps * 16 / 1000);
    char buf[32];
    snprintf(buf, sizeof(buf), "%d:%02d", s / 60, s % 60);
    return buf;
}

// Gives seven cells in the order of the header in boardPage. Name and date are escaped here.
static std::string row(int rank, const Entry &e, const std::string &watchPrefix)
{
    std::string link = replayLink(e);
    std::string r = "<tr><td class=\"n\">" + std::to_string(rank) + "</td><td class=\"name\">" +
                    htmlEscape(e.name.empty() ? "anonymous" : e.name) + "</td><td class=\"n score\">" +
                    std::to_string(e.score) + "</td><td class=\"n\">" + std::to_string(e.scene) +
                    "</td><td class=\"n\">" + length(e.steps) + "</td><td>" + htmlEscape(e.date) +
                    "</td><td><a class=\"download\" href=\"" + link + "\" download=\"vortuxe-" +
                    std::to_string(e.id) + ".vrp\">download</a>";
    // An empty prefix means there is no browser build to open. With "/play" and id 7 the link is
    // /play/?replay=/replays/7.vrp.
    if (!watchPrefix.empty())
        r += " <a class=\"watch\" href=\"" + htmlEscape(watchPrefix) + "/?replay=" + link +
             "\">watch</a>";
    return r + "</td></tr>\n";
}

std::string boardPage(const std::vector<std::vector<Entry>> &tops, const std::string &watchPrefix)
{
    std::string out = PAGE_HEAD;
    // Stops at the shorter of the names and the lists, so neither is read past its end.
    for (int c = 0; c < CELLS && c < (int)tops.size(); c++) {
        out += "<h2 id=\"cell-" + std::to_string(c) + "\">" + CELL_NAMES[c] + "</h2>\n";
        out += "<table class=\"scores\" data-cell=\"" + std::to_string(c) +
               "\">\n<tr><th>#</th><th>Name</th><th>Score</th><th>Scene</th><th>Length</th><th>Date "
               "(UTC)</th><th>Replay</th></tr>\n";
        if (tops[c].empty())
            out += "<tr><td class=\"none\" colspan=\"7\">No game yet</td></tr>\n";
        // Ranks follow the order of the list as given; nothing is sorted here, and equal scores
        // get different ranks.
        for (size_t i = 0; i < tops[c].size(); i++)
            out += row((int)i + 1, tops[c][i], watchPrefix);
        out += "</table>\n";
    }
    return out + "</body>\n</html>\n";
}
