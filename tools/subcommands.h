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

// A whole decimal number within [low, high] into value, or false (value unchanged).
bool ReadNumber(const char* text, long low, long high, int& value);
// The level named by word among names ended by a null (support/level_names.h), or -1.
int LevelNamed(const char16_t* const* names, const char* word);

}  // namespace zem::tools
