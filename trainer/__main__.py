"""python3 -m trainer train DATA... --out NET   (see the README's "Training a network")
python3 -m trainer export CHECKPOINT --out NET
python3 -m trainer eval NET_OR_CHECKPOINT FEN...
"""

import argparse
import math
import os
import sys

# The engine's bounds of a network file (what it loads): the accumulator's width, the later
# layers' widths, the stacks of version 2 and the scale.
L1_RANGE = (1, 1024)
HIDDEN_RANGE = (1, 256)
STACKS_RANGE = (1, 16)
SCALE_RANGE = (1, 65535)


def parser():
    parser = argparse.ArgumentParser(prog="python3 -m trainer", description="ZEM's network trainer")
    commands = parser.add_subparsers(dest="command", required=True)

    train = commands.add_parser("train", help="train a network from self-play records")
    train.add_argument("data", nargs="+", help="record files of zemtool selfplay, or directories of *.bin files")
    train.add_argument("--out", required=True, help="the network file to write (ZEMN)")
    train.add_argument("--epochs", type=int, default=10)
    train.add_argument("--batch", type=int, default=16384)
    train.add_argument("--lr", type=float, default=1e-3, help="Adam's learning rate at the start")
    train.add_argument("--lr-decay", type=float, default=0.9, help="the learning rate's factor after each epoch")
    train.add_argument("--schedule", choices=("exponential", "cosine"), default="exponential",
                       help="the learning rate: --lr-decay after each epoch, or a cosine over all steps to --lr-min")
    train.add_argument("--lr-min", type=float, default=0.01, help="the cosine schedule's last rate, a fraction of --lr")
    train.add_argument("--warmup", type=int, default=0, help="steps over which the rate rises linearly at the start")
    train.add_argument("--weight-decay", type=float, default=0.0,
                       help="AdamW's decoupled weight decay of the later layers and the first layer's bias")
    train.add_argument("--sparse", action="store_true",
                       help="sparse first-layer gradients: a step updates only the rows of the batch's features")
    train.add_argument("--blend", type=float, default=0.3,
                       help="weight of the game result in the target (0: the score alone, 1: the result alone)")
    train.add_argument("--K", type=float, default=0, help="the score scale of the win probability; 0 fits it")
    train.add_argument("--scale", type=int, default=400, help="S of the file: score = output * S")
    train.add_argument("--version", type=int, choices=(1, 2), default=1,
                       help="the network file's version: 1 plain features, 2 king-bucketed features and stacks")
    train.add_argument("--l1", type=int, default=256, help="accumulator width per perspective")
    train.add_argument("--l2", type=int, default=32, help="width of the second layer")
    train.add_argument("--l3", type=int, default=32, help="width of the third layer")
    train.add_argument("--stacks", type=int, default=8,
                       help="version 2: stacks of later layers, one chosen by the count of pieces (1 to 16)")
    train.add_argument("--threads", type=int, default=6)
    train.add_argument("--validation", type=float, default=0.05, help="fraction of the games held out")
    train.add_argument("--limit", type=int, default=None, help="read at most this many positions")
    train.add_argument("--checkpoint", default=None, help="checkpoint file (default NET.ckpt)")
    train.add_argument("--resume", action="store_true", help="go on from the checkpoint up to --epochs")
    train.add_argument("--plot", default=None, help="training curve PNG (default NET without extension + .png)")
    train.add_argument("--seed", type=int, default=1)
    train.add_argument("--progress", type=float, default=60,
                       help="seconds between lines on the epoch's progress and speed (0: none)")

    export = commands.add_parser("export", help="write the network file of a checkpoint")
    export.add_argument("checkpoint")
    export.add_argument("--out", required=True)
    export.add_argument("--last", action="store_true",
                        help="the last epoch's weights, not those of the lowest validation loss")

    evaluate = commands.add_parser("eval", help="float and quantized scores of positions")
    evaluate.add_argument("network", help="a checkpoint (float and quantized) or a network file (quantized)")
    evaluate.add_argument("fens", nargs="+")

    return parser


def whole_number_problem(name, value, low, high):
    if value is None or low <= value <= high:
        return None
    return "%s takes a whole number from %d to %d, not %d" % (name, low, high, value)


def fraction_problem(name, value, low, high, low_open=False, allowed=None):
    inside = math.isfinite(value) and (low < value if low_open else low <= value) and value <= high
    if inside or (allowed is not None and value == allowed):
        return None
    span = ("above %g and at most %g" if low_open else "from %g to %g") % (low, high)
    choice = "%g or a number %s" % (allowed, span) if allowed is not None else "a number " + span
    return "%s takes %s, not %g" % (name, choice, value)


def option_problem(options):
    """What is wrong with the train command's options, before any work; None when nothing."""
    checks = [
        whole_number_problem("--epochs", options.epochs, 1, 100000),
        whole_number_problem("--batch", options.batch, 1, 1 << 24),
        whole_number_problem("--l1", options.l1, *L1_RANGE),
        whole_number_problem("--l2", options.l2, *HIDDEN_RANGE),
        whole_number_problem("--l3", options.l3, *HIDDEN_RANGE),
        whole_number_problem("--stacks", options.stacks, *STACKS_RANGE),
        whole_number_problem("--warmup", options.warmup, 0, 1 << 40),
        whole_number_problem("--scale", options.scale, *SCALE_RANGE),
        whole_number_problem("--threads", options.threads, 1, max(1, os.cpu_count() or 1)),
        whole_number_problem("--limit", options.limit, 1, 1 << 40),
        whole_number_problem("--seed", options.seed, 0, (1 << 63) - 1),
        fraction_problem("--blend", options.blend, 0.0, 1.0),
        # Some games held out (the best epoch is chosen on them), most kept for training.
        fraction_problem("--validation", options.validation, 0.0, 0.5, low_open=True),
        fraction_problem("--lr", options.lr, 0.0, 1.0, low_open=True),
        fraction_problem("--lr-decay", options.lr_decay, 0.0, 1.0, low_open=True),
        fraction_problem("--lr-min", options.lr_min, 0.0, 1.0),
        fraction_problem("--weight-decay", options.weight_decay, 0.0, 1.0),
        fraction_problem("--progress", options.progress, 0.0, 1e9),
        fraction_problem("--K", options.K, 1.0, 100000.0, allowed=0.0),
    ]
    for problem in checks:
        if problem:
            return problem
    checkpoint = options.checkpoint or options.out + ".ckpt"
    plot = options.plot or os.path.splitext(options.out)[0] + ".png"
    return outputs_problem(options.data, [("--out", options.out), ("--checkpoint", checkpoint), ("--plot", plot)])


def outputs_problem(sources, outputs):
    """Why an output would overwrite an input (or another output), or None."""
    from . import records
    try:
        inputs = {os.path.realpath(path) for path in records.record_paths(sources)}
    except ValueError:
        return None  # no inputs: the training says so
    seen = {}
    for name, path in outputs:
        if not path:
            continue
        real = os.path.realpath(path)
        if real in inputs:
            return "%s %s is one of the record files read: it would overwrite them" % (name, path)
        if real in seen:
            return "%s and %s are the same file %s" % (seen[real], name, path)
        seen[real] = name
    return None


def main(argv=None):
    options = parser().parse_args(argv)
    if options.command == "train":
        problem = option_problem(options)
        if problem:
            print("trainer: %s" % problem, file=sys.stderr)
            return 2
    elif options.command == "export":
        problem = outputs_problem([options.checkpoint], [("--out", options.out)])
        if problem:
            print("trainer: %s" % problem, file=sys.stderr)
            return 2
    # Threads waiting for work sleep rather than spin: on a machine whose cores are all busy a
    # spinning thread takes the core from the one it waits for (a step took five times as long).
    # Read when torch is first imported, which is below.
    os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")
    try:
        if options.command == "train":
            from . import training
            training.train(options)
        elif options.command == "export":
            from . import network_file, training
            network, config = training.load_network(options.checkpoint, options.last)
            size = network_file.write(options.out, network, config["scale"])
            print("wrote %s (%d bytes)" % (options.out, size))
        else:
            from . import scores
            for line in scores.score_lines(options.network, options.fens):
                print(line)
    except (OSError, ValueError) as error:
        print("trainer: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
