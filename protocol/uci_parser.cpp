#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "protocol/uci_command.h"
#include "protocol/ucci_command.h"

namespace zem {

namespace {

// One word of the line, as the span it covers, so that an option value keeps its inner spaces.
struct WordSpan {
  i32 start;
  i32 end;
};

bool IsSeparator(char16_t c) { return c == u' ' || c == u'\t'; }

std::vector<WordSpan> SplitWords(const MxStringW& line) {
  std::vector<WordSpan> words;
  const i32 n = line.Length();
  for (i32 i = 0; i < n;) {
    while (i < n && IsSeparator(line[i])) ++i;
    const i32 start = i;
    while (i < n && !IsSeparator(line[i])) ++i;
    if (i > start) words.push_back({start, i});
  }
  return words;
}

MxStringW TextOf(const MxStringW& line, WordSpan span) { return line.Mid(span.start, span.end - span.start); }

bool Is(const MxStringW& line, WordSpan span, const char16_t* word) { return TextOf(line, span).EqualsNoCase(word); }

void Refuse(UciCommand& command, const char* reason, const MxStringW& subject = MxStringW()) {
  MxStringW text = MxStringW::FromAscii(reason);
  if (!subject.IsEmpty()) {
    text.AppendAscii(": ");
    text.Append(subject);
  }
  command.refusals.push_back(text);
}

// A whole word that is a decimal number (an optional sign, then digits only).
bool ReadWholeNumber(const MxStringW& word, i64& value) {
  const std::string text = word.ToUtf8();
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(text.c_str(), &end, 10);
  if (end == text.c_str() || *end != '\0' || errno == ERANGE) return false;
  value = n;
  return true;
}

// ---- go --------------------------------------------------------------------------------------

// Clock words may be negative: a controller that keeps a margin of its own can send a clock
// below zero, which counts as no time left. Other numbers must be 0 or more.
enum class GoValue { Clock, Number, Flag, Moves };

struct GoWord {
  const char16_t* word;
  GoValue kind;
  i64 UciGoArgs::*number;
  bool UciGoArgs::*flag;
};

constexpr GoWord GoWords[] = {
    {u"wtime", GoValue::Clock, &UciGoArgs::wtime, nullptr},
    {u"btime", GoValue::Clock, &UciGoArgs::btime, nullptr},
    {u"winc", GoValue::Clock, &UciGoArgs::winc, nullptr},
    {u"binc", GoValue::Clock, &UciGoArgs::binc, nullptr},
    {u"movestogo", GoValue::Number, &UciGoArgs::movesToGo, nullptr},
    {u"movetime", GoValue::Clock, &UciGoArgs::moveTime, nullptr},
    {u"depth", GoValue::Number, &UciGoArgs::depth, nullptr},
    {u"nodes", GoValue::Number, &UciGoArgs::nodes, nullptr},
    {u"mate", GoValue::Number, &UciGoArgs::mate, nullptr},
    {u"perft", GoValue::Number, &UciGoArgs::perft, nullptr},
    {u"infinite", GoValue::Flag, nullptr, &UciGoArgs::infinite},
    {u"ponder", GoValue::Flag, nullptr, &UciGoArgs::ponder},
    {u"searchmoves", GoValue::Moves, nullptr, nullptr},
};

const GoWord* GoWordOf(const MxStringW& line, WordSpan span) {
  for (const GoWord& rule : GoWords) {
    if (Is(line, span, rule.word)) return &rule;
  }
  return nullptr;
}

void ParseGo(const MxStringW& line, const std::vector<WordSpan>& words, UciCommand& command) {
  UciGoArgs& go = command.go;
  for (std::size_t i = 1; i < words.size(); ++i) {
    const MxStringW word = TextOf(line, words[i]);
    const GoWord* rule = GoWordOf(line, words[i]);
    if (rule == nullptr) {
      Refuse(command, "go: unknown word", word);
      continue;
    }
    switch (rule->kind) {
      case GoValue::Flag:
        go.*rule->flag = true;
        break;
      case GoValue::Clock:
      case GoValue::Number: {
        i64 value = 0;
        const bool clock = rule->kind == GoValue::Clock;
        const bool hasValue = i + 1 < words.size() && GoWordOf(line, words[i + 1]) == nullptr;
        if (!hasValue || !ReadWholeNumber(TextOf(line, words[i + 1]), value) || (value < 0 && !clock)) {
          Refuse(command, clock ? "go: a number must follow" : "go: a number of 0 or more must follow", word);
          if (hasValue) ++i;
          break;
        }
        go.*rule->number = std::max<i64>(value, 0);
        ++i;
        break;
      }
      case GoValue::Moves:
        // Every word up to the next go word is a move of the list.
        go.searchMoves.clear();
        while (i + 1 < words.size() && GoWordOf(line, words[i + 1]) == nullptr) {
          const MxStringW move = TextOf(line, words[++i]);
          if (move.Length() == 4) {
            go.searchMoves.push_back(move);
          } else {
            Refuse(command, "searchmoves: not a move", move);
          }
        }
        break;
    }
  }
}

// ---- setoption ---------------------------------------------------------------------------------

// "setoption name N... [value V...]": the name may hold spaces ("Clear Hash"); the value is the
// rest of the line as written, so a file name keeps its spaces.
void ParseSetOption(const MxStringW& line, const std::vector<WordSpan>& words, UciCommand& command) {
  if (words.size() < 2 || !Is(line, words[1], u"name")) {
    Refuse(command, "setoption: \"name\" must follow");
    command.code = UciCode::None;
    return;
  }
  std::size_t i = 2;
  for (; i < words.size() && !Is(line, words[i], u"value"); ++i) {
    if (!command.optionName.IsEmpty()) command.optionName.Append(u' ');
    command.optionName.Append(TextOf(line, words[i]));
  }
  // Words split at blanks and tabs only; other white space at the ends is no part of a name.
  command.optionName.Trim();
  if (i < words.size()) {
    command.optionHasValue = true;
    if (i + 1 < words.size()) {
      command.optionValue = line.Mid(words[i + 1].start);
      command.optionValue.Trim();
    }
  }
}

// ---- position ----------------------------------------------------------------------------------

void ParsePosition(const MxStringW& line, const std::vector<WordSpan>& words, UciCommand& command) {
  UcciCommand ucci;
  ParseCommandLine(line, ucci);
  command.positionText = ucci.positionText;
  command.moveTexts = ucci.moveTexts;
  if (command.positionText.IsEmpty()) Refuse(command, "position: \"startpos\" or \"fen FEN\" must follow");
  // The move list keeps only words of four characters; the others are named, not dropped unseen.
  std::size_t i = 2;
  while (i < words.size() && !Is(line, words[i], u"moves")) ++i;
  for (++i; i < words.size(); ++i) {
    MxStringW word = TextOf(line, words[i]);
    word.Trim();
    if (!word.IsEmpty() && word.Length() != 4) Refuse(command, "position: not a move, skipped", word);
  }
}

struct CommandWord {
  const char16_t* word;
  UciCode code;
};

constexpr CommandWord CommandWords[] = {
    {u"uci", UciCode::Uci},           {u"debug", UciCode::Debug},
    {u"isready", UciCode::IsReady},   {u"setoption", UciCode::SetOption},
    {u"register", UciCode::Register}, {u"ucinewgame", UciCode::UciNewGame},
    {u"position", UciCode::Position}, {u"go", UciCode::Go},
    {u"stop", UciCode::Stop},         {u"ponderhit", UciCode::PonderHit},
    {u"quit", UciCode::Quit},         {u"d", UciCode::Display},
    {u"eval", UciCode::Evaluate},
};

}  // namespace

void ParseUciCommandLine(const MxStringW& line, UciCommand& command) {
  command = UciCommand{};
  const std::vector<WordSpan> words = SplitWords(line);
  if (words.empty()) return;
  command.word = TextOf(line, words[0]);
  for (const CommandWord& rule : CommandWords) {
    if (command.word.EqualsNoCase(rule.word)) command.code = rule.code;
  }
  if (command.code == UciCode::None) Refuse(command, "unknown command", command.word);
  switch (command.code) {
    case UciCode::SetOption:
      ParseSetOption(line, words, command);
      break;
    case UciCode::Position:
      ParsePosition(line, words, command);
      break;
    case UciCode::Go:
      ParseGo(line, words, command);
      break;
    default:
      break;
  }
}

}  // namespace zem
