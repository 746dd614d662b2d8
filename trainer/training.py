"""The training loop: the score's win probability blended with the game result, validation on
held-out games, checkpoints after every epoch, the curve as a PNG and the quantized export."""

import ctypes
import math
import os
import time

import numpy as np
import torch

from . import model as model_module
from . import network_file, plot, records

# Scores beyond this are mates or lost causes: their win probability is 0 or 1 at any K.
SCORE_CLIP = 3000
# Training positions that measure the loss of the initial weights.
INITIAL_LOSS_SAMPLE = 200000
# Positions whose score is within this range fit K: the rest say nothing about the scale.
FIT_SCORE_LIMIT = 2000


def fit_scale(score, result):
    """The K of sigmoid(score / K) closest (least squares) to the results, from 10 to 5000."""
    keep = np.abs(score) < FIT_SCORE_LIMIT
    s = torch.tensor(score[keep], dtype=torch.float64)
    r = torch.tensor(result[keep], dtype=torch.float64)
    if len(s) == 0:
        return 100.0

    def error(k):
        return float(torch.mean((torch.sigmoid(s / k) - r) ** 2))

    low, high = math.log(10.0), math.log(5000.0)
    for _ in range(60):  # golden-section search over log K
        a = high - (high - low) * 0.618
        b = low + (high - low) * 0.618
        if error(math.exp(a)) < error(math.exp(b)):
            high = b
        else:
            low = a
    return math.exp((low + high) / 2)


def held_out(game, fraction):
    """The positions of a deterministic sample of the games, about fraction of them."""
    mixed = (game.astype(np.uint64) * np.uint64(2654435761)) % np.uint64(1 << 32)
    return mixed < np.uint64(int(fraction * (1 << 32)))


class Batches:
    """A split of the positions as tensors, walked in batches. Each position's network inputs
    (both perspectives' feature indices, its stack) are built once, here, for every epoch."""

    # Positions whose inputs are built at a time: the int64 intermediates stay within memory.
    BUILD_ROWS = 1 << 20

    def __init__(self, positions, network, rows):
        """The positions at rows (an index array) of positions; no copy of them is made, which at
        tens of millions of positions would cost gigabytes."""
        # int16 holds every index (7560 at most): a quarter of the memory of int64.
        self.features = torch.empty((len(rows), 2, records.MAX_PIECES), dtype=torch.int16)
        self.stack = torch.zeros(len(rows), dtype=torch.uint8) if network.stacks > 1 else None
        for start in range(0, len(rows), self.BUILD_ROWS):
            part = rows[start:start + self.BUILD_ROWS]
            both, stack = network.inputs(torch.from_numpy(positions.features[part]),
                                         torch.from_numpy(positions.black_to_move[part]))
            self.features[start:start + len(part)] = both
            if stack is not None:
                self.stack[start:start + len(part)] = stack
        self.score = torch.from_numpy(np.clip(positions.score[rows].astype(np.float32), -SCORE_CLIP, SCORE_CLIP))
        self.result = torch.from_numpy(positions.result[rows].astype(np.float32))

    def __len__(self):
        return len(self.score)

    def walk(self, batch, generator=None):
        order = torch.randperm(len(self), generator=generator) if generator is not None else torch.arange(len(self))
        for start in range(0, len(self), batch):
            rows = order[start:start + batch]
            stack = self.stack[rows].long() if self.stack is not None else None
            yield self.features[rows].long(), stack, self.score[rows], self.result[rows]

    def steps(self, batch):
        return (len(self) + batch - 1) // batch


class Optimizers:
    """Adam for every weight (the first version's checkpoints), or AdamW with weight decay on the
    later layers and the first layer's bias, and the first layer's rows either with them (dense
    gradients, no decay) or in a SparseAdam of their own (sparse gradients: a step touches only
    the rows of the batch's features)."""

    def __init__(self, network, config):
        kind = config.get("optimizer", "adam")
        if kind == "adam":
            self.all = [torch.optim.Adam(network.parameters(), lr=config["lr"])]
        elif kind == "adamw":
            self.all = [torch.optim.AdamW([{"params": network.dense_parameters(), "weight_decay": config["weight_decay"]},
                                           {"params": [network.first.weight], "weight_decay": 0.0}], lr=config["lr"])]
        else:
            self.all = [torch.optim.AdamW(network.dense_parameters(), lr=config["lr"],
                                          weight_decay=config["weight_decay"]),
                        torch.optim.SparseAdam([network.first.weight], lr=config["lr"])]

    def zero_grad(self):
        for optimizer in self.all:
            optimizer.zero_grad(set_to_none=True)

    def step(self):
        for optimizer in self.all:
            optimizer.step()

    def set_lr(self, lr):
        for optimizer in self.all:
            for group in optimizer.param_groups:
                group["lr"] = lr

    def state_dict(self):
        return self.all[0].state_dict() if len(self.all) == 1 else {"optimizers": [o.state_dict() for o in self.all]}

    def load_state_dict(self, state):
        for optimizer, part in zip(self.all, state["optimizers"] if "optimizers" in state else [state]):
            optimizer.load_state_dict(part)


class Schedule:
    """The learning rate of every step: "exponential" multiplies it by lr_decay after each epoch
    (the first version's schedule), "cosine" falls from lr to lr * lr_min over all the steps of
    all the epochs; both rise linearly over the first warmup steps."""

    def __init__(self, optimizers, config, steps_per_epoch, epochs):
        self.optimizers = optimizers
        self.config = config
        self.steps_per_epoch = max(1, steps_per_epoch)
        self.total = max(1, self.steps_per_epoch * epochs)
        self.done = 0

    def rate(self, step):
        config = self.config
        if config.get("schedule", "exponential") == "cosine":
            low = config.get("lr_min", 0.0)
            factor = low + (1.0 - low) * 0.5 * (1.0 + math.cos(math.pi * min(step, self.total) / self.total))
        else:
            factor = config["lr_decay"] ** (step // self.steps_per_epoch)
        warmup = config.get("warmup", 0)
        if warmup > 0 and step < warmup:
            factor *= (step + 1) / warmup
        return config["lr"] * factor

    def start(self, epoch):
        """Where an epoch's steps begin, for a run resumed after epoch - 1."""
        self.done = (epoch - 1) * self.steps_per_epoch
        self.optimizers.set_lr(self.rate(self.done))

    def step(self):
        self.done += 1
        self.optimizers.set_lr(self.rate(self.done))

    def state_dict(self):
        return {"done": self.done}

    def load_state_dict(self, state):
        self.done = state.get("done", self.done)


def loss_of(output, score, result, config):
    k = config["K"]
    predicted = torch.sigmoid(output * config["scale"] / k)
    target = (1.0 - config["blend"]) * torch.sigmoid(score / k) + config["blend"] * result
    return torch.mean((predicted - target) ** 2)


def evaluate_loss(network, batches, config):
    network.eval()
    total, count = 0.0, 0
    with torch.no_grad():
        for features, stack, score, result in batches.walk(config["batch"] * 4):
            total += float(loss_of(network(features, stack), score, result, config)) * len(score)
            count += len(score)
    network.train()
    return total / max(count, 1)


def save_checkpoint(path, network, optimizer, scheduler, config, history, best):
    temporary = path + ".tmp"
    torch.save({"model": network.state_dict(), "optimizer": optimizer.state_dict(),
                "scheduler": scheduler.state_dict(), "config": config, "history": history, "best": best},
               temporary)
    os.replace(temporary, path)


def load_network(path, last=False):
    """A Network and its config from a checkpoint: the weights of the epoch with the lowest
    validation loss, or of the last epoch."""
    state = torch.load(path, map_location="cpu")
    config = state["config"]
    network = model_module.build(config)
    best = state.get("best")
    network.load_state_dict(state["model"] if last or best is None else best["model"])
    return network, config


def set_threads(count):
    """count threads for torch's own operations, one for the BLAS library it multiplies through.
    OpenBLAS otherwise starts a thread per core beside torch's, whatever torch was told, and the
    two pools waiting on each other on a shared machine made a step several times slower than on
    one thread; the products are a small part of a step."""
    torch.set_num_threads(count)
    try:
        ctypes.CDLL("libblas.so.3").openblas_set_num_threads(1)
    except (OSError, AttributeError):
        pass  # another BLAS, or none by that name: it keeps its own threads


def train(options, log=print):
    set_threads(options.threads)
    torch.manual_seed(options.seed)
    started = time.time()
    for path in (options.out, options.checkpoint, options.plot):
        if path and os.path.dirname(path):
            os.makedirs(os.path.dirname(path), exist_ok=True)
    positions = records.load(options.data, options.limit)
    validation_rows = held_out(positions.game, options.validation)
    if options.validation > 0 and not validation_rows.any():
        validation_rows[-1] = True
    held = int(validation_rows.sum())
    if held == len(positions):
        raise ValueError("all %d games are held out for validation: give more games or a smaller --validation" %
                         (int(positions.game[-1]) + 1))
    log("positions %d (%d games): training %d, validation %d; read in %.1f s" %
        (len(positions), int(positions.game[-1]) + 1, len(positions) - held, held, time.time() - started))

    checkpoint = options.checkpoint or options.out + ".ckpt"
    if options.resume and os.path.exists(checkpoint):
        state = torch.load(checkpoint, map_location="cpu")
        config = state["config"]
        history = state["history"]
        log("resuming %s after epoch %d" % (checkpoint, len(history)))
    else:
        state = None
        k = options.K if options.K > 0 else fit_scale(positions.score, positions.result)
        king_buckets = options.version == 2
        config = {"K": k, "scale": options.scale, "blend": options.blend, "batch": options.batch,
                  "sizes": (options.l1, options.l2, options.l3), "stacks": options.stacks if king_buckets else 1,
                  "king_buckets": king_buckets, "lr": options.lr, "lr_decay": options.lr_decay,
                  "schedule": options.schedule, "lr_min": options.lr_min, "warmup": options.warmup,
                  "weight_decay": options.weight_decay, "optimizer": "sparse" if options.sparse else "adamw",
                  "seed": options.seed}
        history = []
        log("K %.1f (%s), scale %d, result blend %.2f; version %d, %s, %s gradients, %s schedule, weight decay %g" %
            (k, "fitted" if options.K <= 0 else "given", options.scale, options.blend, options.version,
             network_file.architecture_text(*config["sizes"], records.KING_FEATURES if king_buckets else records.FEATURES,
                                            config["stacks"]),
             "sparse" if options.sparse else "dense", options.schedule, options.weight_decay))
    network = model_module.build(config, sparse=config.get("optimizer") == "sparse")
    built = time.time()
    training_rows = np.flatnonzero(~validation_rows)
    training_set = Batches(positions, network, training_rows)
    validation_set = Batches(positions, network, np.flatnonzero(validation_rows))
    sample = Batches(positions, network, training_rows[:INITIAL_LOSS_SAMPLE]) if not history else None
    del positions
    log("network inputs built in %.1f s" % (time.time() - built))
    optimizer = Optimizers(network, config)
    scheduler = Schedule(optimizer, config, training_set.steps(config["batch"]), options.epochs)
    best = None
    if state is not None:
        best = state.get("best")
        network.load_state_dict(state["model"])
        optimizer.load_state_dict(state["optimizer"])

    if not history:
        # Before any step: the loss of the initial weights (on a sample of the training positions,
        # a full pass would cost as much as an epoch).
        history.append({"epoch": 0, "train": evaluate_loss(network, sample, config),
                        "validation": evaluate_loss(network, validation_set, config), "seconds": 0.0})
        log("epoch 0 train %.6f validation %.6f" % (history[0]["train"], history[0]["validation"]))
    for epoch in range(len(history), options.epochs + 1):
        epoch_start = time.time()
        generator = torch.Generator().manual_seed(config["seed"] * 1000003 + epoch)
        total, count = 0.0, 0
        scheduler.start(epoch)
        said = epoch_start
        for features, stack, score, result in training_set.walk(config["batch"], generator):
            if options.progress > 0 and time.time() - said >= options.progress:
                said = time.time()
                log("epoch %d: %d of %d positions, %.0f positions/s" %
                    (epoch, count, len(training_set), count / max(said - epoch_start, 1e-9)))
            optimizer.zero_grad()
            loss = loss_of(network(features, stack), score, result, config)
            loss.backward()
            optimizer.step()
            scheduler.step()
            network.clip_weights()
            total += float(loss.detach()) * len(score)
            count += len(score)
        seconds = time.time() - epoch_start
        entry = {"epoch": epoch, "train": total / max(count, 1),
                 "validation": evaluate_loss(network, validation_set, config), "seconds": seconds}
        history.append(entry)
        # Later epochs may fit the training games better and the held-out ones worse: the best
        # epoch's weights are kept beside the last.
        if best is None or entry["validation"] < best["validation"]:
            best = {"epoch": epoch, "validation": entry["validation"],
                    "model": {k: v.clone() for k, v in network.state_dict().items()}}
        save_checkpoint(checkpoint, network, optimizer, scheduler, config, history, best)
        log("epoch %d train %.6f validation %.6f time %.1f s (%.0f positions/s)" %
            (epoch, entry["train"], entry["validation"], seconds, count / max(seconds, 1e-9)))

    if best is not None and best["epoch"] != history[-1]["epoch"]:
        network.load_state_dict(best["model"])
    exported = best["epoch"] if best is not None else history[-1]["epoch"]
    size = network_file.write(options.out, network, config["scale"])
    plot_path = options.plot or os.path.splitext(options.out)[0] + ".png"
    plot.training_curve(history, plot_path)
    log("wrote %s (%d bytes) from epoch %d (the lowest validation loss), curve %s, checkpoint %s; %.1f s in all" %
        (options.out, size, exported, plot_path, checkpoint, time.time() - started))
    return history
