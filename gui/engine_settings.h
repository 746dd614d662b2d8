#pragma once

// Which of an engine's announced options the page may set, and with which values: strength and
// resources only, each value one the engine announced.

#include <string>
#include <vector>

#include "match/engine/engine_client.h"

namespace zem::gui {

// The most analysis lines the page shows.
constexpr int MaxMultiPv = 5;

std::string Lower(std::string text);
bool Settable(const std::string& name);
// Empty when the value is one the engine announced for the option, else why not.
std::string CheckOptionValue(const match::EngineOption& option, const std::string& value);
// A combo's values for the page: weakest first when they are the usual steps of a level, else
// as announced.
std::vector<std::string> LevelValues(const match::EngineOption& option);

}  // namespace zem::gui
