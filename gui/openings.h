#pragma once

// The names players give the common first moves, as the Chinese Xiangqi Association's opening
// classification (the ECCO codes of 《中国象棋开局编码》) and every Xiangqi book call them: 中炮,
// 飞相局, 仙人指路, 起马局, 过宫炮, 士角炮 for red's first move, and the usual replies to the
// central cannon (屏风马, 顺炮, 列炮, 反宫马, 半途列炮).

#include <string>

#include "gui/game_line.h"

namespace zem::gui {

// The name of the game's opening, the longest one that its first moves match; empty for a
// game from another position or one whose first move has no name here.
std::string OpeningName(const GameLine& game);

}  // namespace zem::gui
