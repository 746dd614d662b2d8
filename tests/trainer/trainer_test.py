"""The trainer against the self-play records and the engine: a tiny training run, the network file
read back, the float model against the quantized arithmetic, and against zemtool eval --evalfile.

  /usr/bin/python3 tests/trainer/trainer_test.py --zemtool build/zemtool --source .

Exits 77 (skipped) when torch, numpy or matplotlib cannot be imported.
"""

import argparse
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import unittest

SKIPPED = 77

ARGS = None

# Openings, middle games and endings, both sides to move.
FENS = [
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C5C1/9/RNBAKABNR w - - 0 1",
    "rnbakabnr/9/1c5c1/p1p1p1p1p/9/9/P1P1P1P1P/1C2C4/9/RNBAKABNR b - - 1 1",
    "r1bakab1r/9/2n1c4/pcp6/4p2Cp/PCP1P4/4R3P/2N6/9/2BAKAB1R w - - 5 13",
    "2bak1b2/4a4/n4r3/C3p3p/9/P1B6/Nr2Pnp1P/1c7/4NR2R/2BAKA3 w - - 5 21",
    "4kab1r/4a4/2n1bc3/p1p1r4/8p/P1P1p4/R7P/3CB1N2/C3A4/1NBAK4 b - - 2 26",
    "3ak1b2/3Ra4/4b4/9/2r2R3/2C1P4/4r1p2/3AB4/4A4/4K4 w - - 25 51",
    "3aka3/9/9/9/4P4/9/9/9/9/3K1R3 w - - 0 1",
    "4k4/9/3N5/9/9/9/9/9/9/3K5 b - - 0 1",
]


# Both kings off the centre file: their left-right mirrors read alike to king-bucketed features.
OFF_CENTRE_FENS = [
    "r1bk1abr1/4a4/1cn3nc1/p1p1p1p1p/9/2P6/P3P1P1P/1CN1C1N2/4A4/R1BA1KBR1 w - - 0 1",
    "3k5/4a4/9/9/9/9/9/9/4A4/5K3 b - - 0 1",
    "2b2a3/3ka4/4b4/p3p3p/2p6/6P2/P3c3P/2N1B4/4A4/3K1AB2 w - - 0 1",
]


def mirrored(fen):
    """The left-right mirror of a position."""
    board, rest = fen.split(" ", 1)
    return "/".join(row[::-1] for row in board.split("/")) + " " + rest


def self_play_data(directory):
    path = os.path.join(directory, "data.bin")
    # Enough games that the validation fifth shows the loss falling whichever games the search
    # plays: with 24, some searches' games gave a validation split too small for it.
    subprocess.run([ARGS.zemtool, "selfplay", "--out", path, "--nodes", "400", "--games", "48",
                    "--threads", "4", "--seed", "3"], check=True, capture_output=True)
    return path


def colour_flipped(fen):
    """The half-turn of the board with the colours swapped and the other side to move."""
    board, side = fen.split()[:2]
    rows = board.split("/")[::-1]
    flipped = "/".join(row[::-1].swapcase() for row in rows)
    return "%s %s - - 0 1" % (flipped, "b" if side == "w" else "w")


class TrainingRun:
    """A class's training run on records of its own: OPTIONS added to the train command."""

    OPTIONS = []
    NAME = "net.nnue"

    @classmethod
    def setUpClass(cls):
        from trainer import __main__ as cli  # noqa: F401 (imported for the command)
        cls.dir = tempfile.mkdtemp(prefix="zem_trainer_")
        cls.data = self_play_data(cls.dir)
        cls.net = os.path.join(cls.dir, cls.NAME)
        cls.log = []
        cls.history = cls.train(cls.net, epochs=3)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)

    @classmethod
    def train(cls, out, epochs, resume=False, checkpoint=None, options=()):
        from trainer import training
        parser_args = ["train", cls.data, "--out", out, "--epochs", str(epochs), "--batch", "256",
                       "--threads", "2", "--validation", "0.2", "--lr", "1e-3"] + cls.OPTIONS + list(options)
        if resume:
            parser_args.append("--resume")
        if checkpoint:
            parser_args += ["--checkpoint", checkpoint]
        options = cli_options(parser_args)
        return training.train(options, log=cls.log.append)

    def expect_float_and_quantized_scores_agree(self, fens):
        """The float and quantized scores of the class's network within the quantization error,
        and each alike for a position and its colour-flipped half-turn; the network, its config
        and its quantized arrays."""
        from trainer import network_file, scores, training
        network, config = training.load_network(self.net + ".ckpt")
        q = network_file.quantize(network)
        for fen in fens:
            exact = scores.float_score(network, config["scale"], fen)
            quantized = scores.quantized_score(q, config["scale"], fen)
            self.assertLessEqual(abs(exact - quantized), quantization_tolerance(exact), fen)
            self.assertAlmostEqual(scores.float_score(network, config["scale"], colour_flipped(fen)), exact,
                                   places=3, msg=fen)
            self.assertEqual(scores.quantized_score(q, config["scale"], colour_flipped(fen)), quantized, fen)
        return network, config, q


class TrainerTest(TrainingRun, unittest.TestCase):
    def test_records_decode_to_positions_with_both_kings(self):
        import numpy as np
        from trainer import records
        positions = records.load([self.data])
        self.assertEqual(len(positions), os.path.getsize(self.data) // 32)
        features = positions.features.astype(np.int64)
        self.assertTrue(np.all((features >= 0) & (features <= records.PAD)))
        red_kings = (features // 90 == 0).sum(axis=1)
        black_kings = (features // 90 == 7).sum(axis=1)
        self.assertTrue(np.all(red_kings == 1) and np.all(black_kings == 1))
        self.assertTrue(set(np.unique(positions.result)) <= {0.0, 0.5, 1.0})
        games = int(positions.game[-1]) + 1
        self.assertLessEqual(games, 48)
        self.assertGreaterEqual(games, 40)

    def test_the_documented_bytes_of_the_start_position_decode_to_its_features(self):
        import numpy as np
        from trainer import records
        start = FENS[0]
        features, black = records.fen_features(start)
        squares = sorted(int(f) % 90 for f in features if f != records.PAD)
        occupancy = sum(1 << s for s in squares) | (2 << 91)  # red won
        codes = [(int(f) // 630) * 8 + (int(f) // 90) % 7 for f in sorted((f for f in features if f != records.PAD),
                                                                           key=lambda f: f % 90)]
        nibbles = bytes(codes[i] | (codes[i + 1] << 4) for i in range(0, 32, 2))
        record = occupancy.to_bytes(12, "little") + nibbles + struct.pack("<hH", -7, 33)
        decoded = records.decode(np.frombuffer(record, dtype=np.uint8).reshape(1, 32))
        self.assertEqual(sorted(decoded.features[0].tolist()), sorted(features.tolist()))
        self.assertEqual((int(decoded.score[0]), int(decoded.ply[0]), float(decoded.result[0])), (-7, 33, 1.0))
        self.assertEqual(int(decoded.black_to_move[0]), black)
        with self.assertRaises(ValueError):
            records.decode(np.frombuffer(record[:11] + bytes([record[11] | 0x18]) + record[12:],
                                         dtype=np.uint8).reshape(1, 32))

    def test_a_tiny_training_run_lowers_the_loss_and_writes_its_files(self):
        self.assertEqual([h["epoch"] for h in self.history], [0, 1, 2, 3])
        self.assertLess(self.history[-1]["train"], self.history[0]["train"])
        # A tiny data set may be learnt by heart within three epochs, so the validation loss can
        # rise again at the end: the run exports its best epoch, which must beat the untrained net.
        self.assertLess(min(h["validation"] for h in self.history[1:]), self.history[0]["validation"])
        with open(os.path.join(self.dir, "net.png"), "rb") as f:
            self.assertEqual(f.read(8), b"\x89PNG\r\n\x1a\n")
        self.assertTrue(os.path.exists(self.net + ".ckpt"))

    def test_a_resumed_run_goes_on_from_its_checkpoint(self):
        out = os.path.join(self.dir, "resumed.nnue")
        first = self.train(out, epochs=1)
        resumed = self.train(out, epochs=2, resume=True)
        self.assertEqual([h["epoch"] for h in resumed], [0, 1, 2])
        self.assertEqual(resumed[:2], first)
        self.assertTrue(any("resuming" in line for line in self.log))

    def test_the_network_file_reads_back_and_bad_files_are_refused(self):
        from trainer import network_file, training
        network, config = training.load_network(self.net + ".ckpt")
        q, scale = network_file.read(self.net)
        self.assertEqual(scale, config["scale"])
        self.assertEqual(q["sizes"], (256, 32, 32))
        expected = network_file.quantize(network)
        for key in ("b0", "w0", "b1", "w1", "b2", "w2", "b3", "w3"):
            self.assertTrue((q[key] == expected[key]).all(), key)
        with open(self.net, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), network_file.expected_size(256, 32, 32))
        self.assertEqual(data[:4], b"ZEMN")
        self.assertEqual(struct.unpack_from("<I", data, 8)[0],
                         network_file.fnv1a32("features=psq1260;l1=256;l2=32;l3=32"))
        flipped = bytearray(data)
        flipped[5000] ^= 0x10
        wrong_arch = bytearray(data)
        wrong_arch[8] ^= 1
        cases = [("not a ZEMN", b"ZEMX" + data[4:]), ("version", data[:4] + struct.pack("<I", 2) + data[8:]),
                 ("architecture", bytes(wrong_arch)), ("bytes where the header implies", data[:-1]),
                 ("too short", data[:20]), ("checksum", bytes(flipped))]
        for reason, bad in cases:
            with self.assertRaises(ValueError) as refused:
                network_file.parse(bad, "bad.nnue")
            self.assertIn(reason, str(refused.exception))
            self.assertIn("bad.nnue", str(refused.exception))

    def test_float_and_quantized_scores_agree_and_are_colour_symmetric(self):
        self.expect_float_and_quantized_scores_agree(FENS)

    def test_the_engine_computes_the_quantized_score(self):
        from trainer import network_file, scores, training
        probe = subprocess.run([ARGS.zemtool, "eval", "--evalfile", self.net, FENS[0]], capture_output=True, text=True)
        if not any(line.startswith("nnue ") for line in probe.stdout.splitlines()):
            self.skipTest("zemtool eval --evalfile is not in this build")
        network, config = training.load_network(self.net + ".ckpt")
        q = network_file.quantize(network)
        for fen in FENS:
            run = subprocess.run([ARGS.zemtool, "eval", "--evalfile", self.net, fen], capture_output=True, text=True)
            lines = [line for line in run.stdout.splitlines() if line.startswith("nnue ")]
            self.assertEqual(len(lines), 1, run.stdout + run.stderr)
            engine = int(lines[0].split()[1])
            self.assertEqual(engine, scores.quantized_score(q, config["scale"], fen), fen)
            exact = scores.float_score(network, config["scale"], fen)
            self.assertLessEqual(abs(exact - engine), quantization_tolerance(exact), fen)


class KingBucketedTrainerTest(TrainingRun, unittest.TestCase):
    """A small version 2 network (king-bucketed features, four stacks) trained with sparse
    first-layer gradients, a cosine schedule and weight decay: its file, its float and quantized
    scores, their symmetries, and the engine's score of it."""

    OPTIONS = ["--version", "2", "--l1", "64", "--l2", "16", "--l3", "32", "--stacks", "4", "--sparse",
               "--schedule", "cosine", "--warmup", "5", "--weight-decay", "1e-4"]
    NAME = "king.nnue"

    def test_training_lowers_the_loss(self):
        self.assertEqual([h["epoch"] for h in self.history], [0, 1, 2, 3])
        self.assertLess(self.history[-1]["train"], self.history[0]["train"])
        self.assertLess(self.history[-1]["validation"], self.history[0]["validation"])

    def test_a_resumed_run_goes_on_from_its_checkpoint(self):
        # With a schedule by epochs, the same as a run that was never stopped: the sparse and
        # dense optimizers' states and the step count come back from the checkpoint.
        out = os.path.join(self.dir, "resumed.nnue")
        by_epochs = ["--schedule", "exponential"]
        first = self.train(out, epochs=1, options=by_epochs)
        resumed = self.train(out, epochs=2, resume=True, options=by_epochs)
        self.assertEqual(resumed[:2], first)
        again = self.train(os.path.join(self.dir, "again.nnue"), epochs=2, options=by_epochs)
        self.assertEqual([round(h["train"], 6) for h in again], [round(h["train"], 6) for h in resumed])

    def test_the_file_is_version_2_reads_back_and_bad_files_are_refused(self):
        from trainer import network_file, records, training
        network, config = training.load_network(self.net + ".ckpt")
        q, scale = network_file.read(self.net)
        self.assertEqual((q["sizes"], q["stacks"], q["features"]), ((64, 16, 32), 4, records.KING_FEATURES))
        expected = network_file.quantize(network)
        for key in ("b0", "w0", "b1", "w1", "b2", "w2", "b3", "w3"):
            self.assertTrue((q[key] == expected[key]).all(), key)
        with open(self.net, "rb") as f:
            data = f.read()
        self.assertEqual(len(data), network_file.expected_size(64, 16, 32, records.KING_FEATURES, 4))
        self.assertEqual(struct.unpack_from("<2I", data, 4),
                         (2, network_file.fnv1a32("features=kingpsq7560;l1=64;l2=16;l3=32;stacks=4")))
        self.assertEqual(struct.unpack_from("<I", data, 32)[0], 4)
        stacks = bytearray(data)
        stacks[32] = 5
        cases = [("version 1 has 1260 features", data[:4] + struct.pack("<I", 1) + data[8:]),
                 ("architecture", bytes(stacks)), ("bytes where the header implies", data[:-40]),
                 ("too short for a version 2", data[:36]), ("version 3", data[:4] + struct.pack("<I", 3) + data[8:])]
        for reason, bad in cases:
            with self.assertRaises(ValueError) as refused:
                network_file.parse(bad, "bad.nnue")
            self.assertIn(reason, str(refused.exception))

    def test_float_and_quantized_scores_agree_and_are_symmetric(self):
        from trainer import scores
        network, config, q = self.expect_float_and_quantized_scores_agree(FENS + OFF_CENTRE_FENS)
        for fen in OFF_CENTRE_FENS:
            self.assertAlmostEqual(scores.float_score(network, config["scale"], mirrored(fen)),
                                   scores.float_score(network, config["scale"], fen), places=3, msg=fen)
            self.assertEqual(scores.quantized_score(q, config["scale"], mirrored(fen)),
                             scores.quantized_score(q, config["scale"], fen), fen)

    def test_the_engine_computes_the_quantized_score(self):
        from trainer import network_file, scores, training
        network, config = training.load_network(self.net + ".ckpt")
        q = network_file.quantize(network)
        for fen in FENS + OFF_CENTRE_FENS + [mirrored(f) for f in OFF_CENTRE_FENS]:
            run = subprocess.run([ARGS.zemtool, "eval", "--evalfile", self.net, fen], capture_output=True, text=True)
            lines = [line for line in run.stdout.splitlines() if line.startswith("nnue ")]
            self.assertEqual(len(lines), 1, run.stdout + run.stderr)
            self.assertEqual(int(lines[0].split()[1]), scores.quantized_score(q, config["scale"], fen), fen)

class FewGames:
    """A class's folder with a few games of self-play records (data.bin), removed after it."""

    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="zem_trainer_")
        cls.data = os.path.join(cls.dir, "data.bin")
        subprocess.run([ARGS.zemtool, "selfplay", "--out", cls.data, "--nodes", "300", "--games", "6",
                        "--threads", "3", "--seed", "5"], check=True, capture_output=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.dir, ignore_errors=True)


class TrainingStepTest(FewGames, unittest.TestCase):
    """The training step's fast paths against the plain ones, on records of self-play: the network
    inputs built once for all epochs against those the engine's arithmetic reads position by
    position, a batch's outputs against each position's alone (the batch is ordered by stack
    inside), and the first layer's gradient against the embedding bag's own."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        from trainer import training
        training.set_threads(2)  # as the training runs of this file

    def networks(self):
        """Small networks of both versions with random weights, from a fixed seed."""
        import torch
        from trainer import model
        torch.manual_seed(11)
        return [model.Network(32, 8, 8), model.Network(32, 8, 8, stacks=4, king_buckets=True)]

    def test_inputs_built_once_equal_each_positions_own(self):
        import numpy as np
        from trainer import network_file, records, training
        positions = records.load([self.data])
        for network in self.networks():
            # Built in small parts, so that the parts' seams fall inside the data.
            saved, training.Batches.BUILD_ROWS = training.Batches.BUILD_ROWS, 97
            try:
                batches = training.Batches(positions, network, np.arange(len(positions)))
            finally:
                training.Batches.BUILD_ROWS = saved
            for row in range(0, len(positions), 3):
                expected = network_file.perspective_features(positions.features[row], positions.black_to_move[row],
                                                             network.king_buckets)
                built = [sorted(int(f) for f in batches.features[row, side] if f != network.pad) for side in (0, 1)]
                self.assertEqual(built, [sorted(f) for f in expected], row)
                if network.stacks > 1:
                    stack = (len(expected[0]) - 1) * network.stacks // records.MAX_PIECES
                    self.assertEqual(int(batches.stack[row]), stack, row)

    def test_a_batch_scores_each_position_as_alone_and_its_gradients_are_the_embedding_bags(self):
        import numpy as np
        import torch
        from trainer import model, records, training
        positions = records.load([self.data])
        for network in self.networks():
            batches = training.Batches(positions, network, np.arange(len(positions)))
            features, stack, score, result = next(batches.walk(300, torch.Generator().manual_seed(3)))
            with torch.no_grad():
                together = network(features, stack)
                for row in range(len(features)):
                    alone = network(features[row:row + 1], None if stack is None else stack[row:row + 1])
                    self.assertAlmostEqual(float(alone[0]), float(together[row]), places=5)
            bag = model.Network(32, 8, 8, stacks=network.stacks, king_buckets=network.king_buckets, sparse=True)
            bag.load_state_dict(network.state_dict())
            config = {"K": 90.0, "scale": 400, "blend": 0.3}
            for net in (network, bag):
                training.loss_of(net(features, stack), score, result, config).backward()
            theirs = dict(bag.named_parameters())
            for name, parameter in network.named_parameters():
                gradient = theirs[name].grad
                gradient = gradient.to_dense() if gradient.is_sparse else gradient
                self.assertTrue(torch.allclose(parameter.grad, gradient, atol=1e-7), name)


class TrainerCommandTest(FewGames, unittest.TestCase):
    """The command line: options refused before any work, outputs that would overwrite inputs,
    decode errors that name the place, and a network file written whole or not at all."""

    def run_trainer(self, argv, limit_bytes=None):
        """(status, standard error) of python3 -m trainer with these words."""
        def limit():
            import resource
            resource.setrlimit(resource.RLIMIT_FSIZE, (limit_bytes, limit_bytes))
        run = subprocess.run([sys.executable, "-m", "trainer"] + argv, cwd=os.path.abspath(ARGS.source),
                             capture_output=True, text=True, preexec_fn=limit if limit_bytes else None)
        return run.returncode, run.stderr

    def contents(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_options_outside_their_range_are_refused_in_one_line_before_any_work(self):
        out = os.path.join(self.dir, "refused.nnue")
        cases = [
            (["--l1", "0"], "--l1 takes a whole number from 1 to 1024, not 0"),
            (["--l1", "2000"], "--l1 takes a whole number from 1 to 1024, not 2000"),
            (["--l1", "-4"], "--l1 takes a whole number from 1 to 1024, not -4"),
            (["--scale", "0"], "--scale takes a whole number from 1 to 65535, not 0"),
            (["--batch", "-5"], "--batch takes a whole number from 1 to"),
            (["--batch", "0"], "--batch takes a whole number from 1 to"),
            (["--validation", "1"], "--validation takes a number above 0 and at most 0.5, not 1"),
            (["--validation", "-1"], "--validation takes a number above 0 and at most 0.5, not -1"),
            (["--epochs", "-1"], "--epochs takes a whole number from 1 to"),
            (["--threads", "0"], "--threads takes a whole number from 1 to"),
            (["--blend", "5"], "--blend takes a number from 0 to 1, not 5"),
            (["--lr", "0"], "--lr takes a number above 0 and at most 1, not 0"),
            (["--lr-decay", "nan"], "--lr-decay takes a number above 0 and at most 1, not nan"),
            (["--K", "-3"], "--K takes 0 or a number from 1 to 100000, not -3"),
            (["--l2", "0"], "--l2 takes a whole number from 1 to 256, not 0"),
            (["--l3", "300"], "--l3 takes a whole number from 1 to 256, not 300"),
            (["--version", "2", "--stacks", "17"], "--stacks takes a whole number from 1 to 16, not 17"),
            (["--warmup", "-1"], "--warmup takes a whole number from 0 to"),
            (["--lr-min", "2"], "--lr-min takes a number from 0 to 1, not 2"),
            (["--weight-decay", "-0.1"], "--weight-decay takes a number from 0 to 1, not -0.1"),
        ]
        for words, message in cases:
            status, error = self.run_trainer(["train", self.data, "--out", out] + words)
            self.assertEqual(status, 2, words)
            self.assertEqual(error.count("\n"), 1, error)
            self.assertTrue(error.startswith("trainer: " + message), error)
            self.assertFalse(os.path.exists(out), words)
            self.assertFalse(os.path.exists(out + ".ckpt"), words)

    def test_an_output_that_is_one_of_the_inputs_is_refused(self):
        before = self.contents(self.data)
        folder = os.path.join(self.dir, "chunks")
        os.makedirs(folder, exist_ok=True)
        chunk = os.path.join(folder, "chunk-0000.bin")
        shutil.copyfile(self.data, chunk)
        cases = [
            (["train", self.data, "--out", self.data], "--out %s is one of the record files read" % self.data),
            (["train", self.data, "--out", os.path.join(self.dir, "n.nnue"), "--checkpoint", self.data],
             "--checkpoint %s is one of the record files read" % self.data),
            (["train", folder, "--out", chunk], "--out %s is one of the record files read" % chunk),
            (["train", self.data, "--out", os.path.join(self.dir, "n.png")], "--out and --plot are the same file"),
            (["export", self.data, "--out", self.data], "--out %s is one of the record files read" % self.data),
        ]
        for words, message in cases:
            status, error = self.run_trainer(words)
            self.assertEqual(status, 2, words)
            self.assertIn(message, error)
        self.assertEqual(self.contents(self.data), before)
        self.assertEqual(self.contents(chunk), before)

    def test_data_that_leaves_no_training_positions_is_refused(self):
        one = os.path.join(self.dir, "one-game.bin")
        subprocess.run([ARGS.zemtool, "selfplay", "--out", one, "--nodes", "300", "--games", "1", "--threads", "1"],
                       check=True, capture_output=True)
        out = os.path.join(self.dir, "one-game.nnue")
        status, error = self.run_trainer(["train", one, "--out", out, "--validation", "0.5"])
        self.assertEqual(status, 1, error)
        self.assertIn("all 1 games are held out for validation", error)
        self.assertFalse(os.path.exists(out))

    def test_a_record_that_is_no_position_is_named_by_file_and_offset(self):
        bad = os.path.join(self.dir, "bad.bin")
        with open(bad, "wb") as f:
            f.write(self.contents(self.data)[:64] + bytes([0xFF] * 32))
        status, error = self.run_trainer(["train", bad, "--out", os.path.join(self.dir, "bad.nnue")])
        self.assertEqual(status, 1, error)
        self.assertIn("trainer: %s: the record at byte 64 has more than 32 pieces" % bad, error)

    def test_a_network_is_written_whole_or_not_at_all(self):
        out = os.path.join(self.dir, "kept.nnue")
        status, error = self.run_trainer(["train", self.data, "--out", out, "--epochs", "1", "--batch", "256",
                                          "--threads", "1", "--validation", "0.3"])
        self.assertEqual(status, 0, error)
        good = self.contents(out)
        self.assertGreater(len(good), 300 * 1024)
        # Under a file-size limit below the network's size the export fails and the file stays.
        status, error = self.run_trainer(["export", out + ".ckpt", "--out", out], limit_bytes=200 * 1024)
        self.assertEqual(status, 1, error)
        self.assertIn("File too large", error)
        self.assertEqual(self.contents(out), good)
        self.assertEqual([name for name in os.listdir(self.dir) if name.endswith(".tmp")], [])
        status, error = self.run_trainer(["export", out + ".ckpt", "--out", out])
        self.assertEqual(status, 0, error)


def quantization_tolerance(score):
    """The rounding of the weights and the flooring of each layer, in score units: a few units and
    a few percent."""
    return 8 + 0.05 * abs(score)


def cli_options(argv):
    from trainer import __main__ as cli
    return cli.parser().parse_args(argv)


def main():
    global ARGS
    parser = argparse.ArgumentParser()
    parser.add_argument("--zemtool", required=True)
    parser.add_argument("--source", required=True)
    ARGS, rest = parser.parse_known_args()
    try:
        import matplotlib  # noqa: F401
        import numpy  # noqa: F401
        import torch  # noqa: F401
    except ImportError as missing:
        print("skipped: the trainer needs torch, numpy and matplotlib (%s); "
              "on Debian: apt-get install python3-torch python3-numpy python3-matplotlib" % missing)
        return SKIPPED
    sys.path.insert(0, os.path.abspath(ARGS.source))
    program = unittest.main(argv=[sys.argv[0]] + rest, exit=False, verbosity=2)
    return 0 if program.result.wasSuccessful() else 1


if __name__ == "__main__":
    sys.exit(main())
