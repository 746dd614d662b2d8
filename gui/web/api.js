// The network: requests to the server with the page's token and its game's session, and the
// stream of the game's events.

const token = document.querySelector('meta[name="zem-token"]').content;
let session = null;

export function setSession(id) {
  session = id;
  document.body.dataset.session = id || "";
}

export function sessionId() { return session; }

// A refusal: the server's message, and the game's state that came with it.
export class Refusal extends Error {
  constructor(message, status, state) {
    super(message);
    this.status = status;
    this.state = state;
  }
}

export async function request(method, path, body) {
  const url = `${path}${path.includes("?") ? "&" : "?"}session=${encodeURIComponent(session || "")}`;
  const options = { method, headers: { "X-Zem-Token": token } };
  if (body !== undefined) {
    options.headers["Content-Type"] = "application/json";
    options.body = JSON.stringify(body);
  }
  let response;
  try {
    response = await fetch(url, options);
  } catch (error) {
    throw new Refusal("zemtool gui does not answer; is it still running?", 0, null);
  }
  const type = response.headers.get("Content-Type") || "";
  const reply = type.startsWith("application/json") ? await response.json() : await response.text();
  if (!response.ok) {
    const message = typeof reply === "object" && reply.error ? reply.error : `the server answered ${response.status}`;
    throw new Refusal(message, response.status, typeof reply === "object" ? reply.state : null);
  }
  return reply;
}

// Lets the server end a session this page no longer shows (another page of it opens it again).
export function closeSession(id) {
  fetch(`/api/close?session=${encodeURIComponent(id)}`, { method: "POST", headers: { "X-Zem-Token": token }, body: "{}" }).catch(() => {});
}

// Server-sent events of the session: "state" and "analysis", each with its JSON.
export function listen(handlers) {
  const events = new EventSource(`/api/events?session=${encodeURIComponent(session)}&token=${encodeURIComponent(token)}`);
  events.addEventListener("state", (event) => handlers.state(JSON.parse(event.data)));
  events.addEventListener("analysis", (event) => handlers.analysis(JSON.parse(event.data)));
  events.addEventListener("error", () => handlers.error(events));
  return events;
}
