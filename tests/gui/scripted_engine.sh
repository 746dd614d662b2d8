#!/bin/sh
# A UCI engine with fixed lines, for what a real one cannot be made to say on cue: a mate in 3 for
# red from the start position, +40 for black from the start position with black to move, +25 for
# black after the central cannon, nothing elsewhere. It answers "stop" only after a second, so
# that the lines of a search the game has left would stay on the page that long.
while read -r line; do
  case "$line" in
    uci) echo "id name Scripted"; echo "option name MultiPV type spin default 1 min 1 max 5"; echo "uciok" ;;
    isready) echo "readyok" ;;
    *" moves h2e2") where=cannon ;;
    *" moves "*) where=other ;;
    *"RNBAKABNR w"*|"position startpos") where=red ;;
    *"RNBAKABNR b"*) where=black ;;
    position*) where=other ;;
    go*)
      if [ "$where" = red ]; then echo "info depth 15 score mate 3 pv h2e2 h9g7 h0g2"; fi
      if [ "$where" = black ]; then echo "info depth 9 score cp 40 pv h9g7 h2e2"; fi
      if [ "$where" = cannon ]; then echo "info depth 7 score cp 25 pv h9g7 h0g2"; fi ;;
    stop) sleep 1; echo "bestmove a0a1" ;;
    quit) exit 0 ;;
  esac
done
