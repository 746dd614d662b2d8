#include "support/memory_size.h"

#include <algorithm>
#include <charconv>

namespace zem {

namespace {

// A limit as the file holds it: a number of bytes, or "max" (no limit) and anything else none.
std::optional<std::size_t> LimitOf(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  const std::string_view digits(*text);
  std::size_t value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc{} || end == digits.data()) return std::nullopt;
  return value;
}

// The group at path (below base) and each of its ancestors up to base itself: a container often
// sees its own group as the root of the mount, whatever path the kernel gives it.
void LowerByGroupAndAncestors(const FileReader& read, const std::string& base, std::string path, const char* file,
                              std::optional<std::size_t>& lowest) {
  for (;;) {
    while (!path.empty() && path.back() == '/') path.pop_back();
    if (const std::optional<std::size_t> limit = LimitOf(read(base + path + "/" + file))) {
      lowest = std::min(lowest.value_or(*limit), *limit);
    }
    if (path.empty()) return;
    path.erase(path.rfind('/'));
  }
}

}  // namespace

std::optional<std::size_t> ControlGroupMemoryLimit(std::string_view groups, const FileReader& read,
                                                   const std::string& root) {
  std::optional<std::size_t> lowest;
  while (!groups.empty()) {
    const std::size_t lineEnd = std::min(groups.find('\n'), groups.size());
    const std::string_view line = groups.substr(0, lineEnd);
    groups.remove_prefix(std::min(lineEnd + 1, groups.size()));
    // "id:controllers:path"; the unified hierarchy has id 0 and no controllers.
    const std::size_t first = line.find(':');
    const std::size_t second = first == std::string_view::npos ? first : line.find(':', first + 1);
    if (second == std::string_view::npos) continue;
    const std::string_view controllers = line.substr(first + 1, second - first - 1);
    const std::string path(line.substr(second + 1));
    if (path.empty() || path.front() != '/') continue;
    if (line.substr(0, first) == "0" && controllers.empty()) {
      LowerByGroupAndAncestors(read, root, path, "memory.max", lowest);
      continue;
    }
    std::string_view rest = controllers;
    while (!rest.empty()) {
      const std::size_t comma = std::min(rest.find(','), rest.size());
      if (rest.substr(0, comma) == "memory") {
        LowerByGroupAndAncestors(read, root + "/" + std::string(controllers), path, "memory.limit_in_bytes", lowest);
        break;
      }
      rest.remove_prefix(std::min(comma + 1, rest.size()));
    }
  }
  return lowest;
}

}  // namespace zem
