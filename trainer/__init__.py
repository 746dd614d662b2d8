"""ZEM's network trainer: from self-play records (zemtool selfplay) to a ZEMN network file."""
