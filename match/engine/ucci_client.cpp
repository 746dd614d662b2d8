// The UCCI dialect: "ucci"/"ucciok", "setoption NAME VALUE", clock times in milliseconds when
// the engine announces usemillisec (else seconds), "go time T increment I opptime O ...", and
// a fixed move time as "go infinite" and "stop".
#include <string>

#include "match/engine/engine_client.h"

namespace zem::match {

namespace {

class UcciClient final : public EngineClient {
 public:
  using EngineClient::EngineClient;

 protected:
  std::string_view HelloWord() const override { return "ucci"; }
  std::string_view HelloReply() const override { return "ucciok"; }
  bool StopsAtMoveTime() const override { return true; }

  std::vector<std::string> SetupLines() const override {
    if (config.units == TimeUnits::Seconds || !Announced("usemillisec")) return {};
    return {"setoption usemillisec true"};
  }

  // Every game, as UCI's "ucinewgame": a fresh engine may draw its random choices from it too
  // (ZEM seeds a new random opening), so that replayed openings do not replay whole games.
  std::vector<std::string> NewGameLines(bool) const override {
    if (Announced("newgame")) return {"setoption newgame"};
    return {};
  }

  // "go draw ..." passes on the opponent's draw offer; the engine accepts it with a "draw" of its own.
  std::string OptionLine(std::string_view name, std::string_view value) const override {
    std::string line = "setoption ";
    line += name;
    if (!value.empty()) {
      line += ' ';
      line += value;
    }
    return line;
  }

  std::string GoLine(const MoveRequest& request) const override {
    const std::string go = request.drawOffered ? "go draw " : "go ";
    const SearchLimit& limit = request.limit;
    if (limit.depth > 0) return go + "depth " + std::to_string(limit.depth);
    // UCCI has no fixed move time, and an engine given the whole time for one move keeps a
    // reserve: it searches until the runner's "stop" instead, as long as a UCI engine would.
    if (limit.moveTimeMs > 0) return go + "infinite";
    std::string line = go + "time " + Time(request.ownMs);
    if (limit.movesPerPeriod > 0) {
      line += " movestogo " + std::to_string(request.ownMovesToGo);
      line += " opptime " + Time(request.opponentMs);
      line += " oppmovestogo " + std::to_string(request.opponentMovesToGo);
    } else {
      line += " increment " + Time(request.ownIncrementMs);
      line += " opptime " + Time(request.opponentMs);
      line += " oppincrement " + Time(request.opponentIncrementMs);
    }
    return line;
  }

 private:
  bool Milliseconds() const {
    return config.units == TimeUnits::Milliseconds || (config.units == TimeUnits::Auto && Announced("usemillisec"));
  }
  std::string Time(i64 ms) const { return std::to_string(Milliseconds() ? ms : ms / 1000); }
};

}  // namespace

std::unique_ptr<EngineClient> MakeUcciClient(const EngineConfig& config) {
  return std::make_unique<UcciClient>(config);
}

}  // namespace zem::match
