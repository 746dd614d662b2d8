// Messages where the player looks: each panel has its own line for what its controls caused,
// and a message stays until that panel's next action or its close button.

const $ = (id) => document.getElementById(id);

export function showMessage(text, where = "board") {
  const box = $(`message-${where}`) || $("message-board");
  box.querySelector(".text").textContent = text || "";
  box.hidden = !text;
}

export function clearMessage(where = "board") { showMessage("", where); }

for (const box of document.querySelectorAll(".message")) {
  box.querySelector(".close").addEventListener("click", () => { box.hidden = true; });
}
