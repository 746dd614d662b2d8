// What the sub-commands share in reading their words.
#include "tools/arguments.h"

#include <cstdio>

#include "support/whole_number.h"
#include "support/wide_string.h"

namespace zem::tools {

// Looks at each word wherever it stands, so "--evalfile -h" asks for help too.
bool AsksForHelp(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") return true;
  }
  return false;
}

int PrintHelp(const std::string& usage) {
  std::fputs(usage.c_str(), stdout);
  return 0;
}

int RefuseArguments(std::string_view command, const std::string& problem, const std::string& usage) {
  // A string_view need not end in a null, so its length is passed with %.*s.
  std::fprintf(stderr, "zemtool %.*s: %s\n%s", static_cast<int>(command.size()), command.data(), problem.c_str(),
               usage.c_str());
  return UsageStatus;
}

std::string ReadNumber(std::string_view name, const char* text, u64 low, u64 high, u64& value) {
  return ReadWholeNumber(name, text, low, high, value);
}

std::string ReadNumber(std::string_view name, const char* text, int low, int high, int& value) {
  u64 number = 0;
  // The bounds must not be negative: -1 would become a huge u64. As high is an int, an accepted
  // number fits back into one. On a problem the caller's value is left as it was.
  std::string problem = ReadNumber(name, text, static_cast<u64>(low), static_cast<u64>(high), number);
  if (problem.empty()) value = static_cast<int>(number);
  return problem;
}

std::string ReadLevel(std::string_view name, const char16_t* const* names, const char* word, int& level) {
  const MxStringW wanted = MxStringW::FromAscii(word);
  std::string choices;
  for (int l = 0; names[l] != nullptr; ++l) {
    // The level is the name's index in the list.
    if (wanted == names[l]) {
      level = l;
      return {};
    }
    // Looking one name ahead finds the closing null, so three names a, b, c read "a, b or c".
    if (l > 0) choices += names[l + 1] == nullptr ? " or " : ", ";
    choices += MxStringW(names[l]).ToUtf8();
  }
  return std::string(name) + " takes " + choices + ", not \"" + word + "\"";
}

std::string MissingValue(std::string_view name) { return std::string(name) + " needs a value"; }

std::string UnknownArgument(std::string_view word) { return "unknown argument \"" + std::string(word) + "\""; }

}  // namespace zem::tools
