#pragma once

// A text channel over two fresh pipes, with the controller's ends at hand: feed writes the
// channel's input, collect reads what it writes. Used by the channel fuzzer, the channel tests
// and the long-line tests.

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "protocol/text_channel.h"

namespace zem::fuzz {

struct ChannelPipes {
  // False when the pipes cannot be made or the channel does not open on them.
  bool Open() {
    // A write to a pipe whose reader has gone must fail, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    int in[2];
    int out[2];
    if (::pipe2(in, O_CLOEXEC) != 0) return false;
    if (::pipe2(out, O_CLOEXEC) != 0) return false;
    feed = in[1];
    collect = out[0];
    return channel.Open(in[0], out[1]);
  }
  void CloseFeed() {
    if (feed >= 0) ::close(feed);
    feed = -1;
  }
  ~ChannelPipes() {
    channel.Reset();  // closes the channel's own ends
    CloseFeed();
    if (collect >= 0) ::close(collect);
  }

  TextChannel channel;
  int feed = -1;
  int collect = -1;
};

}  // namespace zem::fuzz
