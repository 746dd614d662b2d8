/*
 * Names a game's opening by comparing its first moves with a fixed table of move lines, read from
 * the top until one fits. The comparison is on the exact text of the names stored with the game's
 * moves, so a name in another script or with other digits would not match. Moves played after the
 * end of a line do not affect the match.
 */
#include "gui/openings.h"

#include <array>
#include <string_view>

namespace zem::gui {

namespace {

struct NamedOpening {
  std::array<std::string_view, 4> moves;  // Chinese names, simplified; empty ones match anything
  std::string_view name;
};

// Longer lines first: the first one that matches names the game. Either wing's move gives the
// same opening, so both are listed.
constexpr NamedOpening Openings[] = {
    {{"炮二平五", "马８进７", "马二进三", "马２进３"}, "中炮对屏风马 (Central Cannon vs Screen Horses)"},
    {{"炮八平五", "马２进３", "马八进七", "马８进７"}, "中炮对屏风马 (Central Cannon vs Screen Horses)"},
    {{"炮二平五", "马８进７", "马二进三", "马２进１"}, "中炮对单提马 (Central Cannon vs Single Lifted Horse)"},
    {{"炮二平五", "马２进３", "马二进三", "炮８平６"}, "中炮对反宫马 (Central Cannon vs Reverse Palcorner Horses)"},
    {{"炮二平五", "马８进７", "马二进三", "炮２平４"}, "中炮对反宫马 (Central Cannon vs Reverse Palcorner Horses)"},
    {{"炮二平五", "炮８平５"}, "顺炮 (Same Direction Cannons)"},
    {{"炮八平五", "炮２平５"}, "顺炮 (Same Direction Cannons)"},
    {{"炮二平五", "炮２平５"}, "列炮 (Opposite Direction Cannons)"},
    {{"炮八平五", "炮８平５"}, "列炮 (Opposite Direction Cannons)"},
    {{"炮二平五", "马８进７", "马二进三", "炮２平５"}, "半途列炮 (Halfway Opposite Cannons)"},
    {{"炮二平五", "马８进７"}, "中炮对屏风马 (Central Cannon vs Screen Horses)"},
    {{"炮八平五", "马２进３"}, "中炮对屏风马 (Central Cannon vs Screen Horses)"},
    {{"炮二平五"}, "中炮 (Central Cannon)"},
    {{"炮八平五"}, "中炮 (Central Cannon)"},
    {{"相三进五"}, "飞相局 (Elephant Opening)"},
    {{"相七进五"}, "飞相局 (Elephant Opening)"},
    {{"兵七进一"}, "仙人指路 (Pawn Opening)"},
    {{"兵三进一"}, "仙人指路 (Pawn Opening)"},
    {{"马二进三"}, "起马局 (Horse Opening)"},
    {{"马八进七"}, "起马局 (Horse Opening)"},
    {{"炮二平六"}, "过宫炮 (Cross Palace Cannon)"},
    {{"炮八平四"}, "过宫炮 (Cross Palace Cannon)"},
    {{"炮二平四"}, "士角炮 (Palcorner Cannon)"},
    {{"炮八平六"}, "士角炮 (Palcorner Cannon)"},
    {{"炮二平七"}, "金钩炮 (Golden Hook Cannon)"},
    {{"炮八平三"}, "金钩炮 (Golden Hook Cannon)"},
};

}  // namespace

std::string OpeningName(const GameLine& game) {
  // The table's lines are counted from the standard position; after any other start the same move
  // names would not mean the same opening.
  if (game.StartFen() != StartFen) return {};
  for (const NamedOpening& opening : Openings) {
    bool matches = true;
    for (std::size_t i = 0; i < opening.moves.size() && matches; ++i) {
      if (opening.moves[i].empty()) continue;
      // A game shorter than the line fails here before its moves are indexed. With only 炮二平五 and
      // 马８进７ played, the four-move lines that begin so fail at i = 2, and the two-move line
      // further down gives the name.
      matches = i < game.Moves().size() && game.Moves()[i].name == opening.moves[i];
    }
    if (matches) return std::string(opening.name);
  }
  return {};
}

}  // namespace zem::gui
