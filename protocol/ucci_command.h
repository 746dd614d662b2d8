#pragma once

#include <vector>

#include "support/int_types.h"
#include "support/wide_string.h"

namespace zem {

class TextChannel;

// What one protocol line was. The values are fixed: the command loop, the engine's command
// handler and the search's input poll switch on them. Lines that travel the other way
// (identification, "readyok", "bestmove" ...) get codes too, which the engine ignores.
enum class CommandCode : i32 {
  None = 0,  // unrecognised first word or option, unsupported or malformed form
  Ucci = 2,
  IdVersion = 3,
  IdName = 4,
  IdCopyright = 5,
  IdAuthor = 6,
  IdUser = 7,
  UcciOk = 26,
  IsReady = 27,
  ReadyOk = 28,
  SetUseMillisec = 29,
  SetBatch = 30,
  SetDebug = 31,
  SetPonder = 32,
  SetUseBook = 33,
  SetUseEgtb = 34,
  SetBookFiles = 35,
  SetEgtbPaths = 36,
  SetEvalApi = 37,
  SetHashSize = 38,
  SetThreads = 39,
  SetIdle = 40,
  SetPromotion = 41,
  SetPruning = 42,
  SetKnowledge = 43,
  SetSelectivity = 44,  // also "setoption randomness"
  SetStyle = 45,
  SetNewGame = 46,
  Position = 47,
  BanMoves = 48,
  GoInfinite = 49,
  GoDepth = 50,
  GoMovesToGo = 52,
  GoIncrement = 53,  // "go time T increment I ..." and "go time T" alone
  Stop = 58,
  BestMove = 59,
  NoBestMove = 60,
  Quit = 61,
  Bye = 62,
  PonderHit = 63,
  SetEvalFile = 64,  // "setoption evalfile": the network file of knowledge large
  SetLevel = 65,     // "setoption level": the strength level, 1 .. FullStrength
};

// The protocol's words, in table order; KeywordText gives the text of each.
enum class Keyword : i32 {
  Batch,
  Debug,
  Ponder,
  UseBook,
  UseEgtb,
  UseMillisec,
  BookFiles,
  EgtbPaths,
  EvalApi,
  EvalFile,
  HashSize,
  Threads,
  DrawMoves,
  Repetition,
  Idle,
  Pruning,
  Knowledge,
  Selectivity,
  Style,
  NewGame,
  AlwaysDraw,
  CheckBan,
  AsianRule,
  ChineseRule,
  None,
  Small,
  Medium,
  Large,
  Solid,
  Normal,
  Risky,
  Depth,
  Nodes,
  Time,
  OppTime,
  MovesToGo,
  OppMovesToGo,
  Increment,
  OppIncrement,
  Draw,
  Ucci,
  IsReady,
  PonderHit,
  Stop,
  SetOption,
  Position,
  BanMoves,
  Go,
  Quit,
  Id,
  Option,
  UcciOk,
  ReadyOk,
  Info,
  BestMove,
  NoBestMove,
  PopHash,
  Bye,
  Name,
  Copyright,
  Author,
  User,
  Fen,
  StartPos,
  MidgamePos,
  CheckmatePos,
  ZugzwangPos,
  EndgamePos,
  Probe,
  On,
  Off,
  True,
  False,
  Promotion,
  Randomness,
  Moves,
  Infinite,
  Score,
  Pv,
  CurrMove,
  Message,
  Resign,
  Type,
  Check,
  Default,
  String,
  Spin,
  Min,
  Max,
  Var,
  Button,
  Version,
  Level,
};
constexpr i32 KeywordCount = 93;
const char16_t* KeywordText(Keyword word);

// "position startpos" stands for this FEN.
inline constexpr const char16_t* StartPositionFen =
    u"rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1";

// The flags that may prefix every go form: "go ponder ..." or "go draw ...".
struct GoInfiniteArgs {
  bool ponder = false;
  bool draw = false;
};
struct GoDepthArgs {
  i32 depth = 0;
  bool ponder = false;
  bool draw = false;
};
struct GoMovesToGoArgs {
  i64 time = 0;
  i64 opponentTime = 0;
  i32 movesToGo = 0;
  i32 opponentMovesToGo = 0;
  bool opponentGiven = false;
  bool ponder = false;
  bool draw = false;
};
struct GoIncrementArgs {
  i64 time = 0;
  i64 opponentTime = 0;
  i64 increment = 0;
  i64 opponentIncrement = 0;
  bool opponentGiven = false;
  bool ponder = false;
  bool draw = false;
};

// One parsed line. Each parse sets code and the fields of the command it recognised; the other
// fields keep what earlier commands left in them.
struct UcciCommand {
  CommandCode code = CommandCode::None;
  bool useMillisecValue = false;
  bool batchValue = false;
  bool debugValue = false;
  bool ponderValue = false;
  bool useBookValue = false;
  std::vector<MxStringW> bookFiles;
  i32 hashSizeValue = 0;
  i32 threadsValue = 0;
  i32 idleLevel = 0;                 // 0 none, 1 small, 2 medium, 3 large
  i32 pruningLevel = 0;              // same levels
  i32 knowledgeLevel = 0;            // same levels
  i32 strengthLevel = 0;             // as written: the engine refuses a value out of range
  std::vector<MxStringW> evalFiles;  // the network file name, or nothing for the built-in one
  MxStringW positionText;            // FEN text, possibly with a trailing space
  std::vector<MxStringW> moveTexts;  // four characters each
  std::vector<MxStringW> bannedMoveTexts;
  GoInfiniteArgs goInfinite;
  GoDepthArgs goDepth;
  GoMovesToGoArgs goMovesToGo;
  GoIncrementArgs goIncrement;
  bool ponderhitDraw = false;
};

// Reads the next complete line from the channel and fills the record from it. False (record
// untouched) only when no line is available now; a line that was read always gives true, with
// code None when nothing in it is usable.
bool ParseCommand(TextChannel& channel, UcciCommand& command);
// The same for a line already in hand.
void ParseCommandLine(const MxStringW& line, UcciCommand& command);

}  // namespace zem
