#pragma once

// The names of the four steps of the engine's graded options (the pruning and the knowledge
// level), as both protocols' options and the tools write them; a null ends the list (the form a
// combo option's values take).

#include "support/int_types.h"

namespace zem {

constexpr i32 GradedLevelCount = 4;
constexpr const char16_t* GradedLevelNames[GradedLevelCount + 1] = {u"none", u"small", u"medium", u"large", nullptr};

}  // namespace zem
