#pragma once

// The page's files, embedded in the program at build time (web_files.cpp is generated from
// gui/web/), so that an installed zemtool serves them without a data directory.

#include <span>
#include <string_view>

namespace zem::gui {

struct WebFile {
  std::string_view name;  // "index.html"
  std::string_view content;
};

std::span<const WebFile> WebFiles();

}  // namespace zem::gui
