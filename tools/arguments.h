#pragma once

// How the sub-commands read their words and answer wrong ones, all alike: a wrong word is named
// with what it takes, on standard error before the usage, and the status is 2; --help (or -h)
// prints the usage on standard output with status 0.

#include <string>
#include <string_view>

#include "support/int_types.h"

namespace zem::tools {

constexpr int UsageStatus = 2;

// "--help" or "-h" among the words.
bool AsksForHelp(int argc, char** argv);
// The usage on standard output; status 0.
int PrintHelp(const std::string& usage);
// "zemtool COMMAND: PROBLEM" and the usage on standard error; status 2.
int RefuseArguments(std::string_view command, const std::string& problem, const std::string& usage);

// Empty when text is a whole decimal number within [low, high] (then in value), else the problem:
// "--games takes a whole number from 1 to 100, not \"0\"".
std::string ReadNumber(std::string_view name, const char* text, u64 low, u64 high, u64& value);
std::string ReadNumber(std::string_view name, const char* text, int low, int high, int& value);
// Empty when word is one of the levels named by names (support/level_names.h, ended by a null),
// then in level; else "--knowledge takes none, small, medium or large, not \"huge\"".
std::string ReadLevel(std::string_view name, const char16_t* const* names, const char* word, int& level);
// "--seed needs a value".
std::string MissingValue(std::string_view name);
// "unknown argument \"--colour\"".
std::string UnknownArgument(std::string_view word);

}  // namespace zem::tools
