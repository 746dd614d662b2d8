"""ZEMN version 1 files: quantized export of a float network, reading with every check, and the
integer inference the engine computes, for comparing the two.

All little-endian: "ZEMN", u32 version 1, u32 architecture hash (FNV-1a 32 of
"features=psq1260;l1=L1;l2=L2;l3=L3"), u32 feature count, L1, L2, L3, S; b0q int16[L1], W0q
int16[1260][L1], b1q int32[L2], W1q int8[L2][2*L1], b2q int32[L3], W2q int8[L3][L2], b3q int32,
W3q int8[L3]; u32 CRC-32 of every byte before it.
"""

import os
import struct
import tempfile
import zlib

import numpy as np

from . import records

MAGIC = b"ZEMN"
VERSION = 1
HEADER = struct.Struct("<4s7I")
SCORE_LIMIT = 20000


def fnv1a32(text):
    h = 0x811C9DC5
    for byte in text.encode("ascii"):
        h = ((h ^ byte) * 0x01000193) & 0xFFFFFFFF
    return h


def architecture_hash(l1, l2, l3, features=records.FEATURES):
    return fnv1a32("features=psq%d;l1=%d;l2=%d;l3=%d" % (features, l1, l2, l3))


def quantize(network):
    """The integer arrays of a float Network (model.Network), as the file holds them."""
    l1, l2, l3 = network.sizes
    w0 = network.first.weight.detach().double().numpy()[: records.FEATURES]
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
        "b3": np.round(64 * 127 * b3).astype(np.int32).reshape(1),
        "w3": np.round(64 * w3).astype(np.int8).reshape(l3),
        "sizes": (l1, l2, l3),
    }


def encode(q, scale):
    l1, l2, l3 = q["sizes"]
    body = HEADER.pack(MAGIC, VERSION, architecture_hash(l1, l2, l3), records.FEATURES, l1, l2, l3, scale)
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


def expected_size(l1, l2, l3, features=records.FEATURES):
    return (HEADER.size + 2 * l1 + 2 * features * l1 + 4 * l2 + 2 * l1 * l2 + 4 * l3 + l3 * l2 + 4 + l3 + 4)


def parse(data, name="network"):
    """The arrays and scale of a ZEMN file's bytes; ValueError naming the reason when refused."""
    if len(data) < HEADER.size + 4:
        raise ValueError("%s: too short for a network file (%d bytes)" % (name, len(data)))
    magic, version, arch, features, l1, l2, l3, scale = HEADER.unpack_from(data)
    if magic != MAGIC:
        raise ValueError("%s: not a ZEMN network file" % name)
    if version != VERSION:
        raise ValueError("%s: version %d, not %d" % (name, version, VERSION))
    if features != records.FEATURES or arch != architecture_hash(l1, l2, l3, features):
        raise ValueError("%s: an architecture other than features=psq%d;l1=%d;l2=%d;l3=%d" %
                         (name, features, l1, l2, l3))
    if len(data) != expected_size(l1, l2, l3):
        raise ValueError("%s: %d bytes where the header implies %d" % (name, len(data), expected_size(l1, l2, l3)))
    (crc,) = struct.unpack_from("<I", data, len(data) - 4)
    if crc != zlib.crc32(data[:-4]) & 0xFFFFFFFF:
        raise ValueError("%s: the checksum does not match" % name)
    at = HEADER.size
    q = {"sizes": (l1, l2, l3)}
    for key, dtype, shape in (("b0", "<i2", (l1,)), ("w0", "<i2", (features, l1)), ("b1", "<i4", (l2,)),
                              ("w1", "i1", (l2, 2 * l1)), ("b2", "<i4", (l3,)), ("w2", "i1", (l3, l2)),
                              ("b3", "<i4", (1,)), ("w3", "i1", (l3,))):
        count = int(np.prod(shape))
        q[key] = np.frombuffer(data, dtype=dtype, count=count, offset=at).reshape(shape)
        at += count * np.dtype(dtype).itemsize
    return q, scale


def read(path):
    with open(path, "rb") as f:
        return parse(f.read(), path)


def quantized_score(q, scale, red_features, black_to_move):
    """The engine's integer evaluation of one position: red-perspective feature indices (PAD
    slots ignored) and the side to move."""
    red = [int(f) for f in red_features if f != records.PAD]
    black = [int(f) for f in records.black_perspective(np.array(red, dtype=np.int64))]

    def accumulate(features):
        acc = q["b0"].astype(np.int64) + q["w0"][features].astype(np.int64).sum(axis=0)
        assert np.all(np.abs(acc) <= 32767), "the accumulator leaves int16"
        return acc

    stm, other = (black, red) if black_to_move else (red, black)
    h0 = np.clip(np.concatenate([accumulate(stm), accumulate(other)]), 0, 127)
    h1 = np.clip((q["b1"].astype(np.int64) + q["w1"].astype(np.int64) @ h0) >> 6, 0, 127)
    h2 = np.clip((q["b2"].astype(np.int64) + q["w2"].astype(np.int64) @ h1) >> 6, 0, 127)
    out = int(q["b3"][0]) + int(q["w3"].astype(np.int64) @ h2)
    product = out * scale
    score = abs(product) // (127 * 64) * (1 if product >= 0 else -1)  # toward zero, as C++ divides
    return max(-SCORE_LIMIT, min(SCORE_LIMIT, score))
