"""The self-play record files: 32-byte records (see the README's record format), decoded with numpy.

The decoded form is what training reads: for every position the feature indices of its pieces
from red's point of view (at most 32, padded with PAD), the side to move, the score from the side
to move, the ply, the game's result for the side to move (1 won, 0.5 draw, 0 lost) and a game
number that tells held-out games apart.
"""

import glob
import os

import numpy as np

RECORD_BYTES = 32
SQUARES = 90
KINDS = 7
FEATURES = 2 * KINDS * SQUARES  # 1260 per perspective
PAD = FEATURES  # the index of the empty feature slot
MAX_PIECES = 32
# The king-bucketed features (network file version 2): the plain ones once per bucket of the
# perspective's own king, six buckets (its rank 0..2 from the back times file d or e), a king on
# file f or g read as its mirror on d or c, every square mirrored with it.
KING_BUCKETS = 6
KING_FEATURES = KING_BUCKETS * FEATURES  # 7560
KING_PAD = KING_FEATURES


def record_paths(sources):
    """The record files named by sources: files, or directories whose *.bin files are taken."""
    paths = []
    for source in sources:
        if os.path.isdir(source):
            paths.extend(sorted(glob.glob(os.path.join(source, "*.bin"))))
        else:
            paths.append(source)
    if not paths:
        raise ValueError("no record files in " + ", ".join(sources))
    return paths


def read_raw(path):
    size = os.path.getsize(path)
    if size % RECORD_BYTES != 0:
        raise ValueError("%s is not a record file: its size %d is not a multiple of %d" % (path, size, RECORD_BYTES))
    return np.fromfile(path, dtype=np.uint8).reshape(-1, RECORD_BYTES)


class Positions:
    """Decoded records, one row per position."""

    def __init__(self, features, black_to_move, score, ply, result, game):
        self.features = features            # int16 [N, 32]: red-perspective feature indices, PAD after the last
        self.black_to_move = black_to_move  # uint8 [N]
        self.score = score                  # int16 [N], side to move's view
        self.ply = ply                      # uint16 [N]
        self.result = result                # float32 [N], side to move's view: 1 won, 0.5 draw, 0 lost
        self.game = game                    # int64 [N], games numbered in file order

    def __len__(self):
        return len(self.score)


def first_bad(name, bad, what):
    """ValueError naming the file and the byte offset of the first record flagged in bad."""
    row = int(np.flatnonzero(bad)[0])
    return ValueError("%s: the record at byte %d %s" % (name, row * RECORD_BYTES, what))


def decode(raw, first_game=0, name="records"):
    """Positions from an [N, 32] uint8 array of records, those of the file name from its start.
    Raises ValueError naming the file and the offset of the first record that is no position."""
    n = len(raw)
    bits = np.unpackbits(raw[:, :12], axis=1, bitorder="little")
    occupied = bits[:, :SQUARES].astype(bool)
    counts = occupied.sum(axis=1)
    if np.any(counts > MAX_PIECES):
        raise first_bad(name, counts > MAX_PIECES, "has more than 32 pieces")
    result_code = bits[:, 91].astype(np.int64) + 2 * bits[:, 92]
    spare = np.any(bits[:, 93:96], axis=1)
    if np.any(result_code > 2) or np.any(spare):
        raise first_bad(name, (result_code > 2) | spare, "has a bad result or a spare bit set")
    nibbles = np.empty((n, MAX_PIECES), dtype=np.uint8)
    nibbles[:, 0::2] = raw[:, 12:28] & 15
    nibbles[:, 1::2] = raw[:, 12:28] >> 4
    rows, squares = np.nonzero(occupied)  # row by row, squares rising: the nibbles' order
    starts = np.cumsum(counts) - counts
    slots = np.arange(len(rows)) - starts[rows]
    codes = nibbles[rows, slots]
    kinds = codes & 7
    if np.any(kinds >= KINDS):
        raise first_bad(name, np.bincount(rows[kinds >= KINDS], minlength=n) > 0, "has a piece code of no kind")
    colours = codes >> 3
    features = np.full((n, MAX_PIECES), PAD, dtype=np.int16)
    features[rows, slots] = (colours.astype(np.int16) * KINDS + kinds) * SQUARES + squares
    black_to_move = bits[:, 90].astype(np.uint8)
    score = raw[:, 28:30].copy().view("<i2").reshape(n)
    ply = raw[:, 30:32].copy().view("<u2").reshape(n)
    red_result = result_code.astype(np.float32) / 2.0
    result = np.where(black_to_move == 1, 1.0 - red_result, red_result).astype(np.float32)
    # Within a game the recorded plies rise and the result stays; a new game starts otherwise.
    new_game = np.ones(n, dtype=bool)
    if n > 1:
        new_game[1:] = (ply[1:] <= ply[:-1]) | (result_code[1:] != result_code[:-1])
    game = first_game + np.cumsum(new_game) - 1
    return Positions(features, black_to_move, score, ply, result, game.astype(np.int64))


def load(sources, limit=None):
    """The positions of every record file named by sources (files or directories), in order."""
    parts = []
    games = 0
    total = 0
    for path in record_paths(sources):
        raw = read_raw(path)
        if limit is not None:
            raw = raw[: max(0, limit - total)]
        if len(raw) == 0:
            continue
        part = decode(raw, games, path)
        games = int(part.game[-1]) + 1
        total += len(part)
        parts.append(part)
    if not parts:
        raise ValueError("the record files hold no positions")
    return Positions(*(np.concatenate([getattr(p, f) for p in parts])
                       for f in ("features", "black_to_move", "score", "ply", "result", "game")))


def black_perspective(red_features):
    """Red-perspective feature indices seen from black: colours swapped, the board turned half round."""
    f = red_features.astype(np.int64) if isinstance(red_features, np.ndarray) else red_features
    colour = f // (KINDS * SQUARES)
    kind = (f // SQUARES) % KINDS
    square = f % SQUARES
    flipped = ((1 - colour) * KINDS + kind) * SQUARES + (SQUARES - 1 - square)
    if isinstance(f, np.ndarray):
        return np.where(f == PAD, PAD, flipped)
    return flipped.masked_fill(f == PAD, PAD)


def king_bucketed(features):
    """King-bucketed feature indices (int64 tensor, KING_PAD in the empty slots) from plain ones
    of the same perspective (int64 tensor [B, 32], PAD in the empty slots), as the engine computes
    them: the bucket and the mirror from that perspective's own king (feature colour 0, kind 0). A
    king outside its palace, which no legal position has, reads as on the nearest palace square."""
    import torch
    square = features % SQUARES
    own_king = features // SQUARES == 0
    king = torch.where(own_king, square, torch.zeros_like(square)).sum(dim=1, keepdim=True)
    rank = torch.clamp(king // 9, max=2)
    file = torch.clamp(king % 9, 3, 5)
    mirrored = file > 4
    bucket = rank * 2 + torch.where(mirrored, 8 - file, file) - 3
    seen = torch.where(mirrored, square - square % 9 + 8 - square % 9, square)
    bucketed = bucket * FEATURES + (features // SQUARES) * SQUARES + seen
    return torch.where(features == PAD, torch.full_like(features, KING_PAD), bucketed)


def stack_of(features, stacks):
    """The stack of later layers of each position: (pieces - 1) * stacks // 32, as the engine
    chooses it, from feature indices [B, 32] (PAD or KING_PAD in the empty slots)."""
    import torch
    pieces = ((features != PAD) & (features != KING_PAD)).sum(dim=1)
    return torch.clamp((pieces - 1) * stacks // MAX_PIECES, 0, stacks - 1)


FEN_KINDS = {"k": 0, "a": 1, "b": 2, "e": 2, "n": 3, "h": 3, "r": 4, "c": 5, "p": 6}


def fen_features(fen):
    """(red-perspective feature indices padded to 32, black to move) of a FEN position."""
    board, side = (fen.split() + ["w"])[:2]
    ranks = board.split("/")
    if len(ranks) != 10:
        raise ValueError("a FEN board has 10 ranks: " + fen)
    found = []
    for row, text in enumerate(ranks):
        rank = 9 - row
        file = 0
        for ch in text:
            if ch.isdigit():
                file += int(ch)
                continue
            colour = 0 if ch.isupper() else 1
            found.append((colour * KINDS + FEN_KINDS[ch.lower()]) * SQUARES + rank * 9 + file)
            file += 1
    found.sort(key=lambda f: f % SQUARES)
    features = np.full(MAX_PIECES, PAD, dtype=np.int16)
    features[: len(found)] = found
    return features, 1 if side == "b" else 0
