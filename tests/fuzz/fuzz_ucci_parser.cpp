// The UCCI command parser fed arbitrary lines. One record lives across all lines of an input, as the
// command loop's does, and after every line it must hold only what the engine's handlers can
// take: a known code, move words of four characters, levels in range, clock numbers clamped.

#include <cstddef>
#include <cstdint>

#include "protocol/ucci_command.h"
#include "tests/fuzz/fuzz_input.h"

namespace zem::fuzz {
namespace {

// The code values in use: none, the handshake and identification lines, the replies and options
// through the go forms, and stop through ponderhit.
bool IsKnownCode(CommandCode code) {
  const i32 v = static_cast<i32>(code);
  return v == 0 || (v >= 2 && v <= 7) || (v >= 26 && v <= 50) || v == 52 || v == 53 || (v >= 58 && v <= 63);
}

bool HasSpaceAt(const MxStringW& text, i32 i) { return IsWideSpace(text[i]); }

// A word the parser hands on: not empty, no separator inside, nothing to trim at either end.
bool IsCleanWord(const MxStringW& word) {
  if (word.IsEmpty() || HasSpaceAt(word, 0) || HasSpaceAt(word, word.Length() - 1)) return false;
  return word.FindOneOf(u" \t") == MxStringW::NotFound;
}

void CheckMoveWords(const std::vector<MxStringW>& words) {
  for (const MxStringW& word : words) {
    Require(word.Length() == 4, "a move word is not four characters");
    Require(IsCleanWord(word), "a move word holds a separator");
  }
}

void CheckRecord(const UcciCommand& c) {
  Require(IsKnownCode(c.code), "unknown command code");
  CheckMoveWords(c.moveTexts);
  CheckMoveWords(c.bannedMoveTexts);
  for (const MxStringW& name : c.bookFiles) {
    Require(!name.IsEmpty(), "an empty book file name");
    Require(name.Find(u";") == MxStringW::NotFound, "a book file name holds the list separator");
    Require(!HasSpaceAt(name, 0) && !HasSpaceAt(name, name.Length() - 1), "an untrimmed book file name");
  }
  Require(c.idleLevel >= 0 && c.idleLevel <= 3, "idle level out of range");
  Require(c.pruningLevel >= 0 && c.pruningLevel <= 3, "pruning level out of range");
  Require(c.goDepth.depth >= 0, "negative go depth");
  const GoMovesToGoArgs& m = c.goMovesToGo;
  Require(m.time >= 0 && m.opponentTime >= 0 && m.movesToGo >= 0 && m.opponentMovesToGo >= 0,
          "a movestogo clock number below 0");
  // Only "go time T" alone keeps its time unclamped.
  const GoIncrementArgs& i = c.goIncrement;
  Require(i.increment >= 0 && i.opponentTime >= 0 && i.opponentIncrement >= 0, "an increment clock number below 0");
  // The position text ends before the first "moves" (the start position holds none).
  Require(c.positionText.FindNoCase(u"moves") == MxStringW::NotFound, "the position text runs past \"moves\"");
}

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem;
  UcciCommand command;
  for (const MxStringW& line : fuzz::SplitLines(fuzz::DecodeInput(data, size))) {
    ParseCommandLine(line, command);
    fuzz::CheckRecord(command);
    // The same line parsed into a fresh record gives the same code: nothing but the line decides.
    UcciCommand fresh;
    ParseCommandLine(line, fresh);
    fuzz::Require(fresh.code == command.code, "the code depends on earlier lines");
  }
  return 0;
}
