// The option lines of the "ucci" reply.
#include "protocol/ucci_options.h"

#include <initializer_list>

#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"
#include "search/thread_pool.h"

namespace zem {

namespace {

// Option lines are words joined by single spaces.
MxStringW Words(std::initializer_list<Keyword> words) {
  MxStringW line;
  for (Keyword word : words) {
    if (!line.IsEmpty()) line.Append(u' ');
    line.Append(KeywordText(word));
  }
  return line;
}

void AppendWord(MxStringW& line, const MxStringW& word) {
  line.Append(u' ');
  line.Append(word);
}

const char16_t* BooleanWord(bool value) { return KeywordText(value ? Keyword::True : Keyword::False); }

// "option WORD type combo var ... default NAME" over level names ended by a null. The default
// value first: adapters that drop the "default" word (UCI2WB) take the first value for it, and
// the GUI then sets that at every start.
void AnnounceLevelCombo(TextChannel& channel, Keyword word, const char16_t* const* names, i32 level) {
  using K = Keyword;
  MxStringW line = Words({K::Option, word, K::Type});
  line.AppendAscii(" combo");
  AppendWord(line, KeywordText(K::Var));
  AppendWord(line, names[level]);
  for (i32 other = 0; names[other] != nullptr; ++other) {
    if (other == level) continue;
    AppendWord(line, KeywordText(K::Var));
    AppendWord(line, names[other]);
  }
  AppendWord(line, KeywordText(K::Default));
  AppendWord(line, names[level]);
  channel.WriteLine(line);
}

// "option WORD type spin min MIN max MAX default VALUE".
void AnnounceSpin(TextChannel& channel, Keyword word, i32 min, i32 max, i32 value) {
  using K = Keyword;
  MxStringW line = Words({K::Option, word, K::Type, K::Spin, K::Min});
  AppendWord(line, MxStringW::FromInt(min));
  AppendWord(line, KeywordText(K::Max));
  AppendWord(line, MxStringW::FromInt(max));
  AppendWord(line, KeywordText(K::Default));
  AppendWord(line, MxStringW::FromInt(value));
  channel.WriteLine(line);
}

}  // namespace

void AnnounceUcciOptions(TextChannel& channel, const EngineSettings& settings, bool useMillisec) {
  using K = Keyword;
  MxStringW line = Words({K::Option, K::UseMillisec, K::Type, K::Check, K::Default});
  AppendWord(line, BooleanWord(useMillisec));
  channel.WriteLine(line);

  line = Words({K::Option, K::UseBook, K::Type, K::Check, K::Default});
  AppendWord(line, BooleanWord(settings.useBook));
  channel.WriteLine(line);

  line = Words({K::Option, K::BookFiles, K::Type, K::String, K::Default});
  AppendWord(line, settings.bookPath);
  channel.WriteLine(line);

  AnnounceSpin(channel, K::HashSize, 0, 1048576, 0);

  channel.WriteLine(Words({K::Option, K::NewGame, K::Type, K::Button}));

  AnnounceLevelCombo(channel, K::Pruning, PruningLevelNames, ClampPruningLevel(settings.pruningLevel));
  AnnounceLevelCombo(channel, K::Knowledge, KnowledgeLevelNames, ClampKnowledgeLevel(settings.knowledgeLevel));

  line = Words({K::Option, K::EvalFile, K::Type, K::String, K::Default});
  AppendWord(line, settings.networkFile);
  channel.WriteLine(line);

  // Announced so that a GUI offers it: the search runs on as many threads as the machine has.
  AnnounceSpin(channel, K::Threads, 1, HardwareThreads(), settings.threads);
}

}  // namespace zem
