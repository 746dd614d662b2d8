// The console pair over the pipes of Windows programs (CreatePipe, as a GUI makes them), whose
// waiting bytes PeekNamedPipe tells, and over a file.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "support/console.h"

namespace zem {
namespace {

MxHandle Handle(HANDLE h) { return reinterpret_cast<MxHandle>(h); }

std::u16string Units(const MxStringW& s) { return std::u16string(s.Text(), std::size_t(s.Length())); }

// A console whose input is the read end of one pipe and whose output the write end of another;
// the test holds the other two ends.
struct PipeConsole {
  MxConsole console;
  HANDLE feed = nullptr;     // the test writes the console's input here
  HANDLE collect = nullptr;  // the test reads the console's output here

  explicit PipeConsole(u32 inPage = 0) {
    HANDLE inRead = nullptr;
    HANDLE outWrite = nullptr;
    if (CreatePipe(&inRead, &feed, nullptr, 0) == 0 || CreatePipe(&collect, &outWrite, nullptr, 0) == 0) std::abort();
    if (!console.Open(Handle(inRead), Handle(outWrite), inPage, 0)) std::abort();
  }
  ~PipeConsole() {
    console.Close();
    CloseFeed();
    CloseCollect();
  }
  void Feed(const std::string& bytes) const {
    DWORD written = 0;
    ASSERT_NE(WriteFile(feed, bytes.data(), DWORD(bytes.size()), &written, nullptr), 0);
    ASSERT_EQ(written, bytes.size());
  }
  void CloseFeed() {
    if (feed != nullptr) CloseHandle(feed);
    feed = nullptr;
  }
  void CloseCollect() {
    if (collect != nullptr) CloseHandle(collect);
    collect = nullptr;
  }
  std::string Collect() const {
    char bytes[256];
    DWORD got = 0;
    if (ReadFile(collect, bytes, sizeof bytes, &got, nullptr) == 0) return std::string();
    return std::string(bytes, got);
  }
};

TEST(WindowsConsoleTest, OpenRefusesHandlesThatAreNotThere) {
  MxConsole console;
  EXPECT_FALSE(console.Open(MxConsole::InvalidHandle, Handle(GetStdHandle(STD_OUTPUT_HANDLE)), 0, 0));
  EXPECT_FALSE(console.Open(0, 0, 0, 0));
  EXPECT_FALSE(console.IsOpen());
  EXPECT_EQ(console.PeekInput(), MxConsole::CannotTell);
}

TEST(WindowsConsoleTest, PeekSaysWhetherBytesWaitAndChunksKeepTheirCount) {
  PipeConsole pipes;
  EXPECT_FALSE(pipes.console.InIsConsole());
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
  pipes.Feed("isready\n");
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::InputWaiting);
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 3));
  EXPECT_EQ(text, u"isr");
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"eady\n");
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
  EXPECT_FALSE(pipes.console.InputHungUp());
}

TEST(WindowsConsoleTest, TheEndOfInputIsReadAndRemembered) {
  PipeConsole pipes;
  pipes.Feed("quit\n");
  pipes.CloseFeed();
  MxStringW text;
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_EQ(text, u"quit\n");
  EXPECT_TRUE(pipes.console.InputHungUp());
  // The broken pipe reads at once, as the end.
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::InputWaiting);
  ASSERT_TRUE(pipes.console.ReadChunk(text, 4096));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(pipes.console.InputEnded());
  EXPECT_EQ(pipes.console.PeekInput(), MxConsole::NoInput);
  EXPECT_FALSE(pipes.console.ReadChunk(text, 4096));
}

// The bytes of a GUI in its ANSI code page, here GBK, with a character split between two reads.
TEST(WindowsConsoleTest, ACodePageCharacterSplitAcrossReadsIsKept) {
  PipeConsole pipes(936);
  pipes.Feed("bookfiles D:\\\xD3");
  MxStringW first;
  ASSERT_TRUE(pipes.console.ReadChunk(first, 4096));
  pipes.Feed("\xC3.dat\n");
  MxStringW second;
  ASSERT_TRUE(pipes.console.ReadChunk(second, 4096));
  first.Append(second);
  EXPECT_EQ(Units(first), u"bookfiles D:\\用.dat\n");
}

TEST(WindowsConsoleTest, WriteTextPutsOutExactlyTheBytesWithOneLineFeed) {
  PipeConsole pipes;
  EXPECT_TRUE(pipes.console.WriteText(MxStringW(u"readyok\n")));
  EXPECT_EQ(pipes.Collect(), "readyok\n");  // no carriage return
  EXPECT_TRUE(pipes.console.WriteText(MxStringW()));
}

TEST(WindowsConsoleTest, WritingToAClosedOutputFails) {
  PipeConsole pipes;
  pipes.CloseCollect();
  EXPECT_FALSE(pipes.console.WriteText(MxStringW(u"bestmove h2e2\n")));
  EXPECT_TRUE(pipes.console.OutputLost());
  EXPECT_FALSE(pipes.console.WriteText(MxStringW(u"bye\n")));
}

TEST(WindowsConsoleTest, AFileCanBeTheInput) {
  wchar_t directory[MAX_PATH];
  wchar_t name[MAX_PATH];
  ASSERT_NE(GetTempPathW(MAX_PATH, directory), 0u);
  ASSERT_NE(GetTempFileNameW(directory, L"zem", 0, name), 0u);
  HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(file, "ucci\nquit\n", 10, &written, nullptr);
  CloseHandle(file);

  HANDLE input =
      CreateFileW(name, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  HANDLE output = nullptr;
  HANDLE collect = nullptr;
  ASSERT_NE(CreatePipe(&collect, &output, nullptr, 0), 0);
  {
    MxConsole console;
    ASSERT_TRUE(console.Open(Handle(input), Handle(output), 0, 0));
    EXPECT_EQ(console.PeekInput(), MxConsole::InputWaiting);
    MxStringW text;
    ASSERT_TRUE(console.ReadChunk(text, 4096));
    EXPECT_EQ(text, u"ucci\nquit\n");
    ASSERT_TRUE(console.ReadChunk(text, 4096));
    EXPECT_TRUE(console.InputEnded());
  }
  CloseHandle(collect);
  DeleteFileW(name);
}

}  // namespace
}  // namespace zem
