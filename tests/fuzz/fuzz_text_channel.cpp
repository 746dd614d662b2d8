// The text channel fed arbitrary bytes through a pipe in arbitrary chunk sizes (empty writes,
// chunks that split a line, a CR LF or a UTF-8 character, lines longer than the channel's read
// size), checked against a plain reference splitter. After every chunk the channel has read all
// that was written, so the lines it has returned must be exactly the complete lines written so
// far; at the end come the unterminated last line and the closing "quit". Every line returned is
// also written back and must arrive as its UTF-8 bytes and one line feed.
//
// Input layout: byte 0 gives the number n (1..8) of chunk-size codes in bytes 1..n, which are
// used in turn; a code below 128 is that many bytes, a higher one (code - 128) * 64 bytes. The
// rest is the byte stream.

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "protocol/text_channel.h"
#include "tests/fuzz/channel_pipes.h"
#include "support/text_codec.h"
#include "tests/fuzz/fuzz_input.h"

// The channel pauses a millisecond after each chunk so that a burst can arrive whole. Here every
// chunk is written before the channel reads, so such pauses only slow the fuzzer: they are
// skipped, longer sleeps are kept.
extern "C" int nanosleep(const timespec* wait, timespec* left) {
  if (wait != nullptr && wait->tv_sec == 0 && wait->tv_nsec <= 1000000) return 0;
  return static_cast<int>(::syscall(SYS_nanosleep, wait, left));
}

namespace zem::fuzz {
namespace {

// The reference: decode the whole stream at once (zero characters dropped), cut at line feeds,
// drop one CR before each, trim, drop blank and over-long lines. With atEnd the unterminated rest
// is a line too, followed by "quit".
std::vector<std::string> ReferenceLines(const std::string& bytes, bool atEnd) {
  const MxStringW decoded = FromCodePage(bytes.data(), static_cast<i32>(bytes.size()), Utf8CodePage);
  std::u16string text;
  for (i32 i = 0; i < decoded.Length(); ++i) {
    if (decoded[i] != 0) text.push_back(decoded[i]);
  }
  std::vector<std::string> lines;
  auto take = [&lines](std::u16string piece, bool terminated) {
    if (terminated && !piece.empty() && piece.back() == u'\r') piece.pop_back();
    if (piece.size() > std::size_t(TextChannel::MaxLineLength)) return;
    std::size_t first = 0;
    std::size_t last = piece.size();
    while (first < last && IsWideSpace(piece[first])) ++first;
    while (last > first && IsWideSpace(piece[last - 1])) --last;
    if (first == last) return;
    lines.push_back(MxStringW(piece.data() + first, static_cast<i32>(last - first)).ToUtf8());
  };
  std::size_t start = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != u'\n') continue;
    take(text.substr(start, i - start), true);
    start = i + 1;
  }
  if (atEnd) {
    take(text.substr(start), false);
    lines.push_back("quit");
  }
  return lines;
}

std::size_t ChunkSize(std::uint8_t code) { return code < 128 ? code : std::size_t(code - 128) * 64; }

class ChannelRig {
 public:
  ChannelRig() { Require(pipes.Open(), "the channel does not open on a pipe pair"); }

  void Write(const char* bytes, std::size_t count) {
    while (count > 0) {
      const ssize_t n = ::write(pipes.feed, bytes, count);
      Require(n > 0 || errno == EINTR, "write to the channel's pipe failed");
      if (n > 0) {
        bytes += n;
        count -= std::size_t(n);
      }
    }
  }
  void CloseFeed() { pipes.CloseFeed(); }

  // Every line the channel has now, each echoed through WriteLine and read back.
  void Drain(std::vector<std::string>& lines) {
    MxStringW line;
    for (int guard = 0; pipes.channel.ReadLine(line); ++guard) {
      Require(guard < 1 << 20, "the channel keeps returning lines");
      lines.push_back(line.ToUtf8());
      Echo(line);
    }
  }

  bool AtEnd() const { return pipes.channel.AtEnd(); }

 private:
  void Echo(const MxStringW& line) {
    Require(pipes.channel.WriteLine(line), "WriteLine failed on an open pipe");
    const MxBufferA encoded = ToCodePage(line, Utf8CodePage);
    const std::string expected = std::string(encoded.Data(), std::size_t(encoded.TextLength())) + "\n";
    std::string got(expected.size(), '\0');
    std::size_t done = 0;
    while (done < got.size()) {
      const ssize_t n = ::read(pipes.collect, got.data() + done, got.size() - done);
      Require(n > 0, "the written line did not arrive");
      done += std::size_t(n);
    }
    Require(got == expected, "the written bytes differ from the line and one line feed");
  }

  ChannelPipes pipes;
};

}  // namespace
}  // namespace zem::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zem::fuzz;
  if (size < 1) return 0;
  const std::size_t codeCount = std::size_t(data[0] % 8) + 1;
  if (size < 1 + codeCount) return 0;
  const std::uint8_t* codes = data + 1;
  const char* stream = reinterpret_cast<const char*>(data + 1 + codeCount);
  const std::size_t streamSize = size - 1 - codeCount;

  ChannelRig rig;
  std::vector<std::string> lines;
  std::size_t written = 0;
  for (std::size_t turn = 0; written < streamSize; ++turn) {
    const std::size_t chunk = std::min(ChunkSize(codes[turn % codeCount]), streamSize - written);
    rig.Write(stream + written, chunk);
    written += chunk;
    rig.Drain(lines);
    Require(lines == ReferenceLines(std::string(stream, written), false),
            "the lines so far differ from the complete lines written so far");
    if (turn > streamSize + 16) break;  // only empty chunks: the stream cannot be fed
  }
  if (written < streamSize) return 0;
  rig.CloseFeed();
  rig.Drain(lines);
  Require(rig.AtEnd(), "the end of input was not reached");
  Require(lines == ReferenceLines(std::string(stream, streamSize), true), "the lines differ from the reference");
  return 0;
}
