"""The float network of ZEMN versions 1 and 2.

acc_p = b0 + sum of W0 rows of the active features of perspective p (W0 shared by both), x = the
side to move's accumulator then the other's, h0 = clamp(x, 0, 1), h1 = clamp(W1 h0 + b1, 0, 1),
h2 = clamp(W2 h1 + b2, 0, 1), out = W3 h2 + b3; the score in ZEM's units is out * S.

Version 1 reads the 1260 plain features and has one stack of later layers; version 2 the 7560
king-bucketed ones (records.king_bucketed) and N stacks, one chosen per position by its count of
pieces (records.stack_of).

A batch's positions are ordered by their stack for the later layers, so that each stack's layers
multiply only its own positions (computing all stacks for every position and keeping one would
cost N times the work), and the outputs are put back in the batch's order.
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
        self.sparse = sparse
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

    def forward(self, features, stack=None):
        """Output units (score / S) for int64 [B, 2, 32] feature indices of this network's features,
        the side to move's then the other's, and each position's stack (int64 [B]; None with one
        stack)."""
        count = len(features)
        if self.stacks > 1:
            order = torch.argsort(stack, stable=True)
            features = features[order]
            sizes = torch.bincount(stack, minlength=self.stacks).tolist()
        else:
            sizes = [count]
        # Both perspectives in one lookup: the rows of a position's two accumulators lie side by
        # side, the second layer's input without a copy. The empty slots (nearly half of them)
        # are left out.
        slots = features.view(2 * count, -1)
        present = slots != self.pad
        indices = slots[present]
        lengths = present.sum(dim=1)
        offsets = torch.cumsum(lengths, 0) - lengths
        if self.sparse:
            # hardtanh is clamp(x, 0, 1) with a backward of one pass.
            h0 = nn.functional.hardtanh(self.first(indices, offsets) + self.first_bias, 0.0, 1.0)
        else:
            h0 = FirstLayer.apply(self.first.weight, self.first_bias, indices, offsets, lengths, self.pad)
        h0 = h0.view(count, 2 * self.sizes[0])
        l2, l3 = self.sizes[1], self.sizes[2]
        # torch.split's backward joins the parts' gradients at once; slicing would add a full-size
        # zero gradient per part.
        layers = zip(h0.split(sizes), self.hidden1.weight.split(l2), self.hidden1.bias.split(l2),
                     self.hidden2.weight.split(l3), self.hidden2.bias.split(l3), self.output.weight.split(1),
                     self.output.bias.split(1))
        outputs = []
        for x, w1, b1, w2, b2, w3, b3 in layers:
            h1 = nn.functional.hardtanh(nn.functional.linear(x, w1, b1), 0.0, 1.0)
            h2 = nn.functional.hardtanh(nn.functional.linear(h1, w2, b2), 0.0, 1.0)
            outputs.append(nn.functional.linear(h2, w3, b3))
        out = torch.cat(outputs).squeeze(1)
        if self.stacks == 1:
            return out
        back = torch.empty_like(order)
        back[order] = torch.arange(count)
        return out[back]

    def dense_parameters(self):
        return [p for name, p in self.named_parameters() if name != "first.weight"]

    def clip_weights(self):
        with torch.no_grad():
            for layer in (self.hidden1, self.hidden2, self.output):
                layer.weight.clamp_(-HIDDEN_WEIGHT_LIMIT, HIDDEN_WEIGHT_LIMIT)
            self.first.weight.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)
            self.first_bias.clamp_(-FIRST_WEIGHT_LIMIT, FIRST_WEIGHT_LIMIT)

    def inputs(self, red_features, black_to_move):
        """(int64 [B, 2, 32] feature indices of both perspectives, the side to move's first; each
        position's stack) of positions given by red-perspective plain feature indices and the
        side to move."""
        stm, other = perspectives(red_features, black_to_move)
        stack = records.stack_of(stm, self.stacks) if self.stacks > 1 else None
        if self.king_buckets:
            stm, other = records.king_bucketed(stm), records.king_bucketed(other)
        return torch.stack((stm, other), dim=1), stack


class FirstLayer(torch.autograd.Function):
    """The first layer with a dense gradient: clamp(bias + the rows of the active features, 0, 1)
    in place, in one pass where three operations would each write the batch's accumulators. The
    gradient of the rows is the transposed 0/1 matrix of the features times the accumulators'
    gradient, which a sparse product computes several times faster than the embedding bag's own
    backward (which sorts every index of the batch)."""

    @staticmethod
    def forward(context, weight, bias, indices, offsets, lengths, pad):
        # With a padding row named (none of these indices is one) the sums take torch's fast
        # path: without, a call cost tens of milliseconds on a busy machine whatever its size.
        sums = nn.functional.embedding_bag(indices, weight, offsets, mode="sum", padding_idx=pad)
        sums += bias
        inside = (sums > 0.0) & (sums < 1.0)  # where the clamp passes the gradient, as hardtanh's
        context.save_for_backward(indices, lengths, inside)
        context.rows = len(weight)
        return sums.clamp_(0.0, 1.0)

    @staticmethod
    def backward(context, gradient):
        indices, lengths, inside = context.saved_tensors
        gradient = gradient * inside
        bags = torch.repeat_interleave(torch.arange(len(lengths)), lengths)
        transposed = torch.sparse_coo_tensor(torch.stack((indices, bags)), torch.ones(len(indices)),
                                             (context.rows, len(lengths)))
        return torch.sparse.mm(transposed, gradient), gradient.sum(dim=0), None, None, None, None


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
