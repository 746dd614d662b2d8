// Book files of arbitrary contents, probed from a few positions. Whatever the file holds, every
// move a probe offers must be legal in the position, the position must be left as it was, the
// "info" lines must list exactly the offered moves, and the chosen move must be one of them with
// a weight above 0. When the file is sorted, the offered moves must be exactly those a plain scan
// of the file finds. Finally the driver itself answers a depth-1 "go" with the book in use, and
// its move must be legal.
//
// Input layout: byte 0 holds flags (bit 0: sort the records by key as a book must be; bit 1: take
// the records as they are). The rest is the file, 16 bytes a record, a trailing partial record
// kept. Unless bit 1 is set, a record whose byte 0 is below 0x80 gets the key of one of the probe
// positions or of its mirror image (chosen by that byte), and then, when its byte 1 is below 0x80,
// one of that position's legal moves (chosen by byte 2), so that runs of matching records are met
// often.

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/isaac.h"
#include "board/perft.h"
#include "board/position.h"
#include "board/tables.h"
#include "book/book_record.h"
#include "book/opening_book.h"
#include "search/main_search.h"
#include "tests/book/book_fixtures.h"
#include "tests/fuzz/fuzz_input.h"

namespace zem::fuzz {
namespace {

// A probed position, or the mirror image of one, with its legal moves.
struct Target {
  std::unique_ptr<Position> position;
  std::vector<Move> moves;
};

std::vector<Move> LegalMoves(Position& position) {
  Move moves[MaxMoveEntries];
  const int count = generateLegalMoves(position, moves);
  return std::vector<Move>(moves, moves + count);
}

// Probe positions at even indexes, their mirror images at odd ones. The second and third are
// mirror images of each other, so a record for one is found from the other in the mirror pass.
std::vector<Target>& Targets() {
  static std::vector<Target> targets = [] {
    struct Start {
      const char* fen;
      std::vector<std::string> moves;
    };
    const Start starts[] = {
        {"", {}},
        {"", {"h2e2"}},
        {"", {"b2e2"}},
        {"r1bakab1r/9/1cn3nc1/p1p1p1p1p/9/9/P1P1P1P1P/1CN3NC1/9/R1BAKAB1R w - - 0 1", {"i0h0"}},
        {"3k5/4a4/9/9/9/9/9/9/4R4/4K4 w - - 0 1", {}},
    };
    std::vector<Target> all;
    for (const Start& start : starts) {
      Target plain{zem::testing::positionAfter(start.fen, start.moves), {}};
      if (plain.position == nullptr) Fail("a probe position does not load");
      plain.moves = LegalMoves(*plain.position);
      Target mirrored{std::make_unique<Position>(), {}};
      mirrored.position->copyFrom(*plain.position);
      mirrored.position->mirrorPosition();
      mirrored.moves = LegalMoves(*mirrored.position);
      all.push_back(std::move(plain));
      all.push_back(std::move(mirrored));
    }
    return all;
  }();
  return targets;
}

std::string BuildFile(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t flags = data[0];
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t records = bytes.size() / kBookRecordBytes;
  std::vector<Target>& targets = Targets();
  if ((flags & 2) == 0) {
    for (std::size_t r = 0; r < records; ++r) {
      auto* record = reinterpret_cast<unsigned char*>(&bytes[r * kBookRecordBytes]);
      if (record[0] >= 0x80) continue;
      const Target& target = targets[record[0] % targets.size()];
      const bool chooseMove = record[1] < 0x80 && !target.moves.empty();
      const Move move = chooseMove ? target.moves[record[2] % target.moves.size()] : NoMove;
      BookRecord decoded = decodeBookRecord(record);
      decoded.positionKey = target.position->key;
      if (chooseMove) decoded.move = move;
      const BookRecordBytes encoded = encodeBookRecord(decoded);
      std::memcpy(record, encoded.data(), 12);  // the reserved bytes stay as they came
    }
  }
  if ((flags & 1) != 0) {
    std::vector<std::string> chunks;
    for (std::size_t r = 0; r < records; ++r) chunks.push_back(bytes.substr(r * kBookRecordBytes, kBookRecordBytes));
    auto keyOf = [](const std::string& chunk) {
      return decodeBookRecord(reinterpret_cast<const unsigned char*>(chunk.data())).positionKey;
    };
    std::stable_sort(chunks.begin(), chunks.end(),
                     [&](const std::string& a, const std::string& b) { return keyOf(a) < keyOf(b); });
    std::string sorted;
    for (const std::string& chunk : chunks) sorted += chunk;
    bytes = sorted + bytes.substr(records * kBookRecordBytes);
  }
  return bytes;
}

// The book file lives in memory; the probe opens it by its /proc path like any file.
class MemoryFile {
 public:
  MemoryFile() : descriptor(::memfd_create("zem-fuzz-book", MFD_CLOEXEC)) {
    Require(descriptor >= 0, "no memory file");
    path = "/proc/self/fd/" + std::to_string(descriptor);
  }
  void Replace(const std::string& bytes) {
    Require(::ftruncate(descriptor, 0) == 0, "the memory file cannot be emptied");
    Require(::pwrite(descriptor, bytes.data(), bytes.size(), 0) == ssize_t(bytes.size()),
            "the memory file cannot be written");
  }
  const std::string& Path() const { return path; }

 private:
  int descriptor;
  std::string path;
};

// The moves a plain scan of a sorted file offers: the playable moves of the records with the
// position's key in file order, up to the probe's limits; failing any record with that key, the
// same for the mirror image, mirrored back.
std::vector<BookMove> ScannedMoves(const std::string& bytes, const Position& position) {
  auto mirrored = std::make_unique<Position>();
  mirrored->copyFrom(position);
  mirrored->mirrorPosition();
  for (const Position* probe : {&position, static_cast<const Position*>(mirrored.get())}) {
    std::vector<BookMove> moves;
    i64 runRecords = 0;
    for (std::size_t at = 0; at + kBookRecordBytes <= bytes.size(); at += kBookRecordBytes) {
      const BookRecord record = decodeBookRecord(reinterpret_cast<const unsigned char*>(bytes.data() + at));
      if (record.positionKey != probe->key || ++runRecords > kMaxBookRunRecords) continue;
      if (moves.size() < std::size_t(kMaxBookMoves) && zem::testing::isLegalIn(*probe, record.move)) {
        moves.push_back({probe == &position ? record.move : mirrorMove(record.move), record.weight});
      }
    }
    if (runRecords > 0) return moves;
  }
  return {};
}

void CheckProbe(const std::string& path, const std::string& bytes, bool sorted, const Position& position) {
  const u64 key = position.key;
  const BookLookup lookup = lookupBookMoves(position, path);
  Require(lookup.count >= 0 && lookup.count <= kMaxBookMoves, "more book moves than a probe holds");
  for (int i = 0; i < lookup.count; ++i) {
    Require(zem::testing::isLegalIn(position, lookup.moves[i].move), "the book offers an illegal move");
  }
  if (sorted) {
    const std::vector<BookMove> scanned = ScannedMoves(bytes, position);
    Require(std::size_t(lookup.count) == scanned.size(), "the probe misses moves of a sorted book");
    for (int i = 0; i < lookup.count; ++i) {
      Require(lookup.moves[i].move == scanned[i].move && lookup.moves[i].weight == scanned[i].weight,
              "the probe's moves differ from the file's");
    }
  }

  std::vector<std::string> lines;
  const Move chosen =
      probeBook(position, path, processRandomPair(), [&lines](std::string_view line) { lines.emplace_back(line); });
  Require(position.key == key, "the probe changed the position");
  Require(lines.size() == std::size_t(lookup.count), "the info lines do not list the offered moves");
  u64 total = 0;
  for (int i = 0; i < lookup.count; ++i) {
    Require(lines[std::size_t(i)] == bookInfoLine(lookup.moves[i]), "an info line names another move");
    total += lookup.moves[i].weight;
  }
  if (total == 0) {
    Require(chosen == NoMove, "a move chosen from weights that add up to 0");
    return;
  }
  bool offered = false;
  for (int i = 0; i < lookup.count; ++i) offered |= lookup.moves[i].move == chosen && lookup.moves[i].weight > 0;
  Require(offered, "the chosen move is not an offered move of weight above 0");
}

// The driver with the book in use answers a depth-1 search of the first position.
void CheckDriver(const std::string& path, const Target& target) {
  static MainSearch* engine = [] {
    auto* e = new MainSearch();
    e->shared.hashTable.ResizeHashTable(HashTable::MinLog2Bytes);
    return e;
  }();
  engine->thread.position.copyFrom(*target.position);
  engine->shared.bannedMoves.clear();
  engine->shared.settings.useBook = true;
  engine->shared.settings.bookPath = MxStringW::FromAscii(path.c_str());
  engine->shared.limits = SearchLimits{};
  engine->shared.limits.depthLimit = 1;
  engine->shared.hashTable.ClearHashTable();
  engine->shared.hashTable.seeded = false;
  Move answer = NoMove;
  RunSearch(*engine, &answer);
  Require(std::find(target.moves.begin(), target.moves.end(), answer) != target.moves.end(),
          "the driver answers an illegal move with the book in use");
}

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem;
  using namespace zem::fuzz;
  if (size < 1) return 0;
  buildTables();
  static MemoryFile file;
  const std::string bytes = BuildFile(data, size);
  file.Replace(bytes);
  const bool sorted = (data[0] & 1) != 0;
  const std::vector<Target>& targets = Targets();
  for (std::size_t i = 0; i < targets.size(); i += 2) CheckProbe(file.Path(), bytes, sorted, *targets[i].position);
  CheckDriver(file.Path(), targets[data[0] % targets.size()]);
  return 0;
}
