/*
 * Runs a GuiServer on its own thread for each test and talks to it over HTTP from the test's
 * thread. SetUp asks the two virtual hooks for the engine and the settings; it runs after
 * construction, so a derived class's overrides and members are ready by then. NewSession yields
 * the id that Act and State put in their query string, and every helper sends the token through
 * WithToken.
 */
#pragma once

// A GUI server on a free loopback port with the real engine (or another one a test names), and
// an HTTP client with the token.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "gui/server.h"

namespace zem::gui {

using nlohmann::json;

inline constexpr const char* Token = "0123456789abcdef0123456789abcdef";

class GuiServerTest : public ::testing::Test {
 public:
  virtual std::string EngineCommand() { return ZEM_BINARY; }

  // The settings a test may change before the server starts.
  virtual void Adjust(ServerSettings&) {}

  void SetUp() override {
    ServerSettings settings;
    settings.engine.command = EngineCommand();
    settings.engine.name = "ZEM";
    settings.engine.protocol = match::Protocol::Uci;
    settings.maxSessions = 2;
    settings.maxRequestBytes = 4096;
    settings.token = Token;
    // Runs after the defaults and before the server is built, so an override can replace any of
    // them, the token included.
    Adjust(settings);
    server = std::make_unique<GuiServer>(settings);
    // Binding comes first because the client below needs the port.
    ASSERT_EQ(server->Bind(), "");
    thread = std::thread([this] { server->Run(); });
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(std::chrono::seconds(20));
  }

  void TearDown() override {
    // Stop must precede join, which waits for Run to return.
    server->Stop();
    thread.join();
  }

  httplib::Headers WithToken(httplib::Headers headers = {}) {
    headers.emplace("X-Zem-Token", Token);
    return headers;
  }

  httplib::Result Post(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
    return client->Post(path.c_str(), WithToken(std::move(headers)), body, "application/json");
  }

  // A new game's id.
  std::string NewSession() {
    auto reply = Post("/api/session", "{}");
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, 200) << reply->body;
    return json::parse(reply->body).value("session", "");
  }

  json Act(const std::string& session, const std::string& action, const json& body, int expectedStatus = 200) {
    auto reply = Post("/api/" + action + "?session=" + session, body.dump());
    EXPECT_TRUE(reply);
    if (!reply) return {};
    EXPECT_EQ(reply->status, expectedStatus) << action << " " << body.dump() << ": " << reply->body;
    // With exceptions off, a body that is not JSON gives a discarded value instead of ending the
    // test with a throw.
    return json::parse(reply->body, nullptr, false);
  }

  json State(const std::string& session) {
    auto reply = client->Get(("/api/state?session=" + session).c_str(), WithToken());
    EXPECT_TRUE(reply && reply->status == 200);
    return reply ? json::parse(reply->body)["state"] : json{};
  }

  std::unique_ptr<GuiServer> server;
  std::thread thread;
  std::unique_ptr<httplib::Client> client;
};

}  // namespace zem::gui
