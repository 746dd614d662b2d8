"""The float network of ZEMN version 1.

acc_p = b0 + sum of W0 rows of the active features of perspective p (W0 shared by both), x = the
side to move's accumulator then the other's, h0 = clamp(x, 0, 1), h1 = clamp(W1 h0 + b1, 0, 1),
h2 = clamp(W2 h1 + b2, 0, 1), out = W3 h2 + b3; the score in ZEM's units is out * S.
"""

import torch
from torch import nn

from . import records

# The layers after the first hold weights that fit int8 at 64 steps a unit.
HIDDEN_WEIGHT_LIMIT = 127.0 / 64.0
# The first layer's weights and bias stay small enough that 33 of them summed at 127 steps a unit
# fit an int16 accumulator.
FIRST_WEIGHT_LIMIT = 32767.0 / 127.0 / (records.MAX_PIECES + 1)


class Network(nn.Module):
    def __init__(self, l1=256, l2=32, l3=32):
        super().__init__()
        self.sizes = (l1, l2, l3)
        # Row PAD is the empty slot: always zero, never trained, not exported.
        self.first = nn.EmbeddingBag(records.FEATURES + 1, l1, mode="sum", padding_idx=records.PAD)
        self.first_bias = nn.Parameter(torch.zeros(l1))
        self.hidden1 = nn.Linear(2 * l1, l2)
        self.hidden2 = nn.Linear(l2, l3)
        self.output = nn.Linear(l3, 1)
        with torch.no_grad():
            # About ten active rows per accumulator unit: small rows keep h0 inside (0, 1) at first.
            self.first.weight.normal_(0.0, 0.05)
            self.first.weight[records.PAD].zero_()
            self.first_bias.fill_(0.25)

    def forward(self, stm_features, other_features):
        """Output units (score / S) for int64 [B, 32] feature indices of both perspectives."""
        # One lookup for both perspectives: the rows are the same weights.
        both = self.first(torch.cat([stm_features, other_features])) + self.first_bias
        stm, other = both.split(len(stm_features))
        x = torch.clamp(torch.cat([stm, other], dim=1), 0.0, 1.0)
        h1 = torch.clamp(self.hidden1(x), 0.0, 1.0)
        h2 = torch.clamp(self.hidden2(h1), 0.0, 1.0)
        return self.output(h2).squeeze(1)

    def clip_weights(self):
        with torch.no_grad():
            for layer in (self.hidden1, self.hidden2, self.output):
                layer.weight.clamp_(-HIDDEN_WEIGHT_LIMIT, HIDDEN_WEIGHT_LIMIT)
            self.first.weight.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)
            self.first_bias.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)


def perspectives(red_features, black_to_move):
    """(side to move's, other's) int64 feature indices from red-perspective ones."""
    red = red_features.long()
    black = records.black_perspective(red)
    blacks = black_to_move.bool().unsqueeze(1)
    return torch.where(blacks, black, red), torch.where(blacks, red, black)
