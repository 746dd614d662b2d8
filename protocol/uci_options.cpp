// The options of UCI mode: one table gives each option's name, kind, range and the setting it
// changes; the handshake announces it and "setoption" applies it.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "protocol/input_notes.h"
#include "protocol/program_files.h"
#include "protocol/uci_session.h"
#include "search/engine_options.h"
#include "support/text_codec.h"

namespace zem {

namespace {

enum class Kind { Check, Spin, Button, String, Combo };

using Note = std::optional<MxStringW>;

// A value already checked against the option's kind and range.
struct OptionValue {
  bool flag = false;
  i32 number = 0;
  MxStringW text;
};

struct UciOption {
  const char16_t* name;
  Kind kind;
  i32 min;
  i32 max;
  // A combo's values, ended by null; the value chosen is read as its index.
  const char16_t* const* values;
  // The default the handshake shows: the value in force (the settings' start-up values).
  MxStringW (*shown)(const UciSession& session);
  // Applies the value: what the user is told, why the value cannot be had or a note on the value
  // taken; nothing when there is nothing to say.
  Note (*apply)(UciSession& session, const OptionValue& value);
};

// The one variant played; GUIs that play several send it before anything else.
constexpr const char16_t* VariantValues[] = {u"xiangqi", nullptr};
constexpr i32 MinHashMb = 16;
constexpr i32 DefaultHashMb = 16;

MxStringW Number(i32 n) { return MxStringW::FromInt(n); }
MxStringW Flag(bool value) { return MxStringW(value ? u"true" : u"false"); }
MainSearch& SearchOf(UciSession& session) { return session.engine.search; }
Note NoteOf(const std::string& text) { return text.empty() ? Note() : FromCodePage(text.c_str(), Utf8CodePage); }
const EngineSettings& SettingsOf(const UciSession& session) { return session.engine.search.shared.settings; }

// Up to the machine's memory, as the size rule rounds it.
i32 MaxHashMb() {
  return static_cast<i32>(std::min<std::size_t>(HashTable::LargestMegabytes(), std::numeric_limits<i32>::max()));
}

Note ApplyHash(UciSession& session, const OptionValue& value) {
  const HashTable& table = SearchOf(session).shared.hashTable;
  if (SetHashSizeMegabytes(SearchOf(session), value.number)) return {};
  // The size rule takes the largest power of two not above the value.
  const std::size_t wanted = std::size_t{1} << (HashTable::Log2BytesForMegabytes(value.number) - 20);
  return NoteOf("Hash: " + std::to_string(wanted) + " MB could not be had, the table keeps " +
                std::to_string(table.MainBytes() >> 20) + " MB");
}

// What the searches learned goes with the table: the next search repeats a first one.
Note ClearHash(UciSession& session, const OptionValue&) {
  SearchOf(session).shared.hashTable.ClearHashTable();
  ++SearchOf(session).shared.gameNumber;
  return {};
}

Note ApplyPonder(UciSession& session, const OptionValue& value) {
  session.engine.ponderTimeBonus = value.flag;
  return {};
}

Note ApplyMultiPv(UciSession& session, const OptionValue& value) {
  SetMultiPv(SearchOf(session), value.number);
  return {};
}

Note ApplyMoveOverhead(UciSession& session, const OptionValue& value) {
  session.moveOverheadMs = value.number;
  return {};
}

Note ApplyOwnBook(UciSession& session, const OptionValue& value) {
  SetBookUse(SearchOf(session), value.flag);
  return {};
}

Note ApplyBookFile(UciSession& session, const OptionValue& value) {
  if (value.text.IsEmpty()) return MxStringW::FromAscii("BookFile: a file name must follow \"value\"");
  MainSearch& search = SearchOf(session);
  SetBookFile(search, value.text);
  const MxStringW& path = search.shared.settings.bookPath;
  if (!FirstReadableFile({path}).IsEmpty()) return {};
  // Taken all the same: the file may appear later, and the GUI asked for this book.
  return UnreadableBookNote("BookFile", path);
}

Note ApplyPruning(UciSession& session, const OptionValue& value) {
  SetPruningLevel(SearchOf(session), value.number);
  return {};
}

// Knowledge large without a network is said at once, as the reply to the option.
Note ApplyKnowledge(UciSession& session, const OptionValue& value) {
  SetKnowledgeLevel(SearchOf(session), value.number);
  return NoteOf(KnowledgeNotice(SearchOf(session).shared));
}

Note ApplyEvalFile(UciSession& session, const OptionValue& value) {
  if (const std::optional<NetworkRefusal> refused = SetNetworkFile(SearchOf(session), value.text)) {
    return NoteOf("EvalFile: " + refused->Text());
  }
  return NoteOf(KnowledgeNotice(SearchOf(session).shared));
}

Note ApplyThreads(UciSession& session, const OptionValue& value) {
  SetSearchThreads(SearchOf(session), value.number);
  return {};
}

// Level, UCI_LimitStrength and UCI_Elo together give the strength level in force.
Note ApplyStrength(UciSession& session) {
  const i32 level = session.limitStrength ? LevelForElo(session.elo) : session.level;
  SetStrengthLevel(SearchOf(session), level);
  if (!session.limitStrength) return {};
  return NoteOf("UCI_Elo " + std::to_string(session.elo) + " plays as level " + std::to_string(level) + " (Elo " +
                std::to_string(StrengthLevelElo(level)) + ")");
}

Note ApplyLevel(UciSession& session, const OptionValue& value) {
  session.level = value.number;
  return ApplyStrength(session);
}

Note ApplyLimitStrength(UciSession& session, const OptionValue& value) {
  session.limitStrength = value.flag;
  return ApplyStrength(session);
}

Note ApplyElo(UciSession& session, const OptionValue& value) {
  session.elo = value.number;
  return ApplyStrength(session);
}

Note Accept(UciSession&, const OptionValue&) { return {}; }

const UciOption UciOptions[] = {
    {u"Threads", Kind::Spin, 1, HardwareThreads(), nullptr,
     [](const UciSession& s) { return Number(SettingsOf(s).threads); }, ApplyThreads},
    {u"Hash", Kind::Spin, MinHashMb, MaxHashMb(), nullptr, [](const UciSession&) { return Number(DefaultHashMb); },
     ApplyHash},
    {u"Clear Hash", Kind::Button, 0, 0, nullptr, nullptr, ClearHash},
    {u"Ponder", Kind::Check, 0, 0, nullptr, [](const UciSession& s) { return Flag(s.engine.ponderTimeBonus); },
     ApplyPonder},
    {u"MultiPV", Kind::Spin, 1, MaxMultiPv, nullptr, [](const UciSession& s) { return Number(SettingsOf(s).multiPv); },
     ApplyMultiPv},
    {u"Move Overhead", Kind::Spin, 0, MaxMoveOverheadMs, nullptr,
     [](const UciSession& s) { return Number(s.moveOverheadMs); }, ApplyMoveOverhead},
    {u"OwnBook", Kind::Check, 0, 0, nullptr, [](const UciSession& s) { return Flag(SettingsOf(s).useBook); },
     ApplyOwnBook},
    {u"BookFile", Kind::String, 0, 0, nullptr, [](const UciSession& s) { return SettingsOf(s).bookPath; },
     ApplyBookFile},
    {u"Pruning", Kind::Combo, 0, 0, PruningLevelNames,
     [](const UciSession& s) { return MxStringW(PruningLevelName(SettingsOf(s).chosenPruningLevel)); }, ApplyPruning},
    {u"Knowledge", Kind::Combo, 0, 0, KnowledgeLevelNames,
     [](const UciSession& s) { return MxStringW(KnowledgeLevelName(SettingsOf(s).chosenKnowledgeLevel)); },
     ApplyKnowledge},
    // Below full strength Level overrides Pruning and Knowledge, which return at level 10.
    {u"Level", Kind::Spin, 1, FullStrength, nullptr, [](const UciSession& s) { return Number(s.level); }, ApplyLevel},
    {u"UCI_LimitStrength", Kind::Check, 0, 0, nullptr, [](const UciSession& s) { return Flag(s.limitStrength); },
     ApplyLimitStrength},
    {u"UCI_Elo", Kind::Spin, StrengthLevelElo(1), StrengthLevelElo(FullStrength), nullptr,
     [](const UciSession& s) { return Number(s.elo); }, ApplyElo},
    {u"EvalFile", Kind::String, 0, 0, nullptr, [](const UciSession& s) { return SettingsOf(s).networkFile; },
     ApplyEvalFile},
    {u"UCI_Variant", Kind::Combo, 0, 0, VariantValues, [](const UciSession&) { return MxStringW(VariantValues[0]); },
     Accept},
};

const char* KindWord(Kind kind) {
  switch (kind) {
    case Kind::Check:
      return "check";
    case Kind::Spin:
      return "spin";
    case Kind::Button:
      return "button";
    case Kind::String:
      return "string";
    case Kind::Combo:
      return "combo";
  }
  return "";
}

const UciOption* FindOption(const MxStringW& name) {
  for (const UciOption& option : UciOptions) {
    if (name.EqualsNoCase(option.name)) return &option;
  }
  return nullptr;
}

MxStringW Refusal(const UciOption& option, const char* reason) {
  MxStringW text(option.name);
  text.AppendAscii(": ");
  text.AppendAscii(reason);
  return text;
}

// Checks the written value against the option's kind: the reason when it does not fit. A spin
// value beyond the range is refused too: the range is announced.
Note ReadValue(const UciOption& option, const UciCommand& command, OptionValue& value) {
  const MxStringW& text = command.optionValue;
  value.text = text;
  switch (option.kind) {
    case Kind::Button:
      return {};
    case Kind::String:
      return {};
    case Kind::Check:
      if (text.EqualsNoCase(u"true") || text.EqualsNoCase(u"false")) {
        value.flag = text.EqualsNoCase(u"true");
        return {};
      }
      return Refusal(option, "the value must be true or false");
    case Kind::Combo: {
      MxStringW choices;
      for (i32 i = 0; option.values[i] != nullptr; ++i) {
        if (text.EqualsNoCase(option.values[i])) {
          value.number = i;
          return {};
        }
        choices.Append(i == 0 ? u"" : u", ");
        choices.Append(option.values[i]);
      }
      MxStringW refusal = Refusal(option, "the value must be one of ");
      refusal.Append(choices);
      return refusal;
    }
    case Kind::Spin: {
      const std::string digits = text.ToUtf8();
      char* end = nullptr;
      errno = 0;
      const long long n = std::strtoll(digits.c_str(), &end, 10);
      if (digits.empty() || *end != '\0' || errno == ERANGE || n < option.min || n > option.max) {
        return Refusal(option, ("the value must be a number from " + std::to_string(option.min) + " to " +
                                std::to_string(option.max))
                                   .c_str());
      }
      value.number = static_cast<i32>(n);
      return {};
    }
  }
  return {};
}

// A tuning engine's options: "tune NAME" for each tunable field, a spin over its range.
constexpr const char16_t* TunePrefix = u"tune ";

MxStringW TuneOptionName(const TunableParam& param) {
  MxStringW name(TunePrefix);
  name.AppendAscii(param.name);
  return name;
}

const TunableParam* FindTuneOption(const UciSession& session, const MxStringW& name) {
  if (!SettingsOf(session).tuned) return nullptr;
  for (const TunableParam& param : TunableParams) {
    if (name.EqualsNoCase(TuneOptionName(param).Text())) return &param;
  }
  return nullptr;
}

void AnnounceTuneOptions(UciSession& session) {
  if (!SettingsOf(session).tuned) return;
  for (const TunableParam& param : TunableParams) {
    MxStringW line = MxStringW::FromAscii("option name ");
    line.Append(TuneOptionName(param));
    line.AppendAscii(" type spin default ");
    line.AppendInt(TunableValue(SettingsOf(session).tuned->params, param));
    line.AppendAscii(" min ");
    line.AppendInt(param.min);
    line.AppendAscii(" max ");
    line.AppendInt(param.max);
    session.channel.WriteLine(line);
  }
}

Note ApplyTuneOption(UciSession& session, const TunableParam& param, const MxStringW& text) {
  const std::string digits = text.ToUtf8();
  char* end = nullptr;
  errno = 0;
  const long long n = std::strtoll(digits.c_str(), &end, 10);
  if (digits.empty() || *end != '\0' || errno == ERANGE || n < param.min || n > param.max) {
    MxStringW refusal = TuneOptionName(param);
    refusal.AppendAscii(
        (": the value must be a number from " + std::to_string(param.min) + " to " + std::to_string(param.max))
            .c_str());
    return refusal;
  }
  SetTunedValue(SearchOf(session), param, static_cast<i32>(n));
  return {};
}

}  // namespace

void AnnounceUciOptions(UciSession& session) {
  for (const UciOption& option : UciOptions) {
    MxStringW line = MxStringW::FromAscii("option name ");
    line.Append(option.name);
    line.AppendAscii(" type ");
    line.AppendAscii(KindWord(option.kind));
    if (option.shown != nullptr) {
      line.AppendAscii(" default ");
      line.Append(option.shown(session));
    }
    if (option.kind == Kind::Spin) {
      line.AppendAscii(" min ");
      line.AppendInt(option.min);
      line.AppendAscii(" max ");
      line.AppendInt(option.max);
    }
    if (option.kind == Kind::Combo) {
      // The default first: adapters such as UCI2WB drop the "default" word and take the first
      // value for it, which the GUI then sets at every start.
      const MxStringW shown = option.shown(session);
      line.AppendAscii(" var ");
      line.Append(shown);
      for (i32 i = 0; option.values[i] != nullptr; ++i) {
        if (shown.EqualsNoCase(option.values[i])) continue;
        line.AppendAscii(" var ");
        line.Append(option.values[i]);
      }
    }
    session.channel.WriteLine(line);
  }
  AnnounceTuneOptions(session);
}

std::optional<MxStringW> ApplyUciOption(UciSession& session, const UciCommand& command) {
  const UciOption* option = FindOption(command.optionName);
  if (const TunableParam* tune = option == nullptr ? FindTuneOption(session, command.optionName) : nullptr) {
    return ApplyTuneOption(session, *tune, command.optionValue);
  }
  if (option == nullptr) {
    MxStringW refusal = MxStringW::FromAscii("no such option: ");
    refusal.Append(command.optionName);
    return refusal;
  }
  OptionValue value;
  if (Note refusal = ReadValue(*option, command, value)) return refusal;
  return option->apply(session, value);
}

}  // namespace zem
