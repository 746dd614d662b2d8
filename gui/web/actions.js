// The player's requests: each one's reply is the game's new state, or a message shown beside the
// control that asked.

import { Refusal, request } from "./api.js?token=__ZEM_TOKEN__";
import { clearMessage, showMessage } from "./messages.js?token=__ZEM_TOKEN__";
import { setState } from "./store.js?token=__ZEM_TOKEN__";

export async function act(action, body, where = "board") {
  clearMessage(where);
  try {
    const reply = await request("POST", `/api/${action}`, body || {});
    if (reply.state) setState(reply.state);
    return reply;
  } catch (error) {
    if (error instanceof Refusal && error.state) setState(error.state);
    showMessage(error.message, where);
    return null;
  }
}
