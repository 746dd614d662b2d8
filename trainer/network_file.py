"""ZEMN files, versions 1 and 2: quantized export of a float network, reading with every check,
and the integer inference the engine computes, for comparing the two.

All little-endian: "ZEMN", u32 version, u32 architecture hash (FNV-1a 32 of
"features=psq1260;l1=L1;l2=L2;l3=L3", in version 2 "features=kingpsq7560;l1=L1;l2=L2;l3=L3;stacks=N"),
u32 feature count F, L1, L2, L3, S, in version 2 u32 N; b0q int16[L1], W0q int16[F][L1], b1q
int32[N][L2], W1q int8[N][L2][2*L1], b2q int32[N][L3], W2q int8[N][L3][L2], b3q int32[N], W3q
int8[N][L3]; u32 CRC-32 of every byte before it. Version 1 has F = 1260 and N = 1, version 2
F = 7560 (the king-bucketed features) and N from 1 to 16.
"""

import os
import struct
import tempfile
import zlib

import numpy as np

from . import records

MAGIC = b"ZEMN"
VERSION = 1
KING_VERSION = 2
HEADER = struct.Struct("<4s7I")
KING_HEADER = struct.Struct("<4s8I")
SCORE_LIMIT = 20000
MAX_STACKS = 16


def fnv1a32(text):
    h = 0x811C9DC5
    for byte in text.encode("ascii"):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def architecture_text(l1, l2, l3, features=records.FEATURES, stacks=1):
    sizes = "%d;l1=%d;l2=%d;l3=%d" % (features, l1, l2, l3)
    if features != records.KING_FEATURES:
        return "features=psq" + sizes
    return "features=kingpsq%s;stacks=%d" % (sizes, stacks)


def architecture_hash(l1, l2, l3, features=records.FEATURES, stacks=1):
    return fnv1a32(architecture_text(l1, l2, l3, features, stacks))


def quantize(network):
    """The integer arrays of a float Network (model.Network), as the file holds them."""
    l1, l2, l3 = network.sizes
    w0 = network.first.weight.detach().double().numpy()[: network.features]
    b0 = network.first_bias.detach().double().numpy()

    def linear(layer):
        return layer.weight.detach().double().numpy(), layer.bias.detach().double().numpy()

    w1, b1 = linear(network.hidden1)
    w2, b2 = linear(network.hidden2)
    w3, b3 = linear(network.output)
    return {
        "b0": np.round(127 * b0).astype(np.int16),
        "w0": np.round(127 * w0).astype(np.int16),
        "b1": np.round(64 * 127 * b1).astype(np.int32),
        "w1": np.round(64 * w1).astype(np.int8),
        "b2": np.round(64 * 127 * b2).astype(np.int32),
        "w2": np.round(64 * w2).astype(np.int8),
        "b3": np.round(64 * 127 * b3).astype(np.int32).reshape(network.stacks),
        "w3": np.round(64 * w3).astype(np.int8).reshape(network.stacks, l3),
        "sizes": (l1, l2, l3),
        "stacks": network.stacks,
        "features": network.features,
    }


def encode(q, scale):
    l1, l2, l3 = q["sizes"]
    features, stacks = q.get("features", records.FEATURES), q.get("stacks", 1)
    arch = architecture_hash(l1, l2, l3, features, stacks)
    if features == records.KING_FEATURES:
        body = KING_HEADER.pack(MAGIC, KING_VERSION, arch, features, l1, l2, l3, scale, stacks)
    else:
        body = HEADER.pack(MAGIC, VERSION, arch, features, l1, l2, l3, scale)
    for name, dtype in (("b0", "<i2"), ("w0", "<i2"), ("b1", "<i4"), ("w1", "i1"), ("b2", "<i4"),
                        ("w2", "i1"), ("b3", "<i4"), ("w3", "i1")):
        body += np.ascontiguousarray(q[name], dtype=dtype).tobytes()
    return body + struct.pack("<I", zlib.crc32(body) & 0xFFFFFFFF)


def write(path, network, scale):
    """Writes the file whole or not at all: to a temporary file beside it, renamed over it once
    complete, so that a full disk or a file-size limit leaves the network there before intact."""
    data = encode(quantize(network), scale)
    write_whole(path, data)
    return len(data)


def write_whole(path, data):
    folder = os.path.dirname(os.path.abspath(path))
    handle, temporary = tempfile.mkstemp(prefix=os.path.basename(path) + ".", suffix=".tmp", dir=folder)
    try:
        with os.fdopen(handle, "wb") as out:
            out.write(data)
            out.flush()
            os.fsync(out.fileno())
        mask = os.umask(0)
        os.umask(mask)
        os.chmod(temporary, 0o666 & ~mask)  # as open() would have made it; mkstemp makes it private
        os.replace(temporary, path)
    except BaseException:
        os.unlink(temporary)
        raise


def expected_size(l1, l2, l3, features=records.FEATURES, stacks=1):
    header = KING_HEADER.size if features == records.KING_FEATURES else HEADER.size
    return header + 2 * l1 + 2 * features * l1 + stacks * (4 * l2 + 2 * l1 * l2 + 4 * l3 + l3 * l2 + 4 + l3) + 4


def parse(data, name="network"):
    """The arrays and scale of a ZEMN file's bytes; ValueError naming the reason when refused."""
    if len(data) < HEADER.size + 4:
        raise ValueError("%s: too short for a network file (%d bytes)" % (name, len(data)))
    magic, version, arch, features, l1, l2, l3, scale = HEADER.unpack_from(data)
    if magic != MAGIC:
        raise ValueError("%s: not a ZEMN network file" % name)
    if version not in (VERSION, KING_VERSION):
        raise ValueError("%s: version %d, not %d or %d" % (name, version, VERSION, KING_VERSION))
    stacks = 1
    header = HEADER.size
    if version == KING_VERSION:
        if len(data) < KING_HEADER.size + 4:
            raise ValueError("%s: too short for a version 2 network file (%d bytes)" % (name, len(data)))
        stacks = KING_HEADER.unpack_from(data)[8]
        header = KING_HEADER.size
    wanted = records.KING_FEATURES if version == KING_VERSION else records.FEATURES
    if features != wanted:
        raise ValueError("%s: version %d has %d features, not %d" % (name, version, wanted, features))
    if arch != architecture_hash(l1, l2, l3, features, stacks):
        raise ValueError("%s: an architecture other than %s" % (name, architecture_text(l1, l2, l3, features, stacks)))
    if not 1 <= stacks <= MAX_STACKS:
        raise ValueError("%s: %d stacks, not 1 to %d" % (name, stacks, MAX_STACKS))
    size = expected_size(l1, l2, l3, features, stacks)
    if len(data) != size:
        raise ValueError("%s: %d bytes where the header implies %d" % (name, len(data), size))
    (crc,) = struct.unpack_from("<I", data, len(data) - 4)
    if crc != zlib.crc32(data[:-4]) & 0xFFFFFFFF:
        raise ValueError("%s: the checksum does not match" % name)
    at = header
    q = {"sizes": (l1, l2, l3), "stacks": stacks, "features": features}
    for key, dtype, shape in (("b0", "<i2", (l1,)), ("w0", "<i2", (features, l1)), ("b1", "<i4", (stacks * l2,)),
                              ("w1", "i1", (stacks * l2, 2 * l1)), ("b2", "<i4", (stacks * l3,)),
                              ("w2", "i1", (stacks * l3, l2)), ("b3", "<i4", (stacks,)), ("w3", "i1", (stacks, l3))):
        count = int(np.prod(shape))
        q[key] = np.frombuffer(data, dtype=dtype, count=count, offset=at).reshape(shape)
        at += count * np.dtype(dtype).itemsize
    return q, scale


def read(path):
    with open(path, "rb") as f:
        return parse(f.read(), path)


def perspective_features(red_features, black_to_move, king_buckets):
    """(side to move's, other's) feature index lists of one position, as the engine reads them:
    red-perspective feature indices (PAD slots ignored), the side to move, and whether the
    features are king-bucketed."""
    import torch
    red = [int(f) for f in red_features if f != records.PAD]
    black = [int(f) for f in records.black_perspective(np.array(red, dtype=np.int64))]
    stm, other = (black, red) if black_to_move else (red, black)
    if king_buckets:
        stm, other = (records.king_bucketed(torch.tensor([f], dtype=torch.int64))[0].tolist() for f in (stm, other))
    return stm, other


def quantized_score(q, scale, red_features, black_to_move):
    """The engine's integer evaluation of one position: red-perspective feature indices (PAD
    slots ignored) and the side to move."""
    stm, other = perspective_features(red_features, black_to_move,
                                      q.get("features", records.FEATURES) == records.KING_FEATURES)
    stacks = q.get("stacks", 1)
    stack = (len(stm) - 1) * stacks // records.MAX_PIECES
    l2, l3 = q["sizes"][1], q["sizes"][2]

    def accumulate(features):
        acc = q["b0"].astype(np.int64) + q["w0"][features].astype(np.int64).sum(axis=0)
        assert np.all(np.abs(acc) <= 32767), "the accumulator leaves int16"
        return acc

    def rows(name, width):
        return q[name][stack * width:(stack + 1) * width].astype(np.int64)

    h0 = np.clip(np.concatenate([accumulate(stm), accumulate(other)]), 0, 127)
    h1 = np.clip((rows("b1", l2) + rows("w1", l2) @ h0) >> 6, 0, 127)
    h2 = np.clip((rows("b2", l3) + rows("w2", l3) @ h1) >> 6, 0, 127)
    out = int(q["b3"].reshape(-1)[stack]) + int(q["w3"].reshape(stacks, l3)[stack].astype(np.int64) @ h2)
    product = out * scale
    score = abs(product) // (127 * 64) * (1 if product >= 0 else -1)  # toward zero, as C++ divides
    return max(-SCORE_LIMIT, min(SCORE_LIMIT, score))
