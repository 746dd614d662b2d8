// zemtool presets OPENINGS.TXT OUT.H: the preset move table of the engine, generated from the
// readable opening lines.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "board/tables.h"
#include "search/preset_builder.h"
#include "support/read_file.h"
#include "tools/arguments.h"
#include "tools/subcommands.h"

namespace zem::tools {

// Turns a text of opening lines into a generated C++ header of preset records. The text is read
// whole, parsed into lines, built into records and formatted, each step feeding the next.
int RunPresets(int argc, char** argv) {
  const std::string usage = "usage: zemtool presets OPENINGS.TXT OUT.H\n";
  if (AsksForHelp(argc, argv)) return PrintHelp(usage);
  if (argc != 2) return RefuseArguments("presets", "give the openings file and the header to write", usage);
  std::string text;
  if (!ReadFile(argv[0], text)) {
    std::fprintf(stderr, "zemtool presets: cannot read %s\n", argv[0]);
    return 1;
  }
  buildTables();
  std::vector<OpeningLine> lines;
  std::vector<PresetRecord> records;
  std::string error;
  // The records are built only if parsing succeeded, so error holds the message of whichever step
  // failed.
  if (!ParseOpeningLines(text, lines, error) || !BuildPresetRecords(lines, records, error)) {
    std::fprintf(stderr, "zemtool presets: %s: %s\n", argv[0], error.c_str());
    return 1;
  }
  // Opening truncates the header, so it waits until both steps have succeeded; a faulty openings
  // file leaves the old header as it was.
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << FormatPresetHeader(records, lines);
  // The flush brings out write errors still hidden in the buffer, and it also fails if the file
  // could not be opened.
  if (!out.flush()) {
    std::fprintf(stderr, "zemtool presets: cannot write %s\n", argv[1]);
    return 1;
  }
  std::printf("%zu records from %zu lines\n", records.size(), lines.size());
  return 0;
}

}  // namespace zem::tools
