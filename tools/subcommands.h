#pragma once

// Each zemtool sub-command takes the words after its name and returns the exit status.
namespace zem::tools {

int RunPerft(int argc, char** argv);
int RunEval(int argc, char** argv);
int RunBook(int argc, char** argv);
int RunBench(int argc, char** argv);
int RunHashClear(int argc, char** argv);
int RunPresets(int argc, char** argv);
int RunMatch(int argc, char** argv);
int RunGui(int argc, char** argv);
int RunSelfPlay(int argc, char** argv);

}  // namespace zem::tools
