#pragma once

// How the engine names itself in either dialect's handshake.

namespace zem {

struct EngineIdentity {
  const char16_t* name;
  const char16_t* version;
  const char16_t* copyright;
  const char16_t* author;
  const char16_t* user;
};

inline constexpr EngineIdentity ZemIdentity{u"ZEM", u"0.0.3", u"ZEM copyright", u"ZEM developers (zem)",
                                            u"ZEM Test User"};

}  // namespace zem
