"""The float network of ZEMN versions 1 and 2.

acc_p = b0 + sum of W0 rows of the active features of perspective p (W0 shared by both), x = the
side to move's accumulator then the other's, h0 = clamp(x, 0, 1), h1 = clamp(W1 h0 + b1, 0, 1),
h2 = clamp(W2 h1 + b2, 0, 1), out = W3 h2 + b3; the score in ZEM's units is out * S.

Version 1 reads the 1260 plain features and has one stack of later layers; version 2 the 7560
king-bucketed ones (records.king_bucketed) and N stacks, one chosen per position by its count of
pieces (records.stack_of). Every later layer computes all stacks at once, as one Linear with N
blocks of outputs, and each position keeps its own stack's block.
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
    def __init__(self, l1=256, l2=32, l3=32, stacks=1, king_buckets=False, sparse=False):
        super().__init__()
        self.sizes = (l1, l2, l3)
        self.stacks = stacks
        self.king_buckets = king_buckets
        self.features = records.KING_FEATURES if king_buckets else records.FEATURES
        self.pad = records.KING_PAD if king_buckets else records.PAD
        # Row pad is the empty slot: always zero, never trained, not exported. Sparse gradients
        # touch only the rows of the batch's features.
        self.first = nn.EmbeddingBag(self.features + 1, l1, mode="sum", padding_idx=self.pad, sparse=sparse)
        self.first_bias = nn.Parameter(torch.zeros(l1))
        self.hidden1 = nn.Linear(2 * l1, l2 * stacks)
        self.hidden2 = nn.Linear(l2, l3 * stacks)
        self.output = nn.Linear(l3, stacks)
        with torch.no_grad():
            # About ten active rows per accumulator unit: small rows keep h0 inside (0, 1) at first.
            self.first.weight.normal_(0.0, 0.05)
            self.first.weight[self.pad].zero_()
            self.first_bias.fill_(0.25)

    def forward(self, stm_features, other_features, stack=None):
        """Output units (score / S) for int64 [B, 32] feature indices of both perspectives (of
        this network's features) and each position's stack (int64 [B]; None with one stack)."""
        # Both perspectives look up the same rows; the second layer takes the two halves of its
        # input through the two halves of its weights, which spares copying them side by side.
        # hardtanh is clamp(x, 0, 1) with a backward of one pass.
        l1 = self.sizes[0]
        stm = nn.functional.hardtanh(self.first(stm_features) + self.first_bias, 0.0, 1.0)
        other = nn.functional.hardtanh(self.first(other_features) + self.first_bias, 0.0, 1.0)
        w1 = self.hidden1.weight
        z1 = torch.addmm(self.hidden1.bias, stm, w1[:, :l1].t()) + other.mm(w1[:, l1:].t())
        h1 = nn.functional.hardtanh(self.chosen(z1, stack), 0.0, 1.0)
        h2 = nn.functional.hardtanh(self.chosen(self.hidden2(h1), stack), 0.0, 1.0)
        return self.chosen(self.output(h2), stack).squeeze(1)

    def chosen(self, outputs, stack):
        """Each row's block of a layer's outputs for all stacks."""
        if self.stacks == 1:
            return outputs
        width = outputs.shape[1] // self.stacks
        blocks = outputs.view(len(outputs), self.stacks, width)
        return blocks.gather(1, stack.view(-1, 1, 1).expand(-1, 1, width)).squeeze(1)

    def dense_parameters(self):
        return [p for name, p in self.named_parameters() if name != "first.weight"]

    def clip_weights(self):
        with torch.no_grad():
            for layer in (self.hidden1, self.hidden2, self.output):
                layer.weight.clamp_(-HIDDEN_WEIGHT_LIMIT, HIDDEN_WEIGHT_LIMIT)
            self.first.weight.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)
            self.first_bias.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)

    def inputs(self, red_features, black_to_move):
        """(side to move's features, other's features, stack) of positions given by
        red-perspective plain feature indices and the side to move."""
        stm, other = perspectives(red_features, black_to_move)
        stack = records.stack_of(stm, self.stacks) if self.stacks > 1 else None
        if self.king_buckets:
            stm, other = records.king_bucketed(stm), records.king_bucketed(other)
        return stm, other, stack


def perspectives(red_features, black_to_move):
    """(side to move's, other's) int64 feature indices from red-perspective ones."""
    red = red_features.long()
    black = records.black_perspective(red)
    blacks = black_to_move.bool().unsqueeze(1)
    return torch.where(blacks, black, red), torch.where(blacks, red, black)


def build(config, sparse=False):
    """The Network of a training config (older configs: version 1, one stack)."""
    return Network(*config["sizes"], stacks=config.get("stacks", 1), king_buckets=config.get("king_buckets", False),
                   sparse=sparse)
