// Files by names outside ASCII and outside the ANSI code page on Windows: the network file, a
// book's input and a whole text file open by their UTF-8 names, as the options give them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "eval/nnue/embedded_network.h"
#include "eval/nnue/network.h"
#include "support/read_file.h"

namespace zem {
namespace {

TEST(WindowsFileNamesTest, NetworkAndTextFilesOpenByTheirUtf8Names) {
  const std::span<const u8> bytes = nnue::EmbeddedNetworkBytes();
  if (bytes.empty()) GTEST_SKIP() << "built without a network";
  const std::filesystem::path root = std::filesystem::temp_directory_path() / std::filesystem::path(u"zem 网络 é");
  std::filesystem::create_directories(root);
  const std::filesystem::path network = root / u"象棋.nnue";
  {
    std::ofstream out(network, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    std::ofstream text(root / u"开局.txt", std::ios::binary);
    text << "h2e2 h9g7\n";
  }
  const auto utf8 = [](const std::filesystem::path& path) {
    const std::u8string name = path.u8string();
    return std::string(name.begin(), name.end());
  };
  const nnue::NetworkLoad load = nnue::ReadNetworkFile(utf8(network));
  EXPECT_NE(load.network, nullptr) << load.error;
  std::string text;
  EXPECT_TRUE(ReadFile(utf8(root / u"开局.txt"), text));
  EXPECT_EQ(text, "h2e2 h9g7\n");
  std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace zem
