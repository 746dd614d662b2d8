// The option lines of the "ucci" reply: one table gives each option's word, kind, range and the
// value it shows, as UCI mode's table does (uci_options.cpp). UCCI's options are set through the
// parser's command codes (ucci_commands.cpp).
#include "protocol/ucci_options.h"

#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "search/thread_pool.h"

namespace zem {

namespace {

enum class Kind { Check, Spin, Button, String, Combo };

struct UcciOption {
  Keyword word;
  Kind kind;
  i32 min;
  i32 max;
  // A combo's values, ended by null.
  const char16_t* const* values;
  // The default the reply shows: the value in force.
  MxStringW (*shown)(const EngineSettings& settings, bool useMillisec);
};

MxStringW Flag(bool value) { return MxStringW(KeywordText(value ? Keyword::True : Keyword::False)); }

const UcciOption UcciOptions[] = {
    {Keyword::UseMillisec, Kind::Check, 0, 0, nullptr, [](const EngineSettings&, bool ms) { return Flag(ms); }},
    {Keyword::UseBook, Kind::Check, 0, 0, nullptr, [](const EngineSettings& s, bool) { return Flag(s.useBook); }},
    {Keyword::BookFiles, Kind::String, 0, 0, nullptr, [](const EngineSettings& s, bool) { return s.bookPath; }},
    {Keyword::HashSize, Kind::Spin, 0, 1048576, nullptr,
     [](const EngineSettings&, bool) { return MxStringW::FromInt(0); }},
    {Keyword::NewGame, Kind::Button, 0, 0, nullptr, nullptr},
    {Keyword::Pruning, Kind::Combo, 0, 0, PruningLevelNames,
     [](const EngineSettings& s, bool) { return MxStringW(PruningLevelName(s.chosenPruningLevel)); }},
    {Keyword::Knowledge, Kind::Combo, 0, 0, KnowledgeLevelNames,
     [](const EngineSettings& s, bool) { return MxStringW(KnowledgeLevelName(s.chosenKnowledgeLevel)); }},
    // Below full strength it overrides the two above, which return when it is set back.
    {Keyword::Level, Kind::Spin, 1, FullStrength, nullptr,
     [](const EngineSettings& s, bool) { return MxStringW::FromInt(s.strengthLevel); }},
    {Keyword::EvalFile, Kind::String, 0, 0, nullptr, [](const EngineSettings& s, bool) { return s.networkFile; }},
    // Announced so that a GUI offers it: the search runs on as many threads as the machine has.
    {Keyword::Threads, Kind::Spin, 1, HardwareThreads(), nullptr,
     [](const EngineSettings& s, bool) { return MxStringW::FromInt(s.threads); }},
};

void AppendWord(MxStringW& line, const MxStringW& word) {
  line.Append(u' ');
  line.Append(word);
}

void AppendKeyword(MxStringW& line, Keyword word) { AppendWord(line, KeywordText(word)); }

}  // namespace

// "option WORD type KIND", then a spin's "min MIN max MAX", a combo's "var ..." with the value in
// force first, and "default VALUE". The default value first among a combo's: adapters that drop
// the "default" word (UCI2WB) take the first value for it, and the GUI then sets that at every
// start.
void AnnounceUcciOptions(TextChannel& channel, const EngineSettings& settings, bool useMillisec) {
  for (const UcciOption& option : UcciOptions) {
    MxStringW line(KeywordText(Keyword::Option));
    AppendKeyword(line, option.word);
    AppendKeyword(line, Keyword::Type);
    switch (option.kind) {
      case Kind::Check:
        AppendKeyword(line, Keyword::Check);
        break;
      case Kind::Spin:
        AppendKeyword(line, Keyword::Spin);
        break;
      case Kind::Button:
        AppendKeyword(line, Keyword::Button);
        break;
      case Kind::String:
        AppendKeyword(line, Keyword::String);
        break;
      case Kind::Combo:
        line.AppendAscii(" combo");
        break;
    }
    if (option.kind == Kind::Spin) {
      AppendKeyword(line, Keyword::Min);
      AppendWord(line, MxStringW::FromInt(option.min));
      AppendKeyword(line, Keyword::Max);
      AppendWord(line, MxStringW::FromInt(option.max));
    }
    if (option.shown != nullptr) {
      const MxStringW shown = option.shown(settings, useMillisec);
      if (option.kind == Kind::Combo) {
        AppendKeyword(line, Keyword::Var);
        AppendWord(line, shown);
        for (i32 i = 0; option.values[i] != nullptr; ++i) {
          if (shown == MxStringW(option.values[i])) continue;
          AppendKeyword(line, Keyword::Var);
          AppendWord(line, option.values[i]);
        }
      }
      AppendKeyword(line, Keyword::Default);
      AppendWord(line, shown);
    }
    channel.WriteLine(line);
  }
}

}  // namespace zem
