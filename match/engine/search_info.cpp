/*
 * Turns the words of one "info" line into a SearchInfo in a single left-to-right pass, with
 * ParseInt reading the numbers. Fields not met keep their defaults, and a field that takes a value
 * moves the index past it.
 */
#include "match/engine/search_info.h"

#include <charconv>
#include <string_view>

namespace zem::match {

namespace {

// std::from_chars accepts no leading plus, so one is stepped over; the whole word must be digits,
// so "12x" fails.
template <typename Int>
bool ParseInt(std::string_view word, Int& value) {
  const char* end = word.data() + word.size();
  const auto [ptr, error] = std::from_chars(word.data() + (word.size() > 0 && word[0] == '+'), end, value);
  return error == std::errc() && ptr == end;
}

}  // namespace

SearchInfo ParseSearchInfo(const std::vector<std::string>& words) {
  SearchInfo info;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const std::string& word = words[i];
    const bool hasValue = i + 1 < words.size();
    if (word == "string") break;
    if (word == "pv") {
      // The moves run to the end of the line, so fields must come before "pv" to be read.
      info.pv.assign(words.begin() + i + 1, words.end());
      break;
    }
    if (word == "lowerbound" || word == "upperbound") {
      info.bound = true;
      continue;
    }
    if (!hasValue) break;
    if (word == "depth") {
      info.hasDepth = ParseInt(words[++i], info.depth);
    } else if (word == "multipv") {
      if (!ParseInt(words[++i], info.multiPv) || info.multiPv < 1) info.multiPv = 1;
    } else if (word == "nodes") {
      ParseInt(words[++i], info.nodes);
    } else if (word == "nps") {
      ParseInt(words[++i], info.nps);
    } else if (word == "time") {
      ParseInt(words[++i], info.timeMs);
    } else if (word == "score") {
      // UCI: "score cp S" or "score mate N"; UCCI: "score S".
      std::size_t at = i + 1;
      bool mate = false;
      if (words[at] == "cp") {
        ++at;
      } else if (words[at] == "mate") {
        mate = true;
        ++at;
      }
      i32 value = 0;
      if (at < words.size() && ParseInt(words[at], value)) {
        // "mate -3" becomes -30000 + 3 = -29997.
        if (mate) value = MateReportScore(value);
        info.score = value;
        info.mate = mate;
        info.hasScore = true;
        // The index moves only after a good number; otherwise the loop goes on with the words
        // after "score".
        i = at;
      }
    }
  }
  return info;
}

}  // namespace zem::match
