// A scripted engine for the match runner's tests: it greets in UCCI or UCI and answers each
// "go" with the next action of its script, given as its arguments:
//   h2e2           "bestmove h2e2"
//   sleep:MS:h2e2  the same after MS milliseconds
//   score:S:h2e2   "info depth 1 score S" first ("score:cp_35:h2e2" for "score cp 35")
//   raw:TEXT       the text as it is ("raw:bestmove h2e2 resign"); "_" stands for a blank,
//                  "|" for a line break
//   untilstop:h2e2 "bestmove h2e2" when "stop" comes (a "stop" without a search: "nobestmove")
//   stall          answers nothing more
//   exit           exits with status 3;  crash: aborts
//   garbage        "bestmove ?!"; nobestmove: "nobestmove"
// Options: --log FILE appends every line received; --pid-file FILE appends the process id at
// start; --silent never greets; --no-hello exits with status 3 when greeted.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

void Say(const std::string& line) { std::cout << line << std::endl; }

std::string Blanks(std::string text) {
  for (char& c : text) {
    if (c == '_') c = ' ';
    if (c == '|') c = '\n';
  }
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> script;
  std::ofstream log;
  bool silent = false;
  bool noHello = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--log") == 0 && i + 1 < argc) {
      log.open(argv[++i], std::ios::app);
    } else if (std::strcmp(argv[i], "--pid-file") == 0 && i + 1 < argc) {
      std::ofstream(argv[++i], std::ios::app) << getpid() << std::endl;
    } else if (std::strcmp(argv[i], "--silent") == 0) {
      silent = true;
    } else if (std::strcmp(argv[i], "--no-hello") == 0) {
      noHello = true;
    } else {
      script.emplace_back(argv[i]);
    }
  }
  std::size_t next = 0;
  bool stalled = false;
  std::string untilStop;  // the move to answer "stop" with
  for (std::string line; std::getline(std::cin, line);) {
    if (log.is_open()) log << line << std::endl;
    if (stalled || silent) continue;
    if (noHello && (line == "ucci" || line == "uci")) return 3;
    if (line == "ucci") {
      Say("id name fake");
      Say("option usemillisec type check default true");
      Say("option newgame type button");
      Say("ucciok");
    } else if (line == "uci") {
      Say("id name fake");
      Say("option name usemillisec type check default true");
      Say("option name newgame type button");
      Say("uciok");
    } else if (line == "isready") {
      Say("readyok");
    } else if (line == "quit") {
      return 0;
    } else if (line == "stop") {
      Say(untilStop.empty() ? "nobestmove" : "bestmove " + untilStop);
      untilStop.clear();
    } else if (line.rfind("go", 0) == 0) {
      const std::string action = next < script.size() ? script[next++] : "nobestmove";
      std::string move = action;
      if (action.rfind("sleep:", 0) == 0) {
        const std::size_t colon = action.find(':', 6);
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(action.c_str() + 6)));
        move = action.substr(colon + 1);
      } else if (action.rfind("score:", 0) == 0) {
        const std::size_t colon = action.find(':', 6);
        Say("info depth 1 score " + Blanks(action.substr(6, colon - 6)) + " pv " + action.substr(colon + 1));
        move = action.substr(colon + 1);
      }
      if (action == "stall") {
        stalled = true;
      } else if (action == "exit") {
        return 3;
      } else if (action == "crash") {
        std::abort();
      } else if (action == "garbage") {
        Say("bestmove ?!");
      } else if (action == "nobestmove") {
        Say("nobestmove");
      } else if (action.rfind("untilstop:", 0) == 0) {
        untilStop = action.substr(10);
      } else if (action.rfind("raw:", 0) == 0) {
        Say(Blanks(action.substr(4)));
      } else {
        Say("bestmove " + move);
      }
    }
  }
  return 0;
}
