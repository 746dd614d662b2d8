/*
 * Writes and reads the results file of a match: a version line, a heading line that identifies the
 * match, then one tab-separated line per game. FormatResultsHeading and FormatResultLine produce
 * the lines, and ParseResults takes them back through ParseHeading and ParseGame, which check
 * field counts, ranges and consistency. The writers and parsers share the field order by position,
 * so a change to one side needs the same change on the other. SameMatch, HeadingDifferences and
 * PlayDifferences compare what two headings say, and InSlice and SliceGames tell which games a
 * slice plays.
 */
#include "match/results/results_file.h"

#include <charconv>
#include <cstdio>
#include <cstdlib>

namespace zem::match {

namespace {

// ParseResults compares this line whole, and it decides whether the heading must have ten fields
// or eight.
constexpr std::string_view FirstLine = "zemtool match results 2";
// Written before the play settings were recorded: read all the same.
constexpr std::string_view FirstLineWithoutPlay = "zemtool match results 1";

// Names and reasons on one field: no tab or line break inside.
std::string Field(std::string text) {
  for (char& c : text) {
    if (c == '\t' || c == '\n' || c == '\r') c = ' ';
  }
  return text;
}

// Empty fields are kept, so n tabs always give n + 1 fields; a game without a failure note still
// has its nine. The views point into the caller's text and live no longer than it does.
std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t at = 0;;) {
    const std::size_t tab = line.find('\t', at);
    fields.push_back(line.substr(at, tab == std::string_view::npos ? std::string_view::npos : tab - at));
    if (tab == std::string_view::npos) return fields;
    at = tab + 1;
  }
}

// Succeeds only when the number uses up the whole text: "12x", " 12", an empty field or a value
// too large for T all fail.
template <typename T>
bool ParseWhole(std::string_view text, T& value, int base = 10) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

bool ParseDouble(std::string_view text, double& value) {
  // strtod needs a terminating zero, which a view into the middle of a line does not have.
  const std::string copy(text);
  char* end = nullptr;
  value = std::strtod(copy.c_str(), &end);
  return !copy.empty() && *end == '\0';
}

// The shortest text that reads back as the same number.
std::string Number(double value) {
  char text[40];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc() ? std::string(text, end) : std::string("nan");
}

// "key=value" with the expected key; empty view when the field is another.
bool Value(std::string_view field, std::string_view key, std::string_view& value) {
  // The size test comes first so that the character after the key exists when it is read. A field
  // with nothing after the "=" passes with an empty value.
  if (field.size() <= key.size() || field.substr(0, key.size()) != key || field[key.size()] != '=') return false;
  value = field.substr(key.size() + 1);
  return true;
}

std::string HashText(u64 hash) {
  char text[20];
  // Padded with zeros to 16 digits, the exact length ParseHeading demands of the play field.
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
  return text;
}

// The word "match" and the seven fields of HeadingFields come first, then tc and play in the newer
// form. Values are stored as they are read, so after a false return h may be partly filled.
bool ParseHeading(const std::vector<std::string_view>& fields, bool withPlay, ResultsHeading& h) {
  if (fields.size() != (withPlay ? 10u : 8u) || fields[0] != "match") return false;
  if (withPlay) {
    std::string_view control, play;
    PlaySettings settings;
    if (!Value(fields[8], "tc", control) || control.empty() || !Value(fields[9], "play", play) || play.size() != 16 ||
        !ParseWhole(play, settings.rulesHash, 16)) {
      return false;
    }
    settings.control = std::string(control);
    h.play = settings;
  }
  std::string_view a, b, games, shard, seed, openings, sprt;
  if (!Value(fields[1], "a", a) || !Value(fields[2], "b", b) || !Value(fields[3], "games", games) ||
      !Value(fields[4], "shard", shard) || !Value(fields[5], "seed", seed) || !Value(fields[6], "openings", openings) ||
      !Value(fields[7], "sprt", sprt)) {
    return false;
  }
  h.a = std::string(a);
  h.b = std::string(b);
  const std::size_t slash = shard.find('/');
  // Slices are numbered from 1: "2/4" is accepted, "0/4" and "5/4" are refused.
  if (!ParseWhole(games, h.games) || slash == std::string_view::npos || !ParseWhole(shard.substr(0, slash), h.shard) ||
      !ParseWhole(shard.substr(slash + 1), h.shards) || h.shards < 1 || h.shard < 1 || h.shard > h.shards) {
    return false;
  }
  // A "-" stands for no seed and leaves the optional empty, which differs from a seed of 0.
  if (seed != "-") {
    u64 value = 0;
    if (!ParseWhole(seed, value)) return false;
    h.seed = value;
  }
  if (!ParseWhole(openings, h.openingsHash, 16)) return false;
  if (sprt != "-") {
    SprtBounds bounds;
    double* parts[4] = {&bounds.elo0, &bounds.elo1, &bounds.alpha, &bounds.beta};
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) {
      // The last number runs to the end of the text, so a fifth one, as in "0,5,0.05,0.05,1",
      // stays in it and makes ParseDouble fail.
      const std::size_t comma = i < 3 ? sprt.find(',', at) : sprt.size();
      if (comma == std::string_view::npos || !ParseDouble(sprt.substr(at, comma - at), *parts[i])) return false;
      at = comma + 1;
    }
    h.sprt = bounds;
  }
  return true;
}

bool ParseGame(const std::vector<std::string_view>& fields, ScoredGame& game, double& cpu) {
  if (fields.size() != 9 || fields[0] != "game") return false;
  i32 number = 0, pair = 0;
  // The file counts games and pairs from 1, while ScoredGame counts from 0. The pair must agree
  // with the game: game 5 belongs to pair (5 - 1) / 2 + 1 = 3.
  if (!ParseWhole(fields[1], number) || number < 1 || !ParseWhole(fields[2], pair) || pair != (number - 1) / 2 + 1) {
    return false;
  }
  game.game = number - 1;
  if (fields[3] != "A" && fields[3] != "B") return false;
  game.aRed = fields[3] == "A";
  if (!ParseWhole(fields[4], game.points) || game.points < 0 || game.points > 2) return false;
  if (!ParseWhole(fields[5], game.moves) || game.moves < 0) return false;
  game.ending = std::string(fields[6]);
  game.failureNote = std::string(fields[7]);
  return ParseDouble(fields[8], cpu);
}

}  // namespace

// The slice's own number and the play settings are left out, so two slices of one match compare as
// the same. The bounds can be compared exactly because Number writes text that reads back as the
// same double.
bool ResultsHeading::SameMatch(const ResultsHeading& o) const {
  auto sameSprt = [](const std::optional<SprtBounds>& x, const std::optional<SprtBounds>& y) {
    if (x.has_value() != y.has_value()) return false;
    return !x || (x->elo0 == y->elo0 && x->elo1 == y->elo1 && x->alpha == y->alpha && x->beta == y->beta);
  };
  return a == o.a && b == o.b && games == o.games && shards == o.shards && seed == o.seed &&
         openingsHash == o.openingsHash && sameSprt(sprt, o.sprt);
}

std::string SliceName(const ResultsHeading& h) { return std::to_string(h.shard) + "/" + std::to_string(h.shards); }

bool InSlice(const ResultsHeading& h, i32 game) {
  return game >= 0 && game < h.games && PairInSlice(game, h.shard, h.shards);
}

// The order is the one ParseHeading reads at fields 1 to 7, and HeadingDifferences pairs two
// headings by position.
std::vector<std::string> HeadingFields(const ResultsHeading& h) {
  std::string sprt = "-";
  if (h.sprt)
    sprt = Number(h.sprt->elo0) + "," + Number(h.sprt->elo1) + "," + Number(h.sprt->alpha) + "," + Number(h.sprt->beta);
  return {"a=" + Field(h.a),
          "b=" + Field(h.b),
          "games=" + std::to_string(h.games),
          "shard=" + SliceName(h),
          "seed=" + (h.seed ? std::to_string(*h.seed) : std::string("-")),
          "openings=" + HashText(h.openingsHash),
          "sprt=" + sprt};
}

std::string FormatResultsHeading(const ResultsHeading& h) {
  // The version line follows from whether play is set, so a heading read without play settings is
  // written back in the older form.
  std::string line = std::string(h.play ? FirstLine : FirstLineWithoutPlay) + "\nmatch";
  for (const std::string& field : HeadingFields(h)) line.append("\t").append(field);
  if (h.play) line.append("\ttc=" + Field(h.play->control) + "\tplay=" + HashText(h.play->rulesHash));
  return line + "\n";
}

std::string HeadingDifferences(const ResultsHeading& theirs, const ResultsHeading& ours, std::string_view theirPlace,
                               std::string_view ourPlace, bool anySlice) {
  const std::vector<std::string> theirFields = HeadingFields(theirs), ourFields = HeadingFields(ours);
  std::string differences;
  for (std::size_t i = 0; i < theirFields.size() && i < ourFields.size(); ++i) {
    const bool sliceField = anySlice && theirFields[i].starts_with("shard=");
    // With anySlice only the number of slices has to agree: 1/4 against 2/4 is no difference,
    // while 1/4 against 1/3 is reported as slices of 4 and of 3.
    if (sliceField ? theirs.shards == ours.shards : theirFields[i] == ourFields[i]) continue;
    if (!differences.empty()) differences += "; ";
    differences += (sliceField ? "slices of " + std::to_string(theirs.shards) : theirFields[i]) + " " +
                   std::string(theirPlace) + ", " + (sliceField ? "of " + std::to_string(ours.shards) : ourFields[i]) +
                   " " + std::string(ourPlace);
  }
  return differences;
}

std::string PlayDifferences(const PlaySettings& theirs, const PlaySettings& ours, std::string_view theirPlace,
                            std::string_view ourPlace) {
  std::string differences;
  // Both sides go through Field because a control read from a file has already had its tabs and
  // line breaks replaced; the raw text could differ from its own written form.
  if (Field(theirs.control) != Field(ours.control)) {
    differences = "tc=" + Field(theirs.control) + " " + std::string(theirPlace) + ", tc=" + Field(ours.control) + " " +
                  std::string(ourPlace);
  }
  if (theirs.rulesHash != ours.rulesHash) {
    if (!differences.empty()) differences += "; ";
    // The hash tells only that something differs, not which setting, so the message names all it
    // covers.
    differences += "the dialects, init lines or game rules differ";
  }
  return differences;
}

std::string UncheckedPlayNote(const std::vector<std::string>& files) {
  std::string note;
  for (const std::string& file : files) note += (note.empty() ? "" : ", ") + file;
  return note + (files.size() == 1 ? " does" : " do") +
         " not record the play settings (limits, dialects, init lines, game rules), so they were not checked";
}

std::string FormatResultLine(const ScoredGame& game, double runnerCpuSeconds) {
  char cpu[32];
  std::snprintf(cpu, sizeof cpu, "%.3f", runnerCpuSeconds);
  // Game 4 of the schedule is written as game 5 of pair 3. The closing line break marks the line
  // as complete: ParseResults drops a last line without one.
  return "game\t" + std::to_string(game.game + 1) + "\t" + std::to_string(game.game / 2 + 1) + "\t" +
         (game.aRed ? "A" : "B") + "\t" + std::to_string(game.points) + "\t" + std::to_string(game.moves) + "\t" +
         Field(game.ending) + "\t" + Field(game.failureNote) + "\t" + cpu + "\n";
}

// Returns an empty string on success, else the reason. The file is reset first, and after an error
// it may still hold the heading and the games read before the bad line, so check the result before
// using it.
std::string ParseResults(std::string_view text, ResultsFile& file) {
  file = ResultsFile{};
  std::vector<std::string_view> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) break;  // cut short by a kill: left out
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  if (lines.size() < 2 || (lines[0] != FirstLine && lines[0] != FirstLineWithoutPlay)) {
    return "not a results file of zemtool match";
  }
  if (!ParseHeading(SplitTabs(lines[1]), lines[0] == FirstLine, file.heading)) return "line 2: not a match heading";
  for (std::size_t i = 2; i < lines.size(); ++i) {
    ScoredGame game;
    double cpu = 0;
    if (!ParseGame(SplitTabs(lines[i]), game, cpu)) return "line " + std::to_string(i + 1) + ": not a game result";
    file.games.push_back(game);
    // Overwritten by each line, not summed: the last game's figure stands for the whole file.
    file.runnerCpuSeconds = cpu;
  }
  return {};
}

// The games come out in ascending order; the same PairInSlice decides here and in InSlice, so both
// agree on what a slice holds.
std::vector<i32> SliceGames(i32 games, i32 shard, i32 shards) {
  std::vector<i32> slice;
  for (i32 game = 0; game < games; ++game) {
    if (PairInSlice(game, shard, shards)) slice.push_back(game);
  }
  return slice;
}

}  // namespace zem::match
