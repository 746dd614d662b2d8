#include "protocol/settings.h"

#include <initializer_list>
#include <utility>

#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"

namespace zem {

namespace {

// The executable's file name without its extension, and ".DAT". Only a dot in the file name is
// an extension: one in a directory name stays.
MxStringW BookFileName(const MxStringW& executablePath) {
  MxStringW executable(executablePath);
  i32 filePart = MxStringW::NotFound;
  MxStringW fileName;
  if (executable.MakeFullPath(filePart) && filePart != MxStringW::NotFound) {
    fileName = executable.Mid(filePart);
  }
  const i32 dot = fileName.ReverseFind(u'.');
  MxStringW name(dot == MxStringW::NotFound ? fileName : fileName.Left(dot));
  name.Append(u".DAT");
  return name;
}

}  // namespace

MxStringW BookPathFor(const MxStringW& executablePath, const MxStringW& directory) {
  MxStringW path(directory);
  path.EnsureTrailingSeparator();
  path.Append(BookFileName(executablePath));
  return path;
}

std::vector<MxStringW> BookPathCandidates(const MxStringW& executablePath, const MxStringW& workingDirectory) {
  std::vector<MxStringW> candidates{BookPathFor(executablePath, workingDirectory)};
  for (MxStringW& shared : SharedFileCandidates(executablePath, BookFileName(executablePath))) {
    candidates.push_back(std::move(shared));
  }
  return candidates;
}

MxStringW FindBookPath(const MxStringW& executablePath, const MxStringW& workingDirectory) {
  const std::vector<MxStringW> candidates = BookPathCandidates(executablePath, workingDirectory);
  const MxStringW found = FirstReadableFile(candidates);
  return found.IsEmpty() ? candidates.front() : found;
}

MxStringW DefaultBookPath() { return FindBookPath(ExecutablePath(), WorkingDirectory()); }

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

// The level words none, small, medium, large stand in this order among the keywords.
const char16_t* LevelWord(i32 level) {
  return KeywordText(static_cast<Keyword>(static_cast<i32>(Keyword::None) + ClampPruningLevel(level)));
}

}  // namespace

void AnnounceOptions(TextChannel& channel, const EngineSettings& settings) {
  using K = Keyword;
  MxStringW line = Words({K::Option, K::UseMillisec, K::Type, K::Check, K::Default});
  AppendWord(line, BooleanWord(settings.useMillisec));
  channel.WriteLine(line);

  line = Words({K::Option, K::UseBook, K::Type, K::Check, K::Default});
  AppendWord(line, BooleanWord(settings.useBook));
  channel.WriteLine(line);

  line = Words({K::Option, K::BookFiles, K::Type, K::String, K::Default});
  AppendWord(line, settings.bookPath);
  channel.WriteLine(line);

  line = Words({K::Option, K::HashSize, K::Type, K::Spin, K::Min});
  AppendWord(line, MxStringW::FromInt(0));
  AppendWord(line, KeywordText(K::Max));
  AppendWord(line, MxStringW::FromInt(1048576));
  AppendWord(line, KeywordText(K::Default));
  AppendWord(line, MxStringW::FromInt(0));
  channel.WriteLine(line);

  channel.WriteLine(Words({K::Option, K::NewGame, K::Type, K::Button}));

  // The default value first: adapters that drop the "default" word (UCI2WB) take the first
  // value for it, and the GUI then sets that at every start.
  line = Words({K::Option, K::Pruning, K::Type});
  line.AppendAscii(" combo");
  const i32 pruningDefault = ClampPruningLevel(settings.pruningLevel);
  AppendWord(line, KeywordText(K::Var));
  AppendWord(line, LevelWord(pruningDefault));
  for (i32 level = PruningNone; level <= PruningLarge; ++level) {
    if (level == pruningDefault) continue;
    AppendWord(line, KeywordText(K::Var));
    AppendWord(line, LevelWord(level));
  }
  AppendWord(line, KeywordText(K::Default));
  AppendWord(line, LevelWord(settings.pruningLevel));
  channel.WriteLine(line);
}

}  // namespace zem
