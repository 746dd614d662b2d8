#!/usr/bin/env bash
# A long self-play data run in chunks, resumable: chunk k holds games k*GAMES .. (k+1)*GAMES-1 of
# one seed, written to DIR/chunk-NNNN.part and renamed to DIR/chunk-NNNN.bin when complete.
# Running the same command again skips the complete chunks and plays a killed one again, so the
# chunks are the same files as those of one uninterrupted run.
#
#   trainer/make_data.sh ZEMTOOL DIR [--nodes N] [--chunks C] [--games G] [--threads T] [--seed S]
#
# Defaults: 5000 nodes a move, 400 chunks of 500 games, 6 threads, seed 1.
set -euo pipefail
if [ $# -lt 2 ]; then
  sed -n '2,9p' "$0" >&2
  exit 2
fi
zemtool=$1
dir=$2
shift 2
nodes=5000 chunks=400 games=500 threads=6 seed=1
while [ $# -gt 0 ]; do
  case $1 in
    --nodes) nodes=$2 ;;
    --chunks) chunks=$2 ;;
    --games) games=$2 ;;
    --threads) threads=$2 ;;
    --seed) seed=$2 ;;
    *) echo "unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
mkdir -p "$dir"
for ((k = 0; k < chunks; ++k)); do
  name=$(printf '%s/chunk-%04d' "$dir" "$k")
  [ -e "$name.bin" ] && continue
  rm -f "$name.part"
  "$zemtool" selfplay --out "$name.part" --nodes "$nodes" --games "$games" --threads "$threads" \
    --seed "$seed" --first-game $((k * games))
  mv "$name.part" "$name.bin"
done
