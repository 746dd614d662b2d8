#include <memory>
#include <string_view>

#include "board/isaac.h"
#include "board/position.h"
#include "search/hash_table.h"

namespace zem {

namespace {

struct SeedChoice {
  std::string_view fen;
  std::string_view move;
};

constexpr std::string_view StartPosition = StartFen;
constexpr std::string_view CentralCannon = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/4C2C1/9/RNBAKABNR b";
constexpr std::string_view CannonOnD = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/3C3C1/9/RNBAKABNR b";
constexpr std::string_view CannonOnF = "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/5C1C1/9/RNBAKABNR b";

// Red's first moves.
constexpr SeedChoice FirstMoves[] = {
    {StartPosition, "g0e2"}, {StartPosition, "g0i2"}, {StartPosition, "b0a2"}, {StartPosition, "b0c2"},
    {StartPosition, "b2g2"}, {StartPosition, "b2f2"}, {StartPosition, "b2e2"}, {StartPosition, "b2d2"},
    {StartPosition, "b2b6"}, {StartPosition, "b2b5"}, {StartPosition, "b2b4"}, {StartPosition, "h2i2"},
    {StartPosition, "h2g2"}, {StartPosition, "a3a4"}, {StartPosition, "e3e4"}, {StartPosition, "g3g4"},
    {StartPosition, "d0e1"},
};

// Black's replies to three common first moves of red's left cannon.
constexpr SeedChoice Replies[] = {
    {CentralCannon, "d9e8"}, {CentralCannon, "c9e7"}, {CentralCannon, "b7e7"}, {CentralCannon, "h7e7"},
    {CannonOnD, "c9e7"},     {CannonOnD, "h9g7"},     {CannonOnD, "b7f7"},     {CannonOnD, "b7e7"},
    {CannonOnD, "b7d7"},     {CannonOnD, "b7c7"},     {CannonOnD, "b7a7"},     {CannonOnD, "c6c5"},
    {CannonOnD, "g6g5"},     {CannonOnF, "c9e7"},     {CannonOnF, "g9e7"},     {CannonOnF, "h9g7"},
    {CannonOnF, "b9c7"},     {CannonOnF, "b7e7"},     {CannonOnF, "h7e7"},     {CannonOnF, "a9a8"},
    {CannonOnF, "c6c5"},
};

constexpr i32 ReplyPicks = 21;

// Stores the choice and its mirror image with a tiny random score at depth 1.
template <std::size_t N>
void SeedOne(HashTable& table, Position& scratch, const SeedChoice (&choices)[N]) {
  RandomPair& random = processRandomPair();
  // Three draws in a fixed order: which entry, then the two halves of the score.
  const u32 index = random.next32() % static_cast<u32>(N);
  const i32 first = static_cast<i32>(random.next32() & 3);
  const i32 second = static_cast<i32>(random.next32() & 3);
  const i32 score = first - second;
  const SeedChoice& choice = choices[index];
  const Move move = textToMove(choice.move);
  scratch.loadFen(choice.fen);
  table.StoreHash(scratch, BoundExact, score, 1, move);
  scratch.mirrorPosition();
  table.StoreHash(scratch, BoundExact, score, 1, mirrorMove(move));
}

}  // namespace

void HashTable::SeedOpeningEntries() {
  // A fresh position: placing pieces reads its (zeroed) evaluation tables.
  const auto scratch = std::make_unique<Position>();
  SeedOne(*this, *scratch, FirstMoves);
  for (i32 i = 0; i < ReplyPicks; ++i) SeedOne(*this, *scratch, Replies);
  seeded = true;
}

}  // namespace zem
