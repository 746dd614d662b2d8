#include <vector>

#include "protocol/text_channel.h"
#include "protocol/ucci_command.h"

namespace zem {

namespace {

constexpr const char16_t* KeywordTexts[KeywordCount] = {
    u"batch",     u"debug",        u"ponder",       u"usebook",      u"useegtb",    u"usemillisec", u"bookfiles",
    u"egtbpaths", u"evalapi",      u"evalfile",     u"hashsize",     u"threads",    u"drawmoves",   u"repetition",
    u"idle",      u"pruning",      u"knowledge",    u"selectivity",  u"style",      u"newgame",     u"alwaysdraw",
    u"checkban",  u"asianrule",    u"chineserule",  u"none",         u"small",      u"medium",      u"large",
    u"solid",     u"normal",       u"risky",        u"depth",        u"nodes",      u"time",        u"opptime",
    u"movestogo", u"oppmovestogo", u"increment",    u"oppincrement", u"draw",       u"ucci",        u"isready",
    u"ponderhit", u"stop",         u"setoption",    u"position",     u"banmoves",   u"go",          u"quit",
    u"id",        u"option",       u"ucciok",       u"readyok",      u"info",       u"bestmove",    u"nobestmove",
    u"pophash",   u"bye",          u"name",         u"copyright",    u"author",     u"user",        u"fen",
    u"startpos",  u"midgamepos",   u"checkmatepos", u"zugzwangpos",  u"endgamepos", u"probe",       u"on",
    u"off",       u"true",         u"false",        u"promotion",    u"randomness", u"moves",       u"infinite",
    u"score",     u"pv",           u"currmove",     u"message",      u"resign",     u"type",        u"check",
    u"default",   u"string",       u"spin",         u"min",          u"max",        u"var",         u"button",
    u"version",   u"level",
};
static_assert(sizeof KeywordTexts / sizeof KeywordTexts[0] == std::size_t(Keyword::Level) + 1);

// Words of a line are separated by tabs and spaces; the file lists of options by semicolons.
constexpr const char16_t* WordSeparators = u"\t ";
constexpr const char16_t* ListSeparators = u";";

bool Is(const MxStringW& word, Keyword keyword) { return word.EqualsNoCase(KeywordText(keyword)); }

// Takes the words of a line off its front, as a cursor over the line, so that a long line is
// read once. Empty pieces between separators are skipped and every word is trimmed.
class WordReader {
 public:
  explicit WordReader(const MxStringW& text) : line(text) {}

  bool Next(MxStringW& word) { return NextPiece(WordSeparators, word); }

  bool NextPiece(const char16_t* separators, MxStringW& piece) {
    while (cursor < line.Length()) {
      i32 end = line.FindOneOf(separators, cursor);
      if (end == MxStringW::NotFound) end = line.Length();
      piece.Assign(line.Text() + cursor, end - cursor);
      cursor = end < line.Length() ? end + 1 : end;
      piece.Trim();
      if (!piece.IsEmpty()) return true;
    }
    piece.Clear();
    return false;
  }

  // The text not yet taken.
  MxStringW Rest() const { return line.Mid(cursor); }
  void SkipToEnd() { cursor = line.Length(); }

 private:
  const MxStringW& line;
  i32 cursor = 0;
};

bool ReadBoolean(WordReader& words) {
  MxStringW word;
  if (!words.Next(word)) return false;
  return Is(word, Keyword::On) || Is(word, Keyword::True);
}

i32 ReadNumber(WordReader& words) {
  MxStringW word;
  return words.Next(word) ? word.ToInt() : 0;
}

i32 ReadLevel(WordReader& words) {
  MxStringW word;
  if (!words.Next(word)) return 0;
  constexpr Keyword Levels[] = {Keyword::None, Keyword::Small, Keyword::Medium, Keyword::Large};
  for (i32 level = 0; level < 4; ++level) {
    if (Is(word, Levels[level])) return level;
  }
  return 0;
}

// Every non-empty, trimmed piece of the rest of the line between semicolons.
void ReadList(WordReader& words, std::vector<MxStringW>& list) {
  list.clear();
  MxStringW piece;
  while (words.NextPiece(ListSeparators, piece)) list.push_back(piece);
}

// Every word of exactly four characters (a move in coordinate text); other words are dropped.
void ReadMoveList(WordReader& words, std::vector<MxStringW>& list) {
  list.clear();
  MxStringW word;
  while (words.Next(word)) {
    if (word.Length() == 4) list.push_back(word);
  }
}

// A word that stands for one code.
struct CommandRule {
  Keyword word;
  CommandCode code;
};

// How each option word's value is read, and where it is stored (nowhere for the options that
// have no effect).
enum class ValueKind { Boolean, List, Word, Number, Level, Style, Nothing };

struct OptionRule {
  Keyword word;
  CommandCode code;
  ValueKind kind;
  bool UcciCommand::*flag;
  i32 UcciCommand::*number;
  std::vector<MxStringW> UcciCommand::*list;
};

constexpr OptionRule OptionRules[] = {
    {Keyword::UseMillisec, CommandCode::SetUseMillisec, ValueKind::Boolean, &UcciCommand::useMillisecValue, nullptr,
     nullptr},
    {Keyword::Batch, CommandCode::SetBatch, ValueKind::Boolean, &UcciCommand::batchValue, nullptr, nullptr},
    {Keyword::Debug, CommandCode::SetDebug, ValueKind::Boolean, &UcciCommand::debugValue, nullptr, nullptr},
    {Keyword::Ponder, CommandCode::SetPonder, ValueKind::Boolean, &UcciCommand::ponderValue, nullptr, nullptr},
    {Keyword::UseBook, CommandCode::SetUseBook, ValueKind::Boolean, &UcciCommand::useBookValue, nullptr, nullptr},
    {Keyword::UseEgtb, CommandCode::SetUseEgtb, ValueKind::Boolean, nullptr, nullptr, nullptr},
    {Keyword::Promotion, CommandCode::SetPromotion, ValueKind::Boolean, nullptr, nullptr, nullptr},
    {Keyword::BookFiles, CommandCode::SetBookFiles, ValueKind::List, nullptr, nullptr, &UcciCommand::bookFiles},
    {Keyword::EgtbPaths, CommandCode::SetEgtbPaths, ValueKind::List, nullptr, nullptr, nullptr},
    {Keyword::EvalApi, CommandCode::SetEvalApi, ValueKind::Word, nullptr, nullptr, nullptr},
    {Keyword::HashSize, CommandCode::SetHashSize, ValueKind::Number, nullptr, &UcciCommand::hashSizeValue, nullptr},
    {Keyword::Threads, CommandCode::SetThreads, ValueKind::Number, nullptr, &UcciCommand::threadsValue, nullptr},
    {Keyword::Idle, CommandCode::SetIdle, ValueKind::Level, nullptr, &UcciCommand::idleLevel, nullptr},
    {Keyword::Pruning, CommandCode::SetPruning, ValueKind::Level, nullptr, &UcciCommand::pruningLevel, nullptr},
    {Keyword::Knowledge, CommandCode::SetKnowledge, ValueKind::Level, nullptr, &UcciCommand::knowledgeLevel, nullptr},
    {Keyword::EvalFile, CommandCode::SetEvalFile, ValueKind::List, nullptr, nullptr, &UcciCommand::evalFiles},
    {Keyword::Level, CommandCode::SetLevel, ValueKind::Number, nullptr, &UcciCommand::strengthLevel, nullptr},
    {Keyword::Selectivity, CommandCode::SetSelectivity, ValueKind::Level, nullptr, nullptr, nullptr},
    {Keyword::Randomness, CommandCode::SetSelectivity, ValueKind::Level, nullptr, nullptr, nullptr},
    {Keyword::Style, CommandCode::SetStyle, ValueKind::Style, nullptr, nullptr, nullptr},
    {Keyword::NewGame, CommandCode::SetNewGame, ValueKind::Nothing, nullptr, nullptr, nullptr},
};

void ParseSetOption(WordReader& words, UcciCommand& command) {
  MxStringW word;
  if (!words.Next(word)) return;
  for (const OptionRule& rule : OptionRules) {
    if (!Is(word, rule.word)) continue;
    command.code = rule.code;
    std::vector<MxStringW> unusedList;
    switch (rule.kind) {
      case ValueKind::Boolean: {
        const bool value = ReadBoolean(words);
        if (rule.flag != nullptr) command.*rule.flag = value;
        break;
      }
      case ValueKind::List:
        ReadList(words, rule.list != nullptr ? command.*rule.list : unusedList);
        break;
      case ValueKind::Word:
      case ValueKind::Style:  // solid, normal or risky: read, but nothing uses it
        words.Next(word);
        break;
      case ValueKind::Number: {
        const i32 value = ReadNumber(words);
        if (rule.number != nullptr) command.*rule.number = value;
        break;
      }
      case ValueKind::Level: {
        const i32 value = ReadLevel(words);
        if (rule.number != nullptr) command.*rule.number = value;
        break;
      }
      case ValueKind::Nothing:
        break;
    }
    return;
  }
  // Any other option word, "drawmoves" and "repetition" among them, leaves code None.
}

void ParseId(WordReader& words, UcciCommand& command) {
  MxStringW field;
  if (!words.Next(field)) return;
  constexpr CommandRule IdRules[] = {
      {Keyword::Version, CommandCode::IdVersion},     {Keyword::Name, CommandCode::IdName},
      {Keyword::Copyright, CommandCode::IdCopyright}, {Keyword::Author, CommandCode::IdAuthor},
      {Keyword::User, CommandCode::IdUser},
  };
  for (const CommandRule& rule : IdRules) {
    if (Is(field, rule.word)) command.code = rule.code;
  }
  // The identification text itself is not kept: the engine ignores these lines.
  words.SkipToEnd();
}

void ParsePosition(WordReader& words, UcciCommand& command) {
  command.code = CommandCode::Position;
  MxStringW word;
  if (!words.Next(word)) return;
  const MxStringW rest = words.Rest();
  const i32 movesAt = rest.FindNoCase(KeywordText(Keyword::Moves));
  if (Is(word, Keyword::StartPos)) {
    command.positionText.Assign(StartPositionFen);
  } else {
    command.positionText = movesAt == MxStringW::NotFound ? rest : rest.Left(movesAt);
  }
  command.moveTexts.clear();
  if (movesAt == MxStringW::NotFound) return;
  const MxStringW moves = rest.Mid(movesAt + 5);
  WordReader moveWords(moves);
  ReadMoveList(moveWords, command.moveTexts);
}

// Clamps a clock number from the go line: not greater than 0 becomes 0.
i64 NotNegative(i64 value) { return value > 0 ? value : 0; }

// The clock words of a timed go. Controllers send them in different orders ("time T increment
// I opptime O oppincrement OI", or "time T opptime O oppincrement OI increment I"), so each is
// found by its keyword, with its number right after it.
enum ClockWord { OwnTime, OwnIncrement, OwnMovesToGo, OppTime, OppIncrement, OppMovesToGo, ClockWords };
constexpr Keyword ClockKeywords[ClockWords] = {
    Keyword::Time,    Keyword::Increment,    Keyword::MovesToGo,
    Keyword::OppTime, Keyword::OppIncrement, Keyword::OppMovesToGo,
};

i32 ClockWordOf(const MxStringW& word) {
  for (i32 k = 0; k < ClockWords; ++k) {
    if (Is(word, ClockKeywords[k])) return k;
  }
  return -1;
}

struct ClockNumbers {
  i64 value[ClockWords] = {};
  bool given[ClockWords] = {};

  bool Has(ClockWord k) const { return given[k]; }
  i64 Clamped(ClockWord k) const { return NotNegative(value[k]); }
};

// Every clock word followed by a word that is not itself a clock word takes that word as its
// number (the last one wins when a word repeats); other words are passed over.
ClockNumbers ReadClockNumbers(const MxStringW& first, WordReader& words) {
  std::vector<MxStringW> w{first};
  MxStringW word;
  while (words.Next(word)) w.push_back(word);
  ClockNumbers clock;
  for (std::size_t i = 0; i + 1 < w.size(); ++i) {
    const i32 k = ClockWordOf(w[i]);
    if (k < 0 || ClockWordOf(w[i + 1]) >= 0) continue;
    clock.value[k] = w[i + 1].ToInt();
    clock.given[k] = true;
    ++i;
  }
  return clock;
}

// The clock form: "movestogo" makes it the moves-per-session form, otherwise it is the increment
// form, which "time" alone also takes (then unclamped). Without its own time it is no go form.
void ParseGoClock(const MxStringW& first, WordReader& words, bool ponder, bool draw, UcciCommand& command) {
  const ClockNumbers clock = ReadClockNumbers(first, words);
  if (!clock.Has(OwnTime)) return;
  const bool opponentGiven = clock.Has(OppTime) || clock.Has(OppIncrement) || clock.Has(OppMovesToGo);
  if (clock.Has(OwnMovesToGo)) {
    command.code = CommandCode::GoMovesToGo;
    GoMovesToGoArgs& args = command.goMovesToGo;
    args.time = clock.Clamped(OwnTime);
    args.movesToGo = i32(clock.Clamped(OwnMovesToGo));
    args.opponentTime = clock.Clamped(OppTime);
    args.opponentMovesToGo = i32(clock.Clamped(OppMovesToGo));
    args.opponentGiven = opponentGiven;
    args.ponder = ponder;
    args.draw = draw;
    return;
  }
  command.code = CommandCode::GoIncrement;
  GoIncrementArgs& args = command.goIncrement;
  const bool timeAlone = !clock.Has(OwnIncrement) && !opponentGiven;
  args.time = timeAlone ? clock.value[OwnTime] : clock.Clamped(OwnTime);
  args.increment = clock.Clamped(OwnIncrement);
  args.opponentTime = clock.Clamped(OppTime);
  args.opponentIncrement = clock.Clamped(OppIncrement);
  args.opponentGiven = opponentGiven;
  args.ponder = ponder;
  args.draw = draw;
}

void ParseGo(WordReader& words, UcciCommand& command) {
  MxStringW word;
  if (!words.Next(word)) return;
  bool ponder = false;
  bool draw = false;
  // At most one prefix: "go draw ponder ..." is not a go form.
  if (Is(word, Keyword::Ponder)) {
    ponder = true;
    if (!words.Next(word)) return;
  } else if (Is(word, Keyword::Draw)) {
    draw = true;
    if (!words.Next(word)) return;
  }
  if (Is(word, Keyword::Infinite)) {
    command.code = CommandCode::GoInfinite;
    command.goInfinite = GoInfiniteArgs{ponder, draw};
  } else if (Is(word, Keyword::Depth)) {
    command.code = CommandCode::GoDepth;
    MxStringW number;
    if (!words.Next(number)) return;
    const i32 depth = number.ToInt();
    command.goDepth = GoDepthArgs{depth < 1 ? 0 : depth, ponder, draw};
  } else if (ClockWordOf(word) >= 0) {
    ParseGoClock(word, words, ponder, draw, command);
  }
  // "nodes" and every other word: not supported, code None.
}

// First words that need nothing more than their code.
constexpr CommandRule PlainCommands[] = {
    {Keyword::Ucci, CommandCode::Ucci},
    {Keyword::UcciOk, CommandCode::UcciOk},
    {Keyword::IsReady, CommandCode::IsReady},
    {Keyword::ReadyOk, CommandCode::ReadyOk},
    {Keyword::Stop, CommandCode::Stop},
    {Keyword::BestMove, CommandCode::BestMove},
    {Keyword::NoBestMove, CommandCode::NoBestMove},
    {Keyword::Quit, CommandCode::Quit},
    {Keyword::Bye, CommandCode::Bye},
};

}  // namespace

const char16_t* KeywordText(Keyword word) { return KeywordTexts[i32(word)]; }

void ParseCommandLine(const MxStringW& line, UcciCommand& command) {
  command.code = CommandCode::None;
  WordReader words(line);
  MxStringW first;
  if (!words.Next(first)) return;
  for (const CommandRule& rule : PlainCommands) {
    if (Is(first, rule.word)) {
      command.code = rule.code;
      return;
    }
  }
  if (Is(first, Keyword::Id)) {
    ParseId(words, command);
  } else if (Is(first, Keyword::SetOption)) {
    ParseSetOption(words, command);
  } else if (Is(first, Keyword::Position)) {
    ParsePosition(words, command);
  } else if (Is(first, Keyword::BanMoves)) {
    command.code = CommandCode::BanMoves;
    ReadMoveList(words, command.bannedMoveTexts);
  } else if (Is(first, Keyword::Go)) {
    ParseGo(words, command);
  } else if (Is(first, Keyword::PonderHit)) {
    command.code = CommandCode::PonderHit;
    MxStringW word;
    command.ponderhitDraw = words.Next(word) && Is(word, Keyword::Draw);
  }
  // "info", "probe", "pophash" and unknown first words: code None.
}

bool ParseCommand(TextChannel& channel, UcciCommand& command) {
  MxStringW line;
  if (!channel.ReadLine(line)) return false;
  ParseCommandLine(line, command);
  return true;
}

}  // namespace zem
