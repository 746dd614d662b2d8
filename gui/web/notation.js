// How the page writes scores, results and move names.

import { store } from "./store.js?token=__ZEM_TOKEN__";

const REASONS = {
  "checkmate": "checkmate",
  "stalemate": "stalemate: the side to move has no move",
  "perpetual check": "perpetual check: the side that keeps checking loses",
  "perpetual chase": "perpetual chase: the side that keeps chasing loses",
  "repetition": "repetition",
  "no capture in 60 moves": "the 60-move rule: no capture in 60 moves",
  "time forfeit": "on time",
  "red resigned": "Red resigned",
  "black resigned": "Black resigned",
  "draw agreed": "agreed",
};

// A score in red's view: pawns with a sign, or the moves to a mate as the server counts them.
export function scoreText(line) {
  if (line.score === undefined) return "";
  if (line.mate !== undefined) return `${line.mate > 0 ? "+" : "-"}M${Math.abs(line.mate)}`;
  const pawns = line.score / 100;
  return (pawns > 0 ? "+" : "") + pawns.toFixed(2);
}

export function rulingText(ruling) {
  if (!ruling || !ruling.outcome) return "";
  const reason = REASONS[ruling.reason] || ruling.reason;
  if (ruling.outcome === "draw") return `Draw — ${reason}`;
  return `${ruling.outcome === "red" ? "Red" : "Black"} wins — ${reason}`;
}

// The marks players write after a move.
export function markText(kind) { return { inaccuracy: "?!", mistake: "?", blunder: "??" }[kind] || ""; }

// A move's name in the script the player chose.
export function moveName(move) {
  return store.script === "simplified" ? move.name : move.nameTraditional || move.name;
}

export function lineNames(line) {
  return store.script === "simplified" || !line.namesTraditional ? line.names : line.namesTraditional;
}

// The player's language decides the first script: simplified for the mainland's and
// Singapore's Chinese, traditional (as the pieces are carved) for everyone else.
export function defaultScript(languages) {
  for (const language of languages) {
    const tag = language.toLowerCase();
    if (tag.startsWith("zh")) return /hans|cn|sg|my/.test(tag) && !/hant/.test(tag) ? "simplified" : "traditional";
  }
  return "traditional";
}
