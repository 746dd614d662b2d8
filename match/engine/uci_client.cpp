// The UCI dialect: "uci"/"uciok", "ucinewgame" before every game, clocks as white (red) and
// black times in milliseconds.
#include <string>

#include "match/engine/engine_client.h"

namespace zem::match {

namespace {

// Supplies only the words and lines of the dialect; the constructor and the configuration come
// from EngineClient.
class UciClient final : public EngineClient {
 public:
  using EngineClient::EngineClient;

 protected:
  std::string_view HelloWord() const override { return "uci"; }
  std::string_view HelloReply() const override { return "uciok"; }
  std::vector<std::string> SetupLines() const override { return {}; }
  std::vector<std::string> NewGameLines(bool) const override { return {"ucinewgame"}; }

  std::string OptionLine(std::string_view name, std::string_view value) const override {
    std::string line = "setoption name ";
    line += name;
    // An option without a value, such as a UCI button, is sent by its name alone.
    if (!value.empty()) {
      line += " value ";
      line += value;
    }
    return line;
  }

  std::string GoLine(const MoveRequest& request) const override {
    const SearchLimit& limit = request.limit;
    // The first limit that is set decides: depth before move time, and the clocks only when
    // neither is given.
    if (limit.depth > 0) return "go depth " + std::to_string(limit.depth);
    if (limit.moveTimeMs > 0) return "go movetime " + std::to_string(limit.moveTimeMs);
    // The request counts from the mover's side, UCI by colour. With black to move, 30000 ms of its
    // own and 45000 ms for red, the line is "go wtime 45000 btime 30000".
    const i64 red = request.redToMove ? request.ownMs : request.opponentMs;
    const i64 black = request.redToMove ? request.opponentMs : request.ownMs;
    const i64 redIncrement = request.redToMove ? request.ownIncrementMs : request.opponentIncrementMs;
    const i64 blackIncrement = request.redToMove ? request.opponentIncrementMs : request.ownIncrementMs;
    std::string line = "go wtime " + std::to_string(red) + " btime " + std::to_string(black);
    // A period clock sends the mover's moves to go in place of the increments.
    if (limit.movesPerPeriod > 0) return line + " movestogo " + std::to_string(request.ownMovesToGo);
    return line + " winc " + std::to_string(redIncrement) + " binc " + std::to_string(blackIncrement);
  }
};

}  // namespace

std::unique_ptr<EngineClient> MakeUciClient(const EngineConfig& config) { return std::make_unique<UciClient>(config); }

}  // namespace zem::match
