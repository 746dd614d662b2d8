// FEN and PGN in and out: the FEN of the board shown, a position set from one, the game as PGN
// in ICCS, Chinese or WXF, a PGN read in. Errors show in this panel.

import { act } from "./actions.js?token=__ZEM_TOKEN__";
import { Refusal, request } from "./api.js?token=__ZEM_TOKEN__";
import { showMessage } from "./messages.js?token=__ZEM_TOKEN__";
import { store, subscribe } from "./store.js?token=__ZEM_TOKEN__";

const $ = (id) => document.getElementById(id);
// A FEN the player is typing or has pasted is not overwritten by the game's changes.
let fenEdited = false;

$("fen-input").addEventListener("input", () => { fenEdited = true; });
$("fen-set").addEventListener("click", async () => {
  if (await act("new", { fen: $("fen-input").value.trim() }, "io")) fenEdited = false;
});
$("fen-copy").addEventListener("click", () => {
  fenEdited = false;
  $("fen-input").value = store.state.fen;
  $("fen-input").select();
});
$("pgn-export").addEventListener("click", async () => {
  try {
    const text = await request("GET", `/api/pgn?format=${encodeURIComponent($("pgn-format").value)}`);
    $("pgn-text").value = text;
    const link = $("pgn-download");
    if (link.href) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], { type: "application/x-chess-pgn" }));
    link.hidden = false;
  } catch (error) {
    showMessage(error instanceof Refusal ? error.message : String(error), "io");
  }
});
$("pgn-import").addEventListener("click", () => act("pgn", { pgn: $("pgn-text").value }, "io"));

subscribe((what) => {
  if (what !== "state" || !store.state) return;
  if (!fenEdited && document.activeElement !== $("fen-input")) $("fen-input").value = store.state.fen;
});
