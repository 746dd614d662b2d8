#include "match/results/play_settings.h"

#include "match/match_options.h"

#include "support/checksums.h"

namespace zem::match {

namespace {

// Milliseconds as seconds, without trailing zeros: 100 -> "0.1", 10000 -> "10".
std::string Seconds(i64 ms) {
  std::string text = std::to_string(ms / 1000);
  if (const i64 fraction = ms % 1000; fraction != 0) {
    std::string digits = std::to_string(1000 + fraction).substr(1);
    while (digits.back() == '0') digits.pop_back();
    text += "." + digits;
  }
  return text;
}

// The codes the dialect's settings were hashed by before their names were: fixed here, so that
// the fingerprints of those files stay what they were whatever the enumerations' order.
std::string OrdinalDialect(const EngineConfig& engine) {
  const int protocol = engine.protocol == Protocol::Uci ? 1 : 0;
  const int units = engine.units == TimeUnits::Milliseconds ? 1 : engine.units == TimeUnits::Seconds ? 2 : 0;
  return std::to_string(protocol) + " " + std::to_string(engine.ranksFromOne) + " " + std::to_string(units);
}

std::string NamedDialect(const EngineConfig& engine) {
  return std::string("proto=") + ProtocolName(engine.protocol) + " ranks=" + (engine.ranksFromOne ? "1" : "0") +
         " units=" + TimeUnitsName(engine.units);
}

// The text the fingerprint hashes: each engine's dialect as `dialect` spells it, its init lines
// each with its length (so that no two lists of lines spell the same text), the game rules.
std::string RulesText(const MatchOptions& options, std::string (*dialect)(const EngineConfig&)) {
  std::string rules;
  for (const EngineConfig& engine : options.engines) {
    // The dialect decides what the engine is told: its clock's unit, its ranks, its protocol.
    rules += "dialect " + dialect(engine) + "\n";
    rules += "init " + std::to_string(engine.initLines.size()) + "\n";
    for (const std::string& line : engine.initLines) rules += std::to_string(line.size()) + " " + line + "\n";
  }
  const GameSettings& game = options.game;
  rules += "max-moves " + std::to_string(game.rules.movesWithoutCapture) + "\nmax-game " +
           std::to_string(game.rules.gameMoves) + "\nmargin " + std::to_string(game.marginMs) + "\nresign " +
           std::to_string(game.resign.score) + " " + std::to_string(game.resign.moves) + "\ndraw " +
           std::to_string(game.draw.score) + " " + std::to_string(game.draw.moves) + "\n";
  return rules;
}

}  // namespace

std::string LimitText(const SearchLimit& limit) {
  if (limit.depth > 0) return "depth " + std::to_string(limit.depth);
  if (limit.moveTimeMs > 0) return "movetime " + std::to_string(limit.moveTimeMs);
  if (limit.movesPerPeriod > 0) return std::to_string(limit.movesPerPeriod) + "/" + Seconds(limit.baseMs);
  return Seconds(limit.baseMs) + "+" + Seconds(limit.incrementMs);
}

PlaySettings PlaySettingsOf(const MatchOptions& options) {
  PlaySettings settings;
  const std::string a = LimitText(LimitOf(options, 0)), b = LimitText(LimitOf(options, 1));
  settings.control = a == b ? a : "A " + a + ", B " + b;
  settings.rulesHash = Fnv1a64(RulesText(options, NamedDialect));
  return settings;
}

u64 OrdinalRulesHash(const MatchOptions& options) { return Fnv1a64(RulesText(options, OrdinalDialect)); }

}  // namespace zem::match
