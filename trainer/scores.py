"""Scores of FEN positions by a checkpoint's float network and by its quantized form."""

import numpy as np
import torch

from . import model, network_file, records, training


def float_score(network, scale, fen):
    features, black = records.fen_features(fen)
    both, stack = network.inputs(torch.from_numpy(features).unsqueeze(0), torch.tensor([black]))
    with torch.no_grad():
        return float(network(both, stack)[0]) * scale


def quantized_score(q, scale, fen):
    features, black = records.fen_features(fen)
    return network_file.quantized_score(q, scale, features, black)


def score_lines(path, fens):
    with open(path, "rb") as f:
        head = f.read(4)
    if head == network_file.MAGIC:
        q, scale = network_file.read(path)
        return ["quantized %d  %s" % (quantized_score(q, scale, fen), fen) for fen in fens]
    network, config = training.load_network(path)
    q = network_file.quantize(network)
    return ["float %.2f quantized %d  %s" % (float_score(network, config["scale"], fen),
                                             quantized_score(q, config["scale"], fen), fen) for fen in fens]
