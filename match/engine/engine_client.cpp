/*
 * Holds one side of a text conversation with an engine process: greet it, set it up, start games,
 * ask for moves and end it. Start must succeed first, then NewGame before the searches of each
 * game. Every line goes through Send or Receive, which keep the shared transcript, while the
 * dialect's own words come from virtual hooks. Options announced while AwaitLine waits are
 * gathered in a list that the option queries read. Moves are converted between ranks 0..9 and the
 * engine's counting on the way out and back.
 */
#include "match/engine/engine_client.h"

#include <algorithm>
#include <cctype>
#include <charconv>

namespace zem::match {

namespace {

constexpr std::size_t TranscriptLines = 12;
constexpr int HandshakeTimeoutMs = 10000;
constexpr int QuitGraceMs = 500;

std::string Lower(std::string_view text) {
  std::string out(text);
  // tolower is undefined for negative values, which a plain char can hold for bytes above 127,
  // hence the cast.
  for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// True only when the whole word is a number that fits. from_chars refuses a leading plus, so it is
// stepped over: "+35" reads as 35. An empty or overflowing word leaves the value as it was, so an
// option's bounds keep their default 0.
bool ParseInt(std::string_view word, i64& value) {
  const char* end = word.data() + word.size();
  const auto [ptr, error] = std::from_chars(word.data() + (word.size() > 0 && word[0] == '+'), end, value);
  return error == std::errc() && ptr == end;
}

// The words from `from` up to the stop word (or the end), joined by blanks.
std::string NameBefore(const std::vector<std::string>& words, std::size_t from, std::string_view stop) {
  std::string name;
  for (std::size_t i = from; i < words.size() && words[i] != stop; ++i) name += (name.empty() ? "" : " ") + words[i];
  return name;
}

bool IsOptionKeyword(std::string_view word) {
  return word == "type" || word == "default" || word == "min" || word == "max" || word == "var";
}

// UCCI: "option NAME type ..."; UCI: "option name NAME type ...", NAME maybe of several words.
// The keywords may come in any order; a value runs to the next keyword.
EngineOption ReadOption(const std::vector<std::string>& words) {
  EngineOption option;
  std::size_t at = words[1] == "name" ? 2 : 1;
  option.name = NameBefore(words, at, "type");
  while (at < words.size() && words[at] != "type") ++at;
  // Each round starts on a keyword, because the inner loop stops only at one or at the end. "type
  // combo var Solid var Risky" thus gives the type "combo" and two vars. Without the word "type"
  // the name has taken all the words and this loop is skipped.
  while (at < words.size()) {
    const std::string keyword = words[at++];
    std::string value;
    while (at < words.size() && !IsOptionKeyword(words[at])) value += (value.empty() ? "" : " ") + words[at++];
    if (keyword == "type") {
      option.type = value;
    } else if (keyword == "default") {
      option.defaultValue = value;
    } else if (keyword == "min") {
      ParseInt(value, option.min);
    } else if (keyword == "max") {
      ParseInt(value, option.max);
    } else if (keyword == "var") {
      option.vars.push_back(value);
    }
  }
  return option;
}

}  // namespace

// Runs of blanks and tabs yield no empty words, so a blank line gives an empty vector; callers
// must test for that before reading words[0].
std::vector<std::string> SplitWords(std::string_view line) {
  std::vector<std::string> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.emplace_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// The dialect's part of the object is already destroyed here, so Quit and what it calls must not
// use the virtual hooks.
EngineClient::~EngineClient() { Quit(); }

bool EngineClient::Send(std::string_view line) {
  // Recorded before the write, so that a line the engine could no longer take still shows in the
  // transcript.
  transcript.push_back("> " + std::string(line));
  if (transcript.size() > TranscriptLines) transcript.pop_front();
  return process.WriteLine(line);
}

ReadStatus EngineClient::Receive(std::string& line, Clock::time_point deadline) {
  const ReadStatus status = process.ReadLine(line, deadline);
  if (status == ReadStatus::Line) {
    transcript.push_back("< " + line);
    if (transcript.size() > TranscriptLines) transcript.pop_front();
  }
  return status;
}

// Returns an empty string once a line starting with the wanted word arrives, else the reason for
// failure. Other lines are passed over, except that options are collected.
std::string EngineClient::AwaitLine(std::string_view wanted, int timeoutMs, std::string_view stage) {
  // The deadline is fixed once, so an engine that keeps printing other lines cannot prolong the
  // wait.
  const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  std::string line;
  for (;;) {
    const ReadStatus status = Receive(line, deadline);
    if (status == ReadStatus::Timeout) {
      return "no \"" + std::string(wanted) + "\" within " + std::to_string(timeoutMs / 1000) + " s " +
             std::string(stage);
    }
    if (status == ReadStatus::Closed) {
      // Stop reaps the process, which is what fills in the exit description used in the next line.
      process.Stop(QuitGraceMs);
      return "engine " + process.ExitDescription() + " " + std::string(stage);
    }
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    if (words[0] == wanted) return {};
    if (words[0] == "option" && words.size() > 1) options.push_back(ReadOption(words));
  }
}

std::vector<std::string> EngineClient::UnannouncedOptions() const {
  std::vector<std::string> unknown;
  for (const std::string& line : config.initLines) {
    const std::vector<std::string> words = SplitWords(line);
    if (words.size() < 2 || words[0] != "setoption") continue;
    // UCI: "setoption name NAME [value V]"; UCCI: "setoption NAME [V]".
    const std::string name = words[1] == "name" ? NameBefore(words, 2, "value") : words[1];
    if (!Announced(name)) unknown.push_back(name);
  }
  return unknown;
}

// The first match wins when a name was announced twice. The pointer refers into the options list,
// so a later Start, or an option line read by AwaitLine, can invalidate it.
const EngineOption* EngineClient::FindOption(std::string_view name) const {
  const std::string wanted = Lower(name);
  for (const EngineOption& option : options) {
    if (Lower(option.name) == wanted) return &option;
  }
  return nullptr;
}

bool EngineClient::Announced(std::string_view option) const { return FindOption(option) != nullptr; }

std::string EngineClient::Start() {
  SpawnRequest request{config.command, config.args, config.directory};
  if (std::string problem = process.Start(request); !problem.empty()) return problem;
  // Options of an earlier run must go before the handshake, which appends the new ones.
  options.clear();
  if (!Send(HelloWord())) return "engine input closed at the handshake";
  if (std::string problem = AwaitLine(HelloReply(), HandshakeTimeoutMs, "at the handshake"); !problem.empty()) {
    return problem;
  }
  for (const std::string& line : config.initLines) Send(line);
  for (const std::string& line : SetupLines()) Send(line);
  return {};
}

std::string EngineClient::NewGame(bool reused) {
  for (const std::string& line : NewGameLines(reused)) Send(line);
  // Sent last, so that "readyok" tells that the engine has got through the new game lines before
  // it, and through the setup lines for a first game.
  if (!Send("isready")) return "engine input closed before the game";
  return AwaitLine("readyok", HandshakeTimeoutMs, "before the game");
}

bool EngineClient::StartSearch(const MoveRequest& request) {
  std::string position = "position fen " + request.fen;
  if (!request.moves.empty()) {
    position += " moves";
    for (const std::string& move : request.moves) {
      position += ' ';
      position += ToEngineMove(move);
    }
  }
  // "go" is sent only if the position went out. An infinite request bypasses the dialect's GoLine
  // and so ignores the limit.
  return Send(position) && Send(request.infinite ? "go infinite" : GoLine(request));
}

MoveReply EngineClient::Search(const MoveRequest& request, Clock::time_point deadline) {
  MoveReply reply;
  const Clock::time_point start = Clock::now();
  if (!StartSearch(request)) {
    reply.kind = ReplyKind::Unreachable;
    return reply;
  }
  // A dialect without a fixed move time searches until told to stop at the move time.
  const bool stopAtMoveTime = StopsAtMoveTime() && request.limit.depth == 0 && request.limit.moveTimeMs > 0;
  const Clock::time_point stopAt = start + std::chrono::milliseconds(request.limit.moveTimeMs);
  bool stopSent = false;
  // Scores count only from the search (depth 0 lines are book moves and the like), from the
  // first of several lines and when exact; the last such line of the move played decides.
  std::vector<SearchInfo> searchLines;
  std::string line;
  for (;;) {
    // With a move time of 1000 ms and a deadline at 3000 ms, the first wait ends at 1000, "stop"
    // is sent, and later waits run to 3000. If the deadline comes no later than the stop time, no
    // stop is sent and the search simply times out.
    const bool waitForStop = stopAtMoveTime && !stopSent && stopAt < deadline;
    const ReadStatus status = Receive(line, waitForStop ? stopAt : deadline);
    reply.elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    if (status == ReadStatus::Timeout && waitForStop) {
      stopSent = true;
      if (!Send("stop")) {
        reply.kind = ReplyKind::Unreachable;
        return reply;
      }
      continue;
    }
    if (status == ReadStatus::Timeout) {
      reply.kind = ReplyKind::Timeout;
      return reply;
    }
    if (status == ReadStatus::Closed) {
      process.Stop(QuitGraceMs);
      reply.kind = ReplyKind::Exited;
      return reply;
    }
    const std::vector<std::string> words = SplitWords(line);
    if (words.empty()) continue;
    if (words[0] == "info") {
      const SearchInfo info = ParseSearchInfo(words);
      if (info.hasScore && info.depth > 0 && info.multiPv == 1 && !info.bound) searchLines.push_back(info);
    } else if (words[0] == "nobestmove") {
      reply.kind = ReplyKind::NoMove;
      return reply;
    } else if (words[0] == "bestmove" && words.size() > 1 && (words[1] == "(none)" || words[1] == "0000")) {
      // UCI's words for "no move".
      reply.kind = ReplyKind::NoMove;
      return reply;
    } else if (words[0] == "bestmove") {
      reply.kind = ReplyKind::Move;
      if (words.size() > 1) {
        reply.word = words[1];
        reply.move = FromEngineMove(words[1]);
      }
      for (std::size_t i = 2; i < words.size(); ++i) {
        if (words[i] == "draw") reply.drawOffer = true;
        if (words[i] == "resign") reply.resign = true;
      }
      // Lines are compared with the engine's own spelling, not the converted move, which would
      // differ when ranks count from one. A line without a pv is accepted for whatever move was
      // played; if none fits, hasScore stays false.
      for (auto info = searchLines.rbegin(); info != searchLines.rend(); ++info) {
        if (!info->pv.empty() && info->pv.front() != reply.word) continue;
        reply.hasScore = true;
        reply.score = info->score;
        reply.depth = info->depth;
        break;
      }
      // A move that crossed the stop may be followed by the engine's answer to the stop itself.
      if (stopSent) Sync(Clock::now() + std::chrono::milliseconds(HandshakeTimeoutMs));
      return reply;
    }
  }
}

// Works because the engine answers in order: whatever precedes "readyok" belongs to earlier
// commands and is dropped.
bool EngineClient::Sync(Clock::time_point deadline) {
  if (!Send("isready")) return false;
  std::string line;
  for (;;) {
    if (Receive(line, deadline) != ReadStatus::Line) return false;
    const std::vector<std::string> words = SplitWords(line);
    if (!words.empty() && words[0] == "readyok") return true;
  }
}

void EngineClient::RequestQuit() {
  // Makes a second call harmless: Quit after RequestQuit finds the input closed and sends nothing
  // more.
  if (!process.Running() || !process.InputOpen()) return;
  Send("quit");
  process.CloseInput();
}

void EngineClient::Quit() {
  RequestQuit();
  process.Stop(QuitGraceMs);
}

// Counting from one, "a9a8" becomes "a10a9", so the result may have five or six characters. Text
// that is not four characters long passes through unchanged.
std::string EngineClient::ToEngineMove(std::string_view move) const {
  if (!config.ranksFromOne || move.size() != 4) return std::string(move);
  std::string out;
  out += move[0];
  out += std::to_string(move[1] - '0' + 1);
  out += move[2];
  out += std::to_string(move[3] - '0' + 1);
  return out;
}

std::string EngineClient::FromEngineMove(std::string_view word) const {
  // A square: file a..i, then rank 0..9 (or 1..10 when the engine counts from one).
  std::string out;
  std::size_t at = 0;
  for (int square = 0; square < 2; ++square) {
    if (at >= word.size() || word[at] < 'a' || word[at] > 'i') return {};
    out += word[at++];
    std::size_t digits = 0;
    int rank = 0;
    // Two digits at most are taken, enough for rank 10; the next file letter ends the number, so
    // "a10a9" splits without doubt.
    while (at < word.size() && digits < 2 && std::isdigit(static_cast<unsigned char>(word[at]))) {
      rank = rank * 10 + (word[at++] - '0');
      ++digits;
    }
    if (digits == 0) return {};
    if (config.ranksFromOne) --rank;
    // Counting from one, "0" becomes -1 and "11" becomes 10, and both are refused. Counting from
    // zero, a second digit is refused even in "05".
    if (rank < 0 || rank > 9 || (!config.ranksFromOne && digits != 1)) return {};
    out += char('0' + rank);
  }
  if (at != word.size()) return {};
  return out;
}

std::unique_ptr<EngineClient> MakeEngineClient(const EngineConfig& config) {
  // UCCI is the default protocol of EngineConfig, so an engine configured without one gets that
  // client.
  return config.protocol == Protocol::Uci ? MakeUciClient(config) : MakeUcciClient(config);
}

}  // namespace zem::match
