// A given CA file is the only trust: the system store, bundle and folder
// both, is then out of play. Proved in a child whose /etc/ssl/certs is a
// folder of this test's making (a private mount), so that the "system"
// trusts a local HTTPS server that the CA file does not.

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "net/http_client.h"
#include "platform/process.h"
#include "unit/framework/updater/updater_fixtures.h"

namespace trevani::net {
namespace {

using namespace std::chrono_literals;

// Answers every TLS connection with a short 200, until it is killed.
constexpr char tls_server[] = R"PY(
import socket, ssl, sys
context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
context.load_cert_chain(sys.argv[1], sys.argv[2])
listener = socket.socket()
listener.bind(("127.0.0.1", 0))
listener.listen(8)
print(listener.getsockname()[1], flush=True)
while True:
    connection, _ = listener.accept()
    try:
        secure = context.wrap_socket(connection, server_side=True)
        secure.recv(65536)
        secure.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
        secure.close()
    except Exception:
        connection.close()
)PY";

void make_ca(const test::TempDir& dir, const std::string& name) {
  test::run_tool("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2",
                             "-subj", "/CN=" + name, "-keyout", dir / (name + ".key"), "-out",
                             dir / (name + ".pem")});
}

void make_server_cert(const test::TempDir& dir, const std::string& ca) {
  test::run_tool("openssl", {"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1",
                             "-keyout", dir / "server.key", "-out", dir / "server.csr"});
  test::write_file(dir / "server.ext", "subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n");
  test::run_tool("openssl", {"x509", "-req", "-in", dir / "server.csr", "-CA", dir / (ca + ".pem"),
                             "-CAkey", dir / (ca + ".key"), "-CAcreateserial", "-days", "2",
                             "-extfile", dir / "server.ext", "-out", dir / "server.pem"});
}

// A certificate folder as the system has it: the bundle and the hashed names.
void make_store(const test::TempDir& dir, const std::string& ca) {
  auto pem = test::read_file(dir / (ca + ".pem"));
  auto hash = test::run_tool("openssl", {"x509", "-hash", "-noout", "-in", dir / (ca + ".pem")}).out;
  hash.erase(hash.find_last_not_of("\n") + 1);
  test::write_file(dir / "store/ca-certificates.crt", pem);
  test::write_file(dir / ("store/" + hash + ".0"), pem);
}

std::optional<std::string> read_line(platform::Fd& fd, std::chrono::milliseconds limit) {
  std::string line;
  auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd one{fd.get(), POLLIN, 0};
    if (::poll(&one, 1, 100) <= 0) continue;
    char c;
    if (::read(fd.get(), &c, 1) != 1) return std::nullopt;
    if (c == '\n') return line;
    line += c;
  }
  return std::nullopt;
}

bool write_text(const char* path, const std::string& text) {
  int fd = ::open(path, O_WRONLY | O_CLOEXEC);
  if (fd < 0) return false;
  bool done = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return done;
}

// In a child: a mount namespace of its own (through a user namespace when
// this process may not make one directly) with store over /etc/ssl/certs.
bool enter_private_store(const std::string& store) {
  if (::unshare(CLONE_NEWNS) != 0) {
    auto uid = std::to_string(::getuid()), gid = std::to_string(::getgid());
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
    if (!write_text("/proc/self/setgroups", "deny") ||
        !write_text("/proc/self/uid_map", "0 " + uid + " 1") ||
        !write_text("/proc/self/gid_map", "0 " + gid + " 1"))
      return false;
  }
  if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  return ::mount(store.c_str(), "/etc/ssl/certs", nullptr, MS_BIND, nullptr) == 0;
}

bool trusted(const std::string& url, const std::string& ca_file) {
  HttpRequest request;
  request.url = url;
  request.total_timeout = 20s;
  request.ca_file = ca_file;
  auto response = http_send(request);
  return response && response->status == 200 && response->body == "ok";
}

constexpr int no_namespace = 77;

TEST(HttpClientTrust, ACaFileReplacesTheSystemStore) {
  test::TempDir dir;
  make_ca(dir, "system");
  make_ca(dir, "other");
  make_server_cert(dir, "system");
  make_store(dir, "system");
  auto server = platform::spawn_with_pipes(platform::tool_command(
      "python3", {"-c", tls_server, dir / "server.pem", dir / "server.key"}));
  ASSERT_TRUE(server) << server.error();
  auto out = server->take_stdout();
  auto port = read_line(out, 20s);
  ASSERT_TRUE(port) << "the TLS server did not start";
  std::string url = "https://127.0.0.1:" + *port + "/";

  pid_t child = ::fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    if (!enter_private_store(dir / "store")) ::_exit(no_namespace);
    // Bit 0: the system store trusts the server; bit 1: the other CA's file
    // does not; bit 2: the system CA's own file does.
    int outcome = (trusted(url, "") ? 1 : 0) | (trusted(url, dir / "other.pem") ? 0 : 2) |
                  (trusted(url, dir / "system.pem") ? 4 : 0);
    ::_exit(outcome);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(server->terminate());
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == no_namespace) GTEST_SKIP() << "no private mount namespace here";
  int outcome = WEXITSTATUS(status);
  EXPECT_TRUE(outcome & 1) << "the store made for the test does not trust its server";
  EXPECT_TRUE(outcome & 2) << "a CA file of another authority still trusted the system's";
  EXPECT_TRUE(outcome & 4) << "the CA file that signed the server was not trusted";
}

}  // namespace
}  // namespace trevani::net
