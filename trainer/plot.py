"""The training curve: loss on the training and the held-out positions, epoch by epoch."""

import matplotlib

matplotlib.use("Agg")  # files only, no display
import matplotlib.pyplot as plt  # noqa: E402


def training_curve(history, path):
    epochs = [h["epoch"] for h in history]
    figure, axes = plt.subplots(figsize=(7, 4.5))
    axes.plot(epochs, [h["train"] for h in history], marker="o", label="training")
    axes.plot(epochs, [h["validation"] for h in history], marker="o", label="validation (held-out games)")
    axes.set_xlabel("epoch")
    axes.set_ylabel("loss")
    axes.set_title("ZEM network training")
    axes.grid(True, alpha=0.3)
    axes.legend()
    figure.tight_layout()
    figure.savefig(path, dpi=100)
    plt.close(figure)
